#pragma once

#include "catalogdb/UniqueFd.h"

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace qh {

// A new file in a folder that becomes visible only once it is whole. Where the file system
// allows it, the file has no name at all until it is given its final one, so a run that is
// killed leaves nothing behind; elsewhere it is a hidden file with a random name that nobody
// else would choose. A work file never takes the place of a file it did not make, and the
// destructor removes it again unless it was given its final name.
class WorkFile {
public:
    WorkFile() = default;
    ~WorkFile();
    WorkFile(const WorkFile&) = delete;
    WorkFile& operator=(const WorkFile&) = delete;

    // Makes the file in `folder` with the permissions `mode`; false with a German reason.
    bool Create(const QString& folder, mode_t mode, QString* reason);
    int fd() const { return mFd.get(); }

    bool WriteAll(const QByteArray& bytes, QString* reason);
    // The whole file as it is now.
    bool ReadAll(QByteArray* bytes, QString* reason) const;
    // Forces the contents to the disk.
    bool Sync(QString* reason);

    // Gives the file the name `path` in its folder, unless that name is taken: never replaces.
    bool LinkAs(const QString& path, QString* reason);
    // Puts the file in place of `path` in one rename.
    bool RenameOver(const QString& path, QString* reason);

private:
    bool Name(QString* reason); // a hidden name for an unnamed file, before a rename
    void RemoveName();

    UniqueFd mFd;
    UniqueFd mDir;
    QString mFolder;
    QByteArray mName; // empty while the file has no name
    dev_t mDev = 0;
    ino_t mIno = 0;
};

// Forces a file's or folder's contents to the disk, so a rename that follows cannot reach
// the disk before them.
bool SyncToDisk(const QString& path);

} // namespace qh
