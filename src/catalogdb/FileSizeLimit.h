#pragma once

struct sqlite3;

namespace qh {

// SQLite reports a write past the file size limit (EFBIG) as a failed write, a full disk
// (ENOSPC) as SQLITE_FULL; to the user both are a disk that takes no more. `rc` with that
// mended.
int WithFileSizeLimitAsFull(sqlite3* db, int rc);

} // namespace qh
