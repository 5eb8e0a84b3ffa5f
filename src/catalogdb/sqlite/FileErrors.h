#pragma once

#include "catalogdb/StoreError.h"

#include <QString>

struct sqlite3;

namespace qh {

// Whether an SQLite result code means the file could not be read at all (locked, damaged,
// unreadable).
bool IsFileFailure(int error);
// A German sentence for an SQLite result code, with SQLite's own words where they say more.
QString DescribeFileError(int error, const QString& databaseWords);
// An SQLite result code as the store reports it: no error for SQLITE_OK, else the code with
// SQLite's words about it and the German sentence.
StoreError FileError(int rc, const QString& databaseWords = QString());

// SQLite reports a write past the file size limit (EFBIG) as a failed write, a full disk
// (ENOSPC) as SQLITE_FULL; to the user both are a disk that takes no more. `rc` with that
// mended, also where the limit's errno was lost on the way (a file of the connection at it).
int WithFileSizeLimitAsFull(sqlite3* db, int rc);

} // namespace qh
