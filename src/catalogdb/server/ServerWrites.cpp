#include "catalogdb/server/ServerTables.h"

#include "catalogdb/SqlText.h"
#include "catalogdb/server/ServerVersions.h"

namespace qh {

namespace {

// Names quoted for SQL text, in their order.
QStringList QuotedNames(const PgSession& session, const QStringList& names) {
    QStringList quoted;
    for (const QString& name : names)
        quoted << session.Quote(name);
    return quoted;
}

} // namespace

int ServerStore::BeginAndRun(Transaction& transaction, const QString& sql, const PgParams& params,
                             PgResult& result) {
    if (!transaction.ok())
        return AfterStatement(transaction.status().code);
    return RunInSave(transaction, {sql, params}, result);
}

int ServerStore::RunInSave(Transaction& transaction, const PgQuery& query, PgResult& result) {
    if (const int rc = mSession.Exec(query.sql, query.params, &result); rc != 0) {
        transaction.Rollback();
        return AfterStatement(rc);
    }
    return 0;
}

int ServerStore::KeepVersion(Transaction& transaction, const PgQuery& query, bool after) {
    PgResult result;
    if (const int rc = RunInSave(transaction, query, result); rc != 0)
        return rc;
    if (after && result.affected() != 1) {
        transaction.Rollback(); // the row just written is not there to be kept
        return AfterStatement(kServerRefused);
    }
    return 0;
}

int ServerStore::Commit(Transaction& transaction, const QString& table) {
    // Sent with the commit: the other copies hear of it only when the row is there.
    int rc = mSession.Exec(QStringLiteral("SELECT pg_notify($1, $2)"),
                           {QByteArray(kChannel), table.toUtf8()});
    if (rc != 0) {
        transaction.Rollback();
        return AfterStatement(rc);
    }
    rc = transaction.Commit().code;
    if (rc != 0)
        return AfterStatement(mSession.IsBroken() ? kServerUnsure : rc);
    return AfterStatement(0);
}

int ServerStore::CheckLanded(const TableInfo& info, const std::vector<QByteArray>& keys,
                             const std::vector<CellWrite>& writes, bool added) {
    const QByteArray oldPid = QByteArray::number(mSession.backendPid());
    const QByteArray oldStart = mSession.backendStart();
    // A new connection at once: the save is still the user's action.
    DropSocketWatch();
    Forget();
    if (mSession.Reconnect(nullptr) != 0)
        return AfterStatement(kServerUnsure);
    Listen();
    // The old session ends first; as long as it lives, its COMMIT may still come. It is this
    // copy's own session (same process start, same role), which no one else uses any more.
    // (A server before version 14 has no wait for it; its row can still show a landed save.)
    PgResult ended;
    const bool oldGone =
        mSession.Exec(
            QStringLiteral("SELECT pg_terminate_backend(pid, 3000) FROM "
                           "pg_stat_activity WHERE pid = $1 AND backend_start::text = $2"),
            {oldPid, oldStart}, &ended) == 0 &&
        (ended.rows() == 0 || ended.bytes(0, 0) == "t");
    if (mSession.IsBroken())
        return AfterStatement(kServerUnsure);
    QStringList select{info.keyOutput()};
    for (const CellWrite& write : writes)
        select << mSession.Quote(info.columns.at(write.column)) + QStringLiteral("::text");
    QStringList matches;
    PgParams params;
    for (const QByteArray& key : keys) {
        params.push_back(key);
        matches << info.keyMatch(int(params.size()));
    }
    PgResult now;
    if (mSession.Exec(QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) +
                          QStringLiteral(" FROM ") + info.quoted + QStringLiteral(" WHERE ") +
                          matches.join(QStringLiteral(" OR ")),
                      params, &now) != 0)
        return AfterStatement(kServerUnsure);
    bool written = false;
    bool unchanged = false;
    for (int r = 0; r < now.rows(); ++r) {
        bool holdsNew = true;
        bool holdsOld = true;
        for (size_t w = 0; w < writes.size(); ++w) {
            holdsNew = holdsNew && Holds(now, r, int(w) + 1, writes[w].value.toUtf8());
            holdsOld = holdsOld && Holds(now, r, int(w) + 1, writes[w].before);
        }
        written = written || holdsNew;
        unchanged = unchanged || holdsOld;
    }
    if (written)
        return AfterStatement(0);
    // Not there, and no longer on its way: the change did not land, and saving again does it.
    if (oldGone && (added ? now.rows() == 0 : unchanged))
        return AfterStatement(kServerLost);
    return AfterStatement(
        kServerUnsure); // changed by someone else meanwhile: whose save it was is open
}

int ServerStore::WritableTable(const QString& table, TableInfo& info) {
    Forget();
    if (const int rc = EnsureConnected(); rc != 0)
        return rc;
    if (const int rc = Describe(table, info); rc != 0)
        return rc;
    return info.isTable ? 0 : kServerReadOnly;
}

StoreError ServerStore::CheckWritable(const QString& table) {
    const auto refused = [this](int code, QString sentence) {
        StoreError error = Reported(code);
        error.sentence = std::move(sentence);
        return error;
    };
    int rc = EnsureConnected();
    PgResult result;
    if (rc == 0)
        rc = AfterStatement(mSession.Exec(
            QStringLiteral(
                "SELECT pg_is_in_recovery() OR current_setting('transaction_read_only') = 'on', "
                "current_user, CASE WHEN $1 = '' THEN EXISTS (SELECT 1 FROM pg_class c WHERE "
                "c.relkind IN ('r', 'p') AND pg_table_is_visible(c.oid) AND c.relnamespace <> "
                "'pg_catalog'::regnamespace AND c.relnamespace <> "
                "'information_schema'::regnamespace AND c.relname <> '_Log_' AND "
                "has_table_privilege(c.oid, 'INSERT')) ELSE "
                "has_table_privilege(to_regclass(quote_ident($1)), 'UPDATE') END"),
            {table.toUtf8()}, &result));
    if (rc != 0) {
        return refused(rc, QStringLiteral("Ob der Katalog geändert werden darf, ließ sich nicht "
                                          "feststellen.\r\n") +
                               DescribeServerError(rc, mSession.serverWords()));
    }
    const QString again = QStringLiteral("Danach genügt es, „Bearbeiten“ oder „Neu“ erneut zu "
                                         "wählen; das Programm muss nicht neu starten.");
    if (result.rows() > 0 && result.bytes(0, 0) == "t") {
        return refused(
            kServerReadOnly,
            QStringLiteral("Der Katalog kann nicht geändert werden: der Datenbankserver (") +
                displayName() +
                QStringLiteral(") nimmt gerade nur Lesezugriffe an.\r\n\r\nSobald er "
                               "wieder Änderungen annimmt, ") +
                again.mid(again.indexOf(QLatin1String("genügt"))));
    }
    // A table that is gone meanwhile gives no answer here; the save itself will say so.
    if (result.rows() > 0 && result.bytes(0, 2) == "f") {
        const QString user = result.text(0, 1);
        return refused(kServerDenied,
                       QStringLiteral("Der Katalog kann nicht geändert werden: die Anmeldung „") +
                           user + QStringLiteral("“ am Datenbankserver (") + displayName() +
                           QStringLiteral(") darf ihn nur lesen.\r\n\r\nSchreibrecht gibt die "
                                          "Pflege-Rolle des Katalogs; ein Verwalter des Servers "
                                          "vergibt sie mit\r\n    GRANT <Pflege-Rolle> TO ") +
                           user + QStringLiteral(";\r\n") + again);
    }
    if (const int versions = VersionsReady(true); versions != 0)
        return refused(versions,
                       versions == kVersionsNotKept
                           ? QString(mVersionsRefusal + QStringLiteral("\r\n") + again)
                           : QString(QStringLiteral("Ob der Katalog geändert werden "
                                                    "darf, ließ sich nicht "
                                                    "feststellen.\r\n") +
                                     DescribeServerError(versions, mSession.serverWords())));
    return 0;
}

StoreResult<long long> ServerStore::InsertRow(const QString& table, const TableShape& /*shape*/,
                                              const std::vector<CellWrite>& writes,
                                              SaveNote& /*note*/) {
    TableInfo info;
    if (const int rc = WritableTable(table, info); rc != 0)
        return Reported(rc);
    if (const int rc = VersionsReady(false); rc != 0)
        return VersionsRefused(rc);
    QStringList names;
    PgParams params;
    for (const CellWrite& write : writes) {
        if (write.column < 0 || write.column >= info.columns.size())
            return Reported(kServerRefused);
        names << mSession.Quote(info.columns.at(write.column));
        params.push_back(write.value.toUtf8());
    }
    const QString sql = InsertSql(info.quoted, names, Placeholder) + QStringLiteral(" RETURNING ") +
                        info.keyOutput();

    Transaction transaction(*this);
    PgResult result;
    if (const int rc = BeginAndRun(transaction, sql, params, result); rc != 0)
        return Reported(rc);
    const long long key = result.rows() > 0 ? info.ReadKey(result, 0, 0) : 0;
    if (const int rc = KeepVersion(
            transaction,
            ServerVersions::KeepAfter(table, info.quoted, QuotedNames(mSession, info.columns),
                                      info.keyMatch(2), info.KeyParam(key), VersionKind::New, 0),
            true);
        rc != 0)
        return Reported(rc);
    int rc = Commit(transaction, table);
    if (rc == kServerUnsure && result.rows() > 0)
        rc = CheckLanded(info, {info.KeyParam(key)}, writes, true);
    if (rc != 0)
        return Reported(rc);
    return key;
}

StoreResult<long long> ServerStore::UpdateRow(const QString& table, const TableShape& /*shape*/,
                                              long long key, const std::vector<CellWrite>& writes,
                                              SaveNote& note) {
    TableInfo info;
    if (const int rc = WritableTable(table, info); rc != 0)
        return Reported(rc);
    if (const int rc = VersionsReady(false); rc != 0)
        return VersionsRefused(rc);
    QStringList sets;
    QStringList unchanged;
    PgParams params;
    for (const CellWrite& write : writes) {
        if (write.column < 0 || write.column >= info.columns.size())
            return Reported(kServerRefused);
        params.push_back(write.value.toUtf8());
        sets << mSession.Quote(info.columns.at(write.column)) + QStringLiteral(" = ") +
                    Placeholder(int(params.size()));
    }
    params.push_back(info.KeyParam(key));
    const QString match = info.keyMatch(int(params.size()));
    // Written only while every changed column still holds what was read: a row another
    // program changed meanwhile is left alone. Check and write are one statement.
    for (const CellWrite& write : writes) {
        params.push_back(write.before);
        unchanged << QStringLiteral(" AND ") + mSession.Quote(info.columns.at(write.column)) +
                         QStringLiteral("::text IS NOT DISTINCT FROM ") +
                         Placeholder(int(params.size()));
    }
    const QString sql = QStringLiteral("UPDATE ") + info.quoted + QStringLiteral(" SET ") +
                        sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + match +
                        unchanged.join(QString()) + QStringLiteral(" RETURNING ") +
                        info.keyOutput();

    Transaction transaction(*this);
    PgResult result;
    const PgQuery before =
        ServerVersions::KeepBefore(table, info.quoted, QuotedNames(mSession, info.columns),
                                   info.keyMatch(2), info.KeyParam(key));
    if (const int rc = BeginAndRun(transaction, before.sql, before.params, result); rc != 0)
        return Reported(rc);
    if (const int rc = RunInSave(transaction, {sql, params}, result); rc != 0)
        return Reported(rc);
    if (result.rows() == 0) {
        if (const int rc = WhyNotUpdated(transaction, info, info.KeyParam(key), writes); rc != 0)
            return Reported(rc);
        return key; // this copy's own earlier save
    }
    const long long newKey = info.ReadKey(result, 0, 0);
    if (const int rc = KeepVersion(
            transaction,
            ServerVersions::KeepAfter(table, info.quoted, QuotedNames(mSession, info.columns),
                                      info.keyMatch(2), info.KeyParam(newKey),
                                      note.restoredFrom ? VersionKind::Restored : VersionKind::Edit,
                                      note.restoredFrom),
            true);
        rc != 0)
        return Reported(rc);
    int rc = Commit(transaction, table);
    if (rc == kServerUnsure)
        rc = CheckLanded(info, {info.KeyParam(key), info.KeyParam(newKey)}, writes, false);
    if (rc != 0)
        return Reported(rc);
    return newKey;
}

int ServerStore::WhyNotUpdated(Transaction& transaction, const TableInfo& info,
                               const QByteArray& key, const std::vector<CellWrite>& writes) {
    QStringList written;
    for (const CellWrite& write : writes)
        written << mSession.Quote(info.columns.at(write.column)) + QStringLiteral("::text");
    PgResult still;
    const int rc = mSession.Exec(
        QStringLiteral("SELECT 1") +
            (written.isEmpty() ? QString()
                               : QStringLiteral(", ") + written.join(QStringLiteral(", "))) +
            QStringLiteral(" FROM ") + info.quoted + QStringLiteral(" WHERE ") + info.keyMatch(1),
        {key}, &still);
    transaction.Rollback();
    if (rc != 0)
        return AfterStatement(rc);
    if (still.rows() == 0)
        return AfterStatement(kRowGone);
    // A row that holds what is to be written already is this copy's own earlier save, whose
    // answer was lost: it is done, not changed by someone else.
    bool done = true;
    for (size_t w = 0; w < writes.size(); ++w)
        done = done && Holds(still, 0, int(w) + 1, writes[w].value.toUtf8());
    return AfterStatement(done ? 0 : kRowChanged);
}

} // namespace qh
