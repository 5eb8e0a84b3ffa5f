#pragma once

#include <QString>

namespace qh {

// Whether anything has the name `path`: a file, a folder, or a link, also one that leads nowhere.
bool NameIsTaken(const QString& path);

// The first of `first`, `first.1`, `first.2`, … that names nothing.
QString FirstFreeName(const QString& first);

// Renames `from` to `to` only while nothing has the name `to`: never replaces. False with errno
// set when the rename did not happen.
bool MoveWithoutReplacing(const QString& from, const QString& to);

} // namespace qh
