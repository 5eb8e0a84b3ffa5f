/*
 * Gives typed access to a libpq result that the object owns and frees with PQclear when it is
 * destroyed or replaced. With no result held, the accessors answer zero, null or empty without
 * calling libpq.
 */
#include "catalogdb/server/PgResult.h"

#include <libpq-fe.h>

namespace qh {

void PgResult::Clear::operator()(pg_result* result) const {
    PQclear(result);
}

PgResult::PgResult() = default;
PgResult::PgResult(pg_result* result) : mResult(result) {}
PgResult::~PgResult() = default;
PgResult::PgResult(PgResult&&) noexcept = default;
PgResult& PgResult::operator=(PgResult&&) noexcept = default;

int PgResult::rows() const {
    return mResult ? PQntuples(mResult.get()) : 0;
}

int PgResult::columns() const {
    return mResult ? PQnfields(mResult.get()) : 0;
}

bool PgResult::isNull(int row, int column) const {
    return !mResult || PQgetisnull(mResult.get(), row, column) != 0;
}

// The explicit length keeps zero bytes inside a value. An SQL NULL comes back empty too, so only
// isNull tells the two apart.
QByteArray PgResult::bytes(int row, int column) const {
    if (!mResult)
        return QByteArray();
    return QByteArray(PQgetvalue(mResult.get(), row, column),
                      PQgetlength(mResult.get(), row, column));
}

QString PgResult::text(int row, int column) const {
    if (!mResult)
        return QString();
    return QString::fromUtf8(PQgetvalue(mResult.get(), row, column),
                             PQgetlength(mResult.get(), row, column));
}

long long PgResult::affected() const {
    // libpq gives the count as text, empty for commands that have none, which converts to 0.
    return mResult ? QByteArray(PQcmdTuples(mResult.get())).toLongLong() : 0;
}

QByteArray PgResult::sqlState() const {
    const char* state = mResult ? PQresultErrorField(mResult.get(), PG_DIAG_SQLSTATE) : nullptr;
    return state ? QByteArray(state) : QByteArray();
}

QByteArray PgResult::command() const {
    return mResult ? QByteArray(PQcmdStatus(mResult.get())) : QByteArray();
}

} // namespace qh
