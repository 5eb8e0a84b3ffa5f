/*
 * Counts, through SQLite's statement trace, the started statements whose lowercased text names the
 * schema table. A connection holds a single trace callback, so another tracer on it would replace
 * this one.
 */
#include "SchemaReads.h"

#include <QByteArray>
#include <sqlite3.h>

namespace qh::test {

SchemaReads::SchemaReads(sqlite3* db) : mDb(db) {
    const auto count = [](unsigned, void* context, void* statement, void*) -> int {
        const QByteArray sql =
            QByteArray(sqlite3_sql(static_cast<sqlite3_stmt*>(statement))).toLower();
        // A statement that uses both names still counts once.
        if (sql.contains("sqlite_master") || sql.contains("sqlite_schema"))
            ++static_cast<SchemaReads*>(context)->mCount;
        return 0;
    };
    sqlite3_trace_v2(mDb, SQLITE_TRACE_STMT, count, this);
}

SchemaReads::~SchemaReads() {
    sqlite3_trace_v2(mDb, 0, nullptr, nullptr);
}

} // namespace qh::test
