#pragma once

#include "base/UniqueFd.h"

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace qh {

// How a work file is made.
struct WorkFileOptions {
    // The hidden name it has while it is not whole: "." + this + a random part + ".neu".
    QByteArray namePrefix = "quandor-";
    // No name at all where the file system allows it (O_TMPFILE); else always the hidden name.
    bool unnamed = true;
    // The permissions exactly as given to Create; else as the process's umask leaves them.
    bool modeAsGiven = true;
};

// A new file in a folder that becomes visible only once it is whole. Where the file system
// allows it (and the options do), the file has no name at all until it is given its final one,
// so a run that is killed leaves nothing behind; elsewhere it is a hidden file with a random
// name that nobody else would choose. A work file never takes the place of a file it did not
// make, and the destructor removes it again unless it was given its final name.
//
// Every step returns false with a German reason; error() is then the system's error number of
// that step.
class WorkFile {
public:
    WorkFile() = default;
    ~WorkFile();
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;

    // Opens the folder the file is made in; folder() is then its descriptor.
    bool OpenFolder(const QString& folder, QString* reason);
    int folder() const { return mDir.get(); }
    // Makes the file in the open folder with the permissions `mode`.
    bool Create(mode_t mode, QString* reason, const WorkFileOptions& options = {});
    // Both steps at once.
    bool Create(const QString& folder, mode_t mode, QString* reason,
                const WorkFileOptions& options = {});
    int fd() const { return mFd.get(); }
    int error() const { return mError; }

    bool WriteAll(const QByteArray& bytes, QString* reason);
    // The whole file as it is now.
    bool ReadAll(QByteArray* bytes, QString* reason);
    // Forces the contents to the disk.
    bool Sync(QString* reason);
    // Closes the file, giving it its hidden name first, and says whether the system took
    // everything written to it. Only the renames are left after it.
    bool Close(QString* reason);

    // Gives the file the name `path` in its folder, unless that name is taken: never replaces.
    bool LinkAs(const QString& path, QString* reason);
    // Puts the file in place of `path` in one rename.
    bool RenameOver(const QString& path, QString* reason);
    // The same for the name `name` in the open folder.
    bool RenameOverName(const QByteArray& name, QString* reason);

private:
    bool Name(QString* reason); // a hidden name for an unnamed file, before a rename
    bool Rename(int targetDir, const QByteArray& target, const QString& shown, QString* reason);
    bool Fail(const QString& what, int error, QString* reason);
    QByteArray RandomName() const;
    void RemoveName();

    UniqueFd mFd;
    UniqueFd mDir;
    QString mFolder;
    QByteArray mNamePrefix = "quandor-";
    QByteArray mName; // empty while the file has no name
    dev_t mDev = 0;
    ino_t mIno = 0;
    int mError = 0;
};

// Forces a file's or folder's contents to the disk, so a rename that follows cannot reach
// the disk before them.
bool SyncToDisk(const QString& path);

} // namespace qh
