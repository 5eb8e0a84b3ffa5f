#pragma once

#include <QString>

namespace qh {

// CheckFileWritable's answer for a handle opened read-only whose file can be written now.
inline constexpr int kReopenForWriting = -1;

// Whether the catalog file and its folder (where SQLite makes its journal while it writes) can
// be written by this process: 0, kReopenForWriting when `handleReadOnly` and the file could be
// written now, else SQLITE_READONLY with a German sentence in `why` that names what stops the
// write and what gives write access (for the package's folder: its group).
int CheckFileWritable(const QString& path, bool handleReadOnly, QString* why);

} // namespace qh
