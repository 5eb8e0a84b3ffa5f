/*
 * Makes the catalog's German order available to SQLite under the name DEUTSCH; a registration
 * holds for one connection, so each connection that sorts by it needs its own.
 */
#include "catalogdb/sqlite/GermanCollation.h"

#include "catalogdb/GermanOrder.h"

#include <sqlite3.h>

namespace qh {

namespace {

int CollateUtf8(void*, int aBytes, const void* a, int bBytes, const void* b) {
    return GermanCompareUtf8(static_cast<const char*>(a), aBytes, static_cast<const char*>(b),
                             bBytes);
}

} // namespace

int RegisterGermanCollation(sqlite3* db) {
    return sqlite3_create_collation_v2(db, kGermanCollation, SQLITE_UTF8, nullptr, CollateUtf8,
                                       nullptr);
}

} // namespace qh
