#include "info/ReportFile.h"

#include "catalogdb/SystemError.h"
#include "catalogdb/UniqueFd.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace qh {

namespace {

// A name for the new file that nobody else would choose: hidden, with a random part.
QByteArray NewFileName(const QByteArray& name) {
    return '.' + name + '.' + QByteArray::number(QRandomGenerator::system()->generate64(), 36) +
           ".neu";
}

// Removes the new file again, but only while the name still belongs to the file made here.
void RemoveNewFile(int dir, const QByteArray& name, const struct stat& made) {
    struct stat named {};
    if (::fstatat(dir, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        made.st_dev == named.st_dev && made.st_ino == named.st_ino)
        ::unlinkat(dir, name.constData(), 0);
}

bool WriteAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        done += written;
    }
    return true;
}

} // namespace

int ReplaceFile(const QString& path, const QByteArray& bytes, QString* reason) {
    const auto fail = [reason](int error, const QString& why) {
        if (reason)
            *reason = why;
        return error;
    };
    const QFileInfo info(path);
    const QByteArray name = QFile::encodeName(info.fileName());
    const UniqueFd dir(::open(QFile::encodeName(info.absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.IsValid())
        return fail(errno, QStringLiteral("Der Ordner lässt sich nicht öffnen. ") +
                               SystemErrorText(errno));

    // What stands under the name now decides whether it may be replaced; a link is never
    // followed, since it could lead into any file its owner may write.
    mode_t mode = 0666;
    struct stat old {};
    if (::fstatat(dir.get(), name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(old.st_mode))
            return fail(ELOOP, QStringLiteral("An ihrer Stelle steht eine symbolische "
                                              "Verknüpfung; ihr wird nicht gefolgt."));
        if (S_ISDIR(old.st_mode))
            return fail(EISDIR, QStringLiteral("An ihrer Stelle steht ein Ordner."));
        if (!S_ISREG(old.st_mode))
            return fail(EINVAL, QStringLiteral("An ihrer Stelle steht keine gewöhnliche Datei "
                                               "(etwa eine Pipe oder ein Gerät)."));
        // Write-protected by its mode, which counts for root as well, or for this user.
        if (!(old.st_mode & S_IWUSR) ||
            ::faccessat(dir.get(), name.constData(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
            return fail(EACCES, QStringLiteral("Die Datei ist schreibgeschützt."));
        mode = old.st_mode & 07777;
    } else if (errno != ENOENT) {
        return fail(errno, SystemErrorText(errno));
    }

    QByteArray newName;
    UniqueFd out;
    for (int attempt = 0; attempt < 100 && !out.IsValid(); ++attempt) {
        newName = NewFileName(name);
        out.Reset(::openat(dir.get(), newName.constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!out.IsValid() && errno != EEXIST)
            break;
    }
    if (!out.IsValid())
        return fail(errno, QStringLiteral("Im Ordner lässt sich keine neue Datei anlegen. ") +
                               SystemErrorText(errno));
    struct stat made {};
    ::fstat(out.get(), &made);
    // The old file's permissions stay with the report, whatever the process's umask says.
    if (old.st_mode != 0)
        ::fchmod(out.get(), mode);

    if (!WriteAll(out.get(), bytes) || ::fsync(out.get()) != 0 || !out.Close()) {
        const int error = errno;
        RemoveNewFile(dir.get(), newName, made);
        return fail(error, SystemErrorText(error));
    }
    if (::renameat(dir.get(), newName.constData(), dir.get(), name.constData()) != 0) {
        const int error = errno;
        RemoveNewFile(dir.get(), newName, made);
        return fail(error, QStringLiteral("Die alte Datei lässt sich nicht ersetzen. ") +
                               SystemErrorText(error));
    }
    // The rename itself reaches the disk with the folder.
    ::fsync(dir.get());
    return 0;
}

} // namespace qh
