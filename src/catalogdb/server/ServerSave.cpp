#include "catalogdb/server/ServerSave.h"

#include <algorithm>

namespace qh {

namespace {

// Where the write leaves the row's key for the statements after it, until the transaction ends.
const QString kWrittenKey = QStringLiteral("quandor_hilfe.zeile");

// The write, failing on the server unless it touched exactly one row: the division by zero is
// the one way plain SQL has to fail on a count (the transaction then rolls back).
PgQuery CheckedWrite(const PgQuery& write) {
    return {QStringLiteral("WITH geschrieben(schluessel) AS (") + write.sql +
                QStringLiteral(") SELECT (SELECT schluessel FROM geschrieben), 1 / ((SELECT "
                               "count(*) FROM geschrieben) = 1)::int, set_config('") +
                kWrittenKey +
                QStringLiteral("', (SELECT schluessel::text FROM geschrieben), true)"),
            write.params, false};
}

// Fails on the server unless the table has these columns, in their order and with their kinds
// (text or not): the statements were made for those.
PgQuery ColumnsCheck(const QStringList& columns, const std::vector<bool>& isText,
                     const QString& table) {
    QByteArray kinds = "{";
    for (const bool text : isText)
        kinds += QByteArray(kinds.size() > 1 ? "," : "") + (text ? "t" : "f");
    kinds += '}';
    return {QStringLiteral(
                "SELECT 1 / coalesce(array_agg(a.attname::text ORDER BY a.attnum) = $1::text[] "
                "AND array_agg(t.typcategory = 'S' ORDER BY a.attnum) = $2::boolean[], false)::int "
                "FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid WHERE a.attrelid = "
                "to_regclass(quote_ident($3)) AND a.attnum > 0 AND NOT a.attisdropped"),
            {TextArray(columns), kinds, table.toUtf8()},
            false};
}

bool IsConnectionGone(int code) {
    return code == kServerLost || code == kServerSilent;
}

} // namespace

QString ServerStore::SaveStatements::WrittenRow(const TableInfo& info) {
    return info.keyExpression() + QStringLiteral(" = current_setting('") + kWrittenKey +
           QStringLiteral("')::") +
           (info.keyColumn.isEmpty() ? QStringLiteral("tid") : QStringLiteral("bigint"));
}

int ServerStore::RunSaveFor(const QString& table, TableInfo& info, SaveStatements& save,
                            const std::function<int()>& make) {
    // Made for the table as this copy knows it; when the server finds other columns there, once
    // more for the table as it is.
    for (const bool fresh : {false, true}) {
        save = SaveStatements{};
        if (const int rc = WritableTable(table, info, fresh); rc != 0)
            return rc;
        if (const int rc = make(); rc != 0)
            return rc;
        const int rc = RunSave(info, table, save);
        if (!save.columnsChanged)
            return rc;
    }
    return kServerRefused; // the table's columns change while it is written
}

int ServerStore::RunSave(const TableInfo& info, const QString& table, SaveStatements& save) {
    std::vector<PgQuery> queries{PgQuery{QStringLiteral("BEGIN"), {}, false}};
    queries.insert(queries.end(), save.before.begin(), save.before.end());
    const size_t write = queries.size();
    queries.push_back(CheckedWrite(save.write));
    queries.insert(queries.end(), save.after.begin(), save.after.end());
    const size_t check = queries.size();
    queries.push_back(ColumnsCheck(info.columns, info.isText, table));
    // In the transaction: the other copies hear of it only when the row is there.
    queries.push_back(PgQuery{
        QStringLiteral("SELECT pg_notify($1, $2)"), {QByteArray(kChannel), table.toUtf8()}, false});
    const size_t commit = queries.size();
    queries.push_back(PgQuery{QStringLiteral("COMMIT"), {}, false});
    // The mark with the own save: a notice of it, or of what came before it, is no news.
    const size_t mark = queries.size();
    const std::vector<PgQuery> markQueries = ChangeCounter::ProbeQueries(mReadOnly);
    queries.insert(queries.end(), markQueries.begin(), markQueries.end());

    std::vector<PgResult> results;
    std::vector<int> codes;
    mSession.Call(queries, results, codes);
    if (codes[write] == 0 && results[write].rows() == 1 && !results[write].isNull(0, 0))
        save.key = info.ReadKey(results[write], 0, 0);
    const auto sent = codes.begin() + qsizetype(mark);
    const auto failed = std::find_if(codes.begin(), sent, [](int code) { return code != 0; });
    if (failed == sent) {
        if (results[commit].command() != "COMMIT")
            return AfterStatement(kServerRefused);
        if (mChangeCounter.TakeProbe(mSession, results, codes, mark, mSeenMark) != 0)
            mSeenMark.clear();
        return AfterStatement(0);
    }
    // Sent whole, and an answer lost before any statement failed: the COMMIT may have landed.
    if (IsConnectionGone(*failed))
        return AfterStatement(kServerUnsure);
    // The server refused a statement: it rolled everything back.
    const size_t at = size_t(failed - codes.begin());
    const QByteArray state = results[at].sqlState();
    save.notWritten = at == write && state == "22012";
    // A column the write or the versions name is gone (renamed), or the check found others.
    save.columnsChanged =
        (at == check && state == "22012") || (at > 0 && at < check && state == "42703");
    if (at > 0 && at < write)
        save.refusedBefore = at - 1;
    else if (at > write && at < check)
        save.refusedAfter = at - write - 1;
    return AfterStatement(*failed);
}

} // namespace qh
