/*
 * Carries one SQLite statement from preparation to finalizing, with mStatus holding how the
 * preparation went. Once that is not SQLITE_OK, the binds, Reset and Step return it without
 * touching SQLite, so a caller may go straight to Step and see the failure there. An error from a
 * step goes to the caller alone and leaves mStatus as it was. Text crosses as UTF-8 in both
 * directions.
 */
#include "catalogdb/sqlite/Statement.h"

#include "catalogdb/CallFaults.h"
#include "catalogdb/sqlite/FileErrors.h"

#include <sqlite3.h>

namespace qh {

int InjectedSqliteFault() {
    const std::optional<CallFault> fault = CallFaults::Next();
    if (!fault)
        return SQLITE_OK;
    return *fault == CallFault::Busy ? SQLITE_BUSY : SQLITE_IOERR;
}

Statement::Statement(sqlite3* db, const QString& sql) {
    if (!db) {
        mStatus = SQLITE_MISUSE;
        return;
    }
    if ((mStatus = InjectedSqliteFault()) != SQLITE_OK)
        return;
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    mStatus = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &mStmt, &tail);
    if (mStatus == SQLITE_OK && !mStmt)
        mStatus = SQLITE_MISUSE; // only blanks or a comment
    // The tail starts behind the first statement's semicolon: "SELECT 1; " leaves a blank and
    // passes, "SELECT 1; SELECT 2" stops at the second S and is refused, and so is a trailing
    // comment.
    if (mStatus == SQLITE_OK && tail && *tail != '\0') {
        for (const char* p = tail; *p; ++p) {
            if (*p != ' ' && *p != '\n' && *p != '\r' && *p != '\t' && *p != ';') {
                mStatus = SQLITE_MISUSE; // a second statement
                break;
            }
        }
    }
}

Statement::~Statement() {
    // mStmt is null after a failed preparation, which SQLite ignores here, but it is a live
    // statement when only the tail was refused.
    sqlite3_finalize(mStmt);
}

int Statement::BindText(int index, const QString& value) {
    return BindUtf8(index, value.toUtf8());
}

int Statement::BindInt64(int index, long long value) {
    if (!ok())
        return mStatus;
    return sqlite3_bind_int64(mStmt, index, value);
}

int Statement::BindUtf8(int index, const QByteArray& utf8) {
    if (!ok())
        return mStatus;
    // SQLite copies the bytes before it returns, as BindText hands over a temporary that is gone
    // after the call.
    return sqlite3_bind_text(mStmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

int Statement::BindNull(int index) {
    if (!ok())
        return mStatus;
    return sqlite3_bind_null(mStmt, index);
}

int Statement::Reset() {
    if (!ok())
        return mStatus;
    return sqlite3_reset(mStmt);
}

int Statement::Step() {
    if (!ok())
        return mStatus;
    // An injected fault comes before SQLite is called, so the statement does not advance and a
    // later Step can go on from the same row.
    if (const int fault = InjectedSqliteFault(); fault != SQLITE_OK)
        return fault;
    return WithFileSizeLimitAsFull(sqlite3_db_handle(mStmt), sqlite3_step(mStmt));
}

int Statement::ColumnCount() const {
    return ok() ? sqlite3_column_count(mStmt) : 0;
}

QString Statement::ColumnName(int column) const {
    return ok() ? QString::fromUtf8(sqlite3_column_name(mStmt, column)) : QString();
}

bool Statement::IsNull(int column) const {
    return !ok() || sqlite3_column_type(mStmt, column) == SQLITE_NULL;
}

QByteArray Statement::ColumnBytes(int column) const {
    if (!ok())
        return QByteArray();
    // The text is fetched before its length: the fetch may convert the value, and the length must
    // be that of the converted UTF-8.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mStmt, column));
    return QByteArray(text, sqlite3_column_bytes(mStmt, column));
}

bool Statement::IsText(int column) const {
    return ok() && sqlite3_column_type(mStmt, column) == SQLITE_TEXT;
}

QByteArrayView Statement::ColumnView(int column) const {
    if (!ok())
        return QByteArrayView();
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mStmt, column));
    return QByteArrayView(text, sqlite3_column_bytes(mStmt, column));
}

QString Statement::ColumnText(int column) const {
    if (!ok())
        return QString();
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mStmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(mStmt, column));
}

bool Statement::Reprepared() const {
    return ok() && sqlite3_stmt_status(mStmt, SQLITE_STMTSTATUS_REPREPARE, 0) > 0;
}

long long Statement::ColumnInt64(int column) const {
    return ok() ? sqlite3_column_int64(mStmt, column) : 0;
}

} // namespace qh
