#include "info/ReportFile.h"

#include "base/SystemError.h"
#include "base/WorkFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qh {

namespace {

struct Refusal {
    int error = 0;
    QString why;
};

// Why the file `old` under `name` in the folder `dir` may not be replaced; error 0 if it may.
Refusal RefusalOf(const struct stat& old, int dir, const QByteArray& name) {
    if (S_ISLNK(old.st_mode))
        return {ELOOP, QStringLiteral("An ihrer Stelle steht eine symbolische Verknüpfung; ihr "
                                      "wird nicht gefolgt.")};
    if (S_ISDIR(old.st_mode))
        return {EISDIR, QStringLiteral("An ihrer Stelle steht ein Ordner.")};
    if (!S_ISREG(old.st_mode))
        return {EINVAL, QStringLiteral("An ihrer Stelle steht keine gewöhnliche Datei (etwa eine "
                                       "Pipe oder ein Gerät).")};
    // Write-protected by its mode, which counts for root as well, or for this user.
    if (!(old.st_mode & S_IWUSR) ||
        ::faccessat(dir, name.constData(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
        return {EACCES, QStringLiteral("Die Datei ist schreibgeschützt.")};
    return {};
}

} // namespace

int ReplaceFile(const QString& path, const QByteArray& bytes, QString* reason) {
    QString why;
    const auto fail = [reason, &why](int error) {
        if (reason)
            *reason = why;
        return error;
    };
    const QFileInfo info(path);
    const QByteArray name = QFile::encodeName(info.fileName());
    WorkFile work;
    if (!work.OpenFolder(info.absolutePath(), &why))
        return fail(work.error());

    // What stands under the name now decides whether it may be replaced; a link is never
    // followed, since it could lead into any file its owner may write.
    mode_t mode = 0666;
    struct stat old {};
    if (::fstatat(work.folder(), name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (const Refusal refusal = RefusalOf(old, work.folder(), name); refusal.error != 0) {
            why = refusal.why;
            return fail(refusal.error);
        }
        mode = old.st_mode & 07777;
    } else if (errno != ENOENT) {
        const int error = errno;
        why = SystemErrorText(error);
        return fail(error);
    }

    // The new file has a hidden name beside the old one until it is whole; the old file's
    // permissions stay with it, whatever the process's umask says, and a new report gets what
    // the umask leaves of 0666.
    WorkFileOptions options;
    options.namePrefix = name + '.';
    options.unnamed = false;
    options.modeAsGiven = old.st_mode != 0;
    if (!work.Create(mode, &why, options) || !work.WriteAll(bytes, &why) || !work.Sync(&why) ||
        !work.Close(&why) || !work.RenameOverName(name, &why))
        return fail(work.error()); // the work file goes with `work`
    return 0;
}

} // namespace qh
