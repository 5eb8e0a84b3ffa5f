/*
 * Takes the cache folder's place from the environment, creates what is missing, and hands out the
 * path only after checking type, owner and rights.
 */
#include "base/UserCacheFolder.h"

#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace qh {

bool IsPrivateFolder(const QByteArray& path) {
    struct stat st {};
    return !path.isEmpty() && path.startsWith('/') && ::lstat(path.constData(), &st) == 0 &&
           S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0077) == 0;
}

QString UserCacheFolder() {
    QByteArray cache = qgetenv("XDG_CACHE_HOME");
    if (!cache.startsWith('/')) {
        const QByteArray home = qgetenv("HOME");
        if (!home.startsWith('/'))
            return {};
        cache = home + "/.cache";
    }
    ::mkdir(cache.constData(), 0700);
    const QByteArray folder = cache + "/quandor-hilfe";
    ::mkdir(folder.constData(), 0700);
    struct stat st {};
    if (::lstat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
        (st.st_mode & 0077) != 0)
        ::chmod(folder.constData(), 0700);
    // The results of mkdir and chmod are not looked at: this check decides, and a folder that
    // could not be made or narrowed gives an empty string.
    return IsPrivateFolder(folder) ? QFile::decodeName(folder) : QString();
}

} // namespace qh
