/*
 * Collects SQL through SQLite's statement trace, hooked in the constructor and unhooked in the
 * destructor, so the connection must outlive the object. The texts keep their placeholders,
 * without the bound values.
 */
#include "RunStatements.h"

#include <sqlite3.h>

namespace qh::test {

RunStatements::RunStatements(sqlite3* db) : mDb(db) {
    const auto note = [](unsigned, void* context, void* statement, void*) -> int {
        static_cast<RunStatements*>(context)->texts
            << QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(statement)));
        return 0;
    };
    sqlite3_trace_v2(mDb, SQLITE_TRACE_STMT, note, this);
}

RunStatements::~RunStatements() {
    sqlite3_trace_v2(mDb, 0, nullptr, nullptr);
}

QStringList RunStatements::Reading(const QString& table) const {
    // For the table Entries this is FROM "Entries"; a name that is unquoted or follows a JOIN does
    // not match.
    const QString from = QStringLiteral("FROM \"") + table + QLatin1Char('"');
    QStringList reads;
    for (const QString& text : texts) {
        if (text.contains(from))
            reads << text;
    }
    return reads;
}

} // namespace qh::test
