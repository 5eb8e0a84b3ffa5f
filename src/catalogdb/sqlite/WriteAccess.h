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
// The same for another file the catalog writes, named in the sentence as `title` and its path
// ("Die Versionsdatei ").
int CheckFileWritable(const QString& path, bool handleReadOnly, QString* why, const QString& title);

// What gives write access, for a folder of the group `folderGroup` (empty when unknown): the
// package's group quandor-hilfe tells how to join it (or to log in again when `user` is listed in
// it already but this login does not have it yet), any other the owner's chmod.
QString WriteAccessAdvice(const QString& folderGroup, bool processInGroup, bool listedInGroup,
                          const QString& user);

} // namespace qh
