#pragma once

#include <QByteArray>
#include <QString>

namespace qh {

// Replaces the file at `path` with `bytes` so that it is always either the old file or the
// whole new one: the bytes go into a new file beside it (created, never opened through a link),
// every write is checked and the file forced to the disk before it is renamed over the old
// one. Refuses when the name is a symbolic link, a folder, a pipe or anything else but a
// regular file, or a file that is write-protected. 0, or the error number with a German
// reason.
int ReplaceFile(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

} // namespace qh
