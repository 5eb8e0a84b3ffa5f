/*
 * Maps any SQLITE_IOERR, extended codes included, to SQLITE_FULL when errno is EFBIG.
 */
#include "catalogdb/FileSizeLimit.h"

#include <cerrno>
#include <sqlite3.h>

namespace qh {

int WithFileSizeLimitAsFull(sqlite3* db, int rc) {
    if (db && (rc & 0xff) == SQLITE_IOERR && sqlite3_system_errno(db) == EFBIG)
        return SQLITE_FULL;
    return rc;
}

} // namespace qh
