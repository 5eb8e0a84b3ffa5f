/*
 * Builds a new file through an open descriptor and then gives it its final name, either by a hard
 * link that refuses an existing target or by a rename that replaces one. Create must succeed
 * first, because the other methods work on the file and folder descriptors it stores. Writing does
 * not sync, so a caller that needs the contents on disk before the name appears calls Sync in
 * between. Methods that return false put a German text in `reason`, which must not be null.
 */
#include "catalogimport/WorkFile.h"

#include "catalogdb/SystemError.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qh {

namespace {

// 64 random bits in base 36 give at most 13 characters; the leading dot hides the file.
QByteArray RandomName() {
    return ".quandor-" + QByteArray::number(QRandomGenerator::system()->generate64(), 36) + ".neu";
}

QString Failed(const QString& what, int error) {
    return what + QLatin1Char(' ') + SystemErrorText(error);
}

} // namespace

// After a successful LinkAs or RenameOver `mName` is empty, so the published file stays.
WorkFile::~WorkFile() {
    RemoveName();
}

bool WorkFile::Create(const QString& folder, mode_t mode, QString* reason) {
    mFolder = folder;
    // Later steps name the work file relative to this descriptor, so they still reach the same
    // folder if its path is renamed meanwhile.
    mDir.Reset(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!mDir.IsValid()) {
        *reason =
            Failed(QStringLiteral("Der Ordner %1 lässt sich nicht öffnen.").arg(folder), errno);
        return false;
    }
#ifdef O_TMPFILE
    mFd.Reset(::openat(mDir.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
#endif
    // Skipped when the unnamed file was made. O_EXCL refuses a name already present, and only that
    // error leads to another try.
    for (int attempt = 0; attempt < 100 && !mFd.IsValid(); ++attempt) {
        // No unnamed files on this file system: a name nobody else would choose, made here.
        const QByteArray name = RandomName();
        mFd.Reset(::openat(mDir.get(), name.constData(),
                           O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (mFd.IsValid())
            mName = name;
        else if (errno != EEXIST)
            break;
    }
    if (!mFd.IsValid()) {
        *reason = Failed(
            QStringLiteral("Im Ordner %1 lässt sich keine neue Datei anlegen.").arg(folder), errno);
        return false;
    }
    struct stat st {};
    ::fstat(mFd.get(), &st);
    // Device and inode identify this file, so RemoveName can tell it from another one under the
    // same name.
    mDev = st.st_dev;
    mIno = st.st_ino;
    ::fchmod(mFd.get(), mode); // whatever the umask says
    return true;
}

// Writes from offset 0 and does not shorten the file: 3 bytes written over 10 leave the last 7 in
// place.
bool WorkFile::WriteAll(const QByteArray& bytes, QString* reason) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        // One call may write only a part. If 4096 of 10000 bytes go out, the next round writes
        // 5904 at offset 4096.
        const ssize_t written =
            ::pwrite(mFd.get(), bytes.constData() + done, size_t(bytes.size() - done), done);
        if (written < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno, so it is reported as EIO instead of looping for ever.
        if (written <= 0) {
            *reason = Failed(QStringLiteral("Die neue Datei kann nicht geschrieben werden."),
                             written == 0 ? EIO : errno);
            return false;
        }
        done += written;
    }
    return true;
}

bool WorkFile::ReadAll(QByteArray* bytes, QString* reason) const {
    struct stat st {};
    if (::fstat(mFd.get(), &st) != 0) {
        *reason = Failed(QStringLiteral("Die neue Datei kann nicht gelesen werden."), errno);
        return false;
    }
    // The size is taken once: bytes appended later are not read, and a file that shrinks meanwhile
    // ends in EIO.
    bytes->resize(qsizetype(st.st_size));
    qsizetype done = 0;
    while (done < bytes->size()) {
        const ssize_t got =
            ::pread(mFd.get(), bytes->data() + done, size_t(bytes->size() - done), done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            *reason = Failed(QStringLiteral("Die neue Datei kann nicht gelesen werden."),
                             got == 0 ? EIO : errno);
            return false;
        }
        done += got;
    }
    return true;
}

bool WorkFile::Sync(QString* reason) {
    if (::fsync(mFd.get()) == 0)
        return true;
    *reason = Failed(QStringLiteral("Die neue Datei kann nicht gesichert werden."), errno);
    return false;
}

// The link call itself fails when the target exists, so there is no gap between a check and the
// creation.
bool WorkFile::LinkAs(const QString& path, QString* reason) {
    const QByteArray target = QFile::encodeName(path);
    int linked = -1;
    if (mName.isEmpty()) {
        // An unnamed file gets its name through its descriptor.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(mFd.get());
        linked =
            ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW);
    } else {
        linked = ::linkat(mDir.get(), mName.constData(), AT_FDCWD, target.constData(), 0);
    }
    if (linked != 0) {
        *reason = errno == EEXIST
                      ? QStringLiteral("%1 gibt es schon; sie wird nicht überschrieben.").arg(path)
                      : Failed(QStringLiteral("%1 kann nicht angelegt werden.").arg(path), errno);
        return false;
    }
    // A named file has two names at this point; dropping the hidden one leaves the final one. The
    // folder is synced afterwards so that the new entry reaches the disk too.
    RemoveName();
    ::fsync(mDir.get());
    return true;
}

// A rename needs a source name, which an unnamed file lacks. A name that exists already is kept,
// so a repeated RenameOver reuses it.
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
        if (errno != EEXIST)
            break;
    }
    *reason = Failed(
        QStringLiteral("Die neue Datei kann nicht in den Ordner %1 gelegt werden.").arg(mFolder),
        errno);
    return false;
}

bool WorkFile::RenameOver(const QString& path, QString* reason) {
    if (!Name(reason))
        return false;
    if (::renameat(mDir.get(), mName.constData(), AT_FDCWD, QFile::encodeName(path).constData()) !=
        0) {
        *reason = Failed(QStringLiteral("%1 kann nicht ersetzt werden.").arg(path), errno);
        return false;
    }
    // The rename used up the hidden name, so the destructor has nothing left to remove. After a
    // failed rename the name is kept and still gets cleaned up.
    mName.clear();
    ::fsync(mDir.get());
    return true;
}

void WorkFile::RemoveName() {
    if (mName.isEmpty() || !mDir.IsValid())
        return;
    // Only while the name still belongs to the file made here.
    struct stat named {};
    // AT_SYMLINK_NOFOLLOW examines the entry itself, so a symbolic link put under this name does
    // not pass for the file.
    if (::fstatat(mDir.get(), mName.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == mDev && named.st_ino == mIno)
        ::unlinkat(mDir.get(), mName.constData(), 0);
    mName.clear();
}

// A descriptor opened for reading is enough for fsync, and it is the only kind a folder can be
// opened with.
bool SyncToDisk(const QString& path) {
    const UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    return fd.IsValid() && ::fsync(fd.get()) == 0;
}

} // namespace qh
