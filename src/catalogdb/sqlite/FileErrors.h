#pragma once

#include <QString>

namespace qh {

// Whether an SQLite result code means the file could not be read at all (locked, damaged,
// unreadable).
bool IsFileFailure(int error);
// A German sentence for an SQLite result code, with SQLite's own words where they say more.
QString DescribeFileError(int error, const QString& databaseWords);

} // namespace qh
