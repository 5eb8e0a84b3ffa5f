#include "core/RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qh {

QString PrepareRuntimeFolder() {
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        return QString();
    const uid_t uid = ::geteuid();
    // The name Qt falls back to: the user's name, or the number without one.
    const passwd* entry = ::getpwuid(uid);
    const QString user =
        entry && entry->pw_name ? QFile::decodeName(entry->pw_name) : QString::number(uid);
    QString path = QDir::tempPath() + QStringLiteral("/runtime-") + user;
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    // Whatever stands there already must be this user's own folder; another user's folder or
    // a link is left to Qt, which refuses it aloud.
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != uid)
        return QString();
    if ((info.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return QString();
    qputenv("XDG_RUNTIME_DIR", native);
    return path;
}

} // namespace qh
