#pragma once

#include <QString>

namespace qh {

// quandor-hilfe in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache), made if need be and
// private to the user (a folder of the user's own that came with wider rights is narrowed;
// anybody else's is not used). Empty when there is none to be had. Read from the environment,
// not from Qt, which would make a folder in /tmp of its own and warn about it.
QString UserCacheFolder();
// Whether `path` is a folder only this user can reach: a folder (not a link) of the user's own
// that nobody else may write.
bool IsPrivateFolder(const QByteArray& path);

} // namespace qh
