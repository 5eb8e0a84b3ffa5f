/*
 * Builds a file out of sight in its folder and puts it in place with one link or rename. The
 * folder is opened first, and its descriptor anchors the hidden name in later steps. Contents are
 * then written and synced, and LinkAs gives a new name while the rename calls replace an existing
 * one. mName carries the state between these steps: while it is set, a hidden name exists that the
 * destructor has to remove.
 */
#include "base/WorkFile.h"

#include "base/SystemError.h"
#include "base/WriteAll.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qh {

// After a successful link or rename mName is empty and nothing is removed. An unnamed file
// vanishes by itself when its descriptor closes.
WorkFile::~WorkFile() {
    RemoveName();
}

// The 64 random bits take at most 13 digits in base 36.
QByteArray WorkFile::RandomName() const {
    return '.' + mNamePrefix + QByteArray::number(QRandomGenerator::system()->generate64(), 36) +
           ".neu";
}

// Returns false so that a failing step can report and return in one statement.
bool WorkFile::Fail(const QString& what, int error, QString* reason) {
    mError = error;
    *reason = what + QLatin1Char(' ') + SystemErrorText(error);
    return false;
}

bool WorkFile::OpenFolder(const QString& folder, QString* reason) {
    mFolder = folder;
    mDir.Reset(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!mDir.IsValid())
        return Fail(QStringLiteral("Der Ordner %1 lässt sich nicht öffnen.").arg(folder), errno,
                    reason);
    return true;
}

bool WorkFile::Create(const QString& folder, mode_t mode, QString* reason,
                      const WorkFileOptions& options) {
    return OpenFolder(folder, reason) && Create(mode, reason, options);
}

bool WorkFile::Create(mode_t mode, QString* reason, const WorkFileOptions& options) {
    mNamePrefix = options.namePrefix;
#ifdef O_TMPFILE
    // A failure here is not reported: mFd stays invalid and the loop below makes a named file
    // instead.
    if (options.unnamed)
        mFd.Reset(::openat(mDir.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
#endif
    for (int attempt = 0; attempt < 100 && !mFd.IsValid(); ++attempt) {
        // No unnamed file here: a name nobody else would choose, made here.
        const QByteArray name = RandomName();
        // O_EXCL makes the open fail on a name that is taken, so a foreign file is never opened or
        // cut short.
        mFd.Reset(::openat(mDir.get(), name.constData(),
                           O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (mFd.IsValid())
            mName = name;
        else if (errno != EEXIST)
            break;
    }
    if (!mFd.IsValid())
        return Fail(
            QStringLiteral("Im Ordner %1 lässt sich keine neue Datei anlegen.").arg(mFolder), errno,
            reason);
    struct stat st {};
    ::fstat(mFd.get(), &st);
    // Device and inode identify the file, which RemoveName checks before it deletes anything.
    mDev = st.st_dev;
    mIno = st.st_ino;
    // With a umask of 022, openat turns 0664 into 0644; this sets 0664 again.
    if (options.modeAsGiven)
        ::fchmod(mFd.get(), mode); // whatever the umask says
    return true;
}

bool WorkFile::WriteAll(const QByteArray& bytes, QString* reason) {
    // Writes from offset 0, so a second call overwrites instead of appending.
    if (const int error = WriteAllAt(mFd.get(), bytes, 0); error != 0)
        return Fail(QStringLiteral("Die neue Datei kann nicht geschrieben werden."), error, reason);
    return true;
}

bool WorkFile::ReadAll(QByteArray* bytes, QString* reason) {
    const QString what = QStringLiteral("Die neue Datei kann nicht gelesen werden.");
    struct stat st {};
    if (::fstat(mFd.get(), &st) != 0)
        return Fail(what, errno, reason);
    bytes->resize(qsizetype(st.st_size));
    qsizetype done = 0;
    while (done < bytes->size()) {
        const ssize_t got =
            ::pread(mFd.get(), bytes->data() + done, size_t(bytes->size() - done), done);
        if (got < 0 && errno == EINTR)
            continue;
        // An end of file before the expected size means the file shrank meanwhile. pread sets no
        // errno then, so EIO stands in.
        if (got <= 0)
            return Fail(what, got == 0 ? EIO : errno, reason);
        done += got;
    }
    return true;
}

bool WorkFile::Sync(QString* reason) {
    if (::fsync(mFd.get()) == 0)
        return true;
    return Fail(QStringLiteral("Die neue Datei kann nicht gesichert werden."), errno, reason);
}

bool WorkFile::Close(QString* reason) {
    // Without a name the file would be gone once its last descriptor is closed.
    if (!Name(reason))
        return false;
    if (mFd.Close())
        return true;
    return Fail(QStringLiteral("Die neue Datei kann nicht geschrieben werden."), errno, reason);
}

bool WorkFile::LinkAs(const QString& path, QString* reason) {
    const QByteArray target = QFile::encodeName(path);
    int linked = -1;
    if (mName.isEmpty()) {
        // An unnamed file gets its name through its descriptor.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(mFd.get());
        // The /proc entry is a symbolic link, so AT_SYMLINK_FOLLOW is needed to link the file
        // behind it. linkat fails with EEXIST on a taken name, which keeps LinkAs from replacing
        // anything.
        linked =
            ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW);
    } else {
        linked = ::linkat(mDir.get(), mName.constData(), AT_FDCWD, target.constData(), 0);
    }
    if (linked != 0) {
        if (errno != EEXIST)
            return Fail(QStringLiteral("%1 kann nicht angelegt werden.").arg(path), errno, reason);
        mError = EEXIST;
        *reason = QStringLiteral("%1 gibt es schon; sie wird nicht überschrieben.").arg(path);
        return false;
    }
    // A file that had a hidden name now has two names, and the hidden one goes.
    RemoveName();
    ::fsync(mDir.get());
    return true;
}

bool WorkFile::Name(QString* reason) {
    if (!mName.isEmpty())
        return true;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = RandomName();
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(mFd.get());
        if (::linkat(AT_FDCWD, self.constData(), mDir.get(), name.constData(), AT_SYMLINK_FOLLOW) ==
            0) {
            mName = name;
            return true;
        }
        // Only a taken name is worth another try with a new random one.
        if (errno != EEXIST)
            break;
    }
    return Fail(
        QStringLiteral("Die neue Datei kann nicht in den Ordner %1 gelegt werden.").arg(mFolder),
        errno, reason);
}

bool WorkFile::RenameOver(const QString& path, QString* reason) {
    return Rename(AT_FDCWD, QFile::encodeName(path), path, reason);
}

// The name is resolved against the open folder, while RenameOver takes a path of its own.
bool WorkFile::RenameOverName(const QByteArray& name, QString* reason) {
    return Rename(mDir.get(), name, QFile::decodeName(name), reason);
}

bool WorkFile::Rename(int targetDir, const QByteArray& target, const QString& shown,
                      QString* reason) {
    if (!Name(reason))
        return false;
    // The rename swaps the file in one step, so a reader finds either the old file or the new one.
    // If it fails, mName stays set and the destructor still cleans up.
    if (::renameat(mDir.get(), mName.constData(), targetDir, target.constData()) != 0)
        return Fail(QStringLiteral("%1 kann nicht ersetzt werden.").arg(shown), errno, reason);
    mName.clear();
    // The rename itself reaches the disk with the folder.
    ::fsync(mDir.get());
    return true;
}

void WorkFile::RemoveName() {
    if (mName.isEmpty() || !mDir.IsValid())
        return;
    // Only while the name still belongs to the file made here.
    struct stat named {};
    // If another file has taken the hidden name meanwhile, its device or inode differs and it is
    // left alone.
    if (::fstatat(mDir.get(), mName.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == mDev && named.st_ino == mIno)
        ::unlinkat(mDir.get(), mName.constData(), 0);
    mName.clear();
}

bool SyncToDisk(const QString& path) {
    // Reading access is enough for fsync, and a folder cannot be opened for writing.
    const UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    return fd.IsValid() && ::fsync(fd.get()) == 0;
}

} // namespace qh
