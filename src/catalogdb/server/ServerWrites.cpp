#include "catalogdb/server/ServerSave.h"

#include "catalogdb/SqlText.h"
#include "catalogdb/server/ServerVersions.h"
#include "catalogdb/server/WriteRights.h"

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
    mReconnected = true;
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

int ServerStore::WritableTable(const QString& table, TableInfo& info, bool fresh) {
    // What was read ahead is not read after a write.
    mTables->ahead.clear();
    mTables->namedAhead.reset();
    if (const int rc = EnsureConnected(); rc != 0)
        return rc;
    // The save checks on the server that the table still has these columns.
    const auto known = mTables->byName.find(table);
    if (fresh || known == mTables->byName.end()) {
        if (const int rc = Describe(table, info); rc != 0)
            return rc;
    } else {
        info = known->second;
    }
    return info.isTable ? 0 : kServerReadOnly;
}

StoreError ServerStore::SaveRefused(const QString& table, const SaveStatements& save, int rc) {
    // A statement of the versions failed: the server may keep none (any more), or in another
    // format. The check of CheckWritable says so in words.
    if ((save.refusedBefore || save.refusedAfter) && VersionsReady(false) == kVersionsNotKept)
        return VersionsRefused(kVersionsNotKept);
    return WriteRefused(table, rc);
}

StoreError ServerStore::WriteRefused(const QString& table, int rc) {
    StoreError write = Reported(rc);
    if (rc != kServerDenied && rc != kServerReadOnly)
        return write;
    StoreError refused = CheckWritable(table);
    if (!refused.failed())
        return write;
    // The check's sentence names the login and what gives it write access; the server's own
    // words are those about the write.
    if (!write.databaseWords.isEmpty())
        refused.sentence += QStringLiteral("\r\n\r\nDer Server meldet: ") + write.databaseWords;
    refused.databaseWords = write.databaseWords;
    return refused;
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
                "session_user, CASE WHEN $1 = '' THEN EXISTS (SELECT 1 FROM pg_class c WHERE "
                "c.relkind IN ('r', 'p') AND pg_table_is_visible(c.oid) AND c.relnamespace <> "
                "'pg_catalog'::regnamespace AND c.relnamespace <> "
                "'information_schema'::regnamespace AND c.relname <> '_Log_' AND "
                "has_table_privilege(c.oid, 'INSERT')) ELSE "
                "has_table_privilege(to_regclass(quote_ident($1)), 'UPDATE') END, ") +
                MaintainerRoleQuery() + QStringLiteral(", quote_ident(session_user)"),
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
                           QStringLiteral(") darf ihn nur lesen.\r\n\r\n") +
                           HowToGrantWriting(result.text(0, 3), result.text(0, 4)) +
                           QStringLiteral("\r\n") + again);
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
    SaveStatements save;
    int rc = RunSaveFor(table, info, save, [&] {
        QStringList names;
        PgParams params;
        for (const CellWrite& write : writes) {
            if (write.column < 0 || write.column >= info.columns.size())
                return kServerRefused;
            names << mSession.Quote(info.columns.at(write.column));
            params.push_back(write.value.toUtf8());
        }
        save.write = {InsertSql(info.quoted, names, Placeholder) + QStringLiteral(" RETURNING ") +
                          info.keyOutput(),
                      params, false};
        save.before = {ServerVersions::CheckKept()};
        save.after = {
            ServerVersions::KeepAfter(table, info.quoted, QuotedNames(mSession, info.columns),
                                      SaveStatements::WrittenRow(info), VersionKind::New, 0)};
        return 0;
    });
    if (save.notWritten)
        return Reported(kServerRefused); // a trigger of the table took the row away
    if (rc != 0 && rc != kServerUnsure)
        return SaveRefused(QString(), save, rc);
    if (rc == kServerUnsure && save.key)
        rc = CheckLanded(info, {info.KeyParam(*save.key)}, writes, true);
    if (rc != 0)
        return WriteRefused(QString(), rc);
    return save.key.value_or(0);
}

StoreResult<long long> ServerStore::UpdateRow(const QString& table, const TableShape& /*shape*/,
                                              long long key, const std::vector<CellWrite>& writes,
                                              SaveNote& note) {
    TableInfo info;
    SaveStatements save;
    int rc = RunSaveFor(table, info, save, [&] {
        QStringList sets;
        QStringList unchanged;
        PgParams params;
        for (const CellWrite& write : writes) {
            if (write.column < 0 || write.column >= info.columns.size())
                return kServerRefused;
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
        save.write = {QStringLiteral("UPDATE ") + info.quoted + QStringLiteral(" SET ") +
                          sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + match +
                          unchanged.join(QString()) + QStringLiteral(" RETURNING ") +
                          info.keyOutput(),
                      params, false};
        const QStringList columns = QuotedNames(mSession, info.columns);
        save.before = {ServerVersions::CheckKept(),
                       ServerVersions::KeepBefore(table, info.quoted, columns, info.keyMatch(2),
                                                  info.KeyParam(key))};
        save.after = {ServerVersions::KeepAfter(
            table, info.quoted, columns, SaveStatements::WrittenRow(info),
            note.restoredFrom ? VersionKind::Restored : VersionKind::Edit, note.restoredFrom)};
        return 0;
    });
    if (save.notWritten) {
        if (const int why = WhyNotUpdated(info, info.KeyParam(key), writes); why != 0)
            return Reported(why);
        return key; // this copy's own earlier save
    }
    if (rc != 0 && rc != kServerUnsure)
        return SaveRefused(table, save, rc);
    if (rc == kServerUnsure) {
        std::vector<QByteArray> keys{info.KeyParam(key)};
        if (save.key)
            keys.push_back(info.KeyParam(*save.key));
        rc = CheckLanded(info, keys, writes, false);
    }
    if (rc != 0)
        return WriteRefused(table, rc);
    return save.key.value_or(key);
}

int ServerStore::WhyNotUpdated(const TableInfo& info, const QByteArray& key,
                               const std::vector<CellWrite>& writes) {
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
