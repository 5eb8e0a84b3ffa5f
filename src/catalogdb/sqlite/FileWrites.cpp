#include "catalogdb/sqlite/FileStore.h"

#include "catalogdb/SqlText.h"
#include "catalogdb/sqlite/FileErrors.h"
#include "catalogdb/sqlite/FileTables.h"
#include "catalogdb/sqlite/FileVersions.h"
#include "catalogdb/sqlite/Statement.h"
#include "catalogdb/sqlite/WriteAccess.h"

#include <sqlite3.h>

namespace qh {

bool FileStore::RowStillThere(const QString& table, const TableShape& shape, long long key) const {
    Statement st(mDb.get(), QStringLiteral("SELECT 1 FROM ") + QuoteIdentifier(table) +
                                QStringLiteral(" WHERE ") + shape.keyColumn +
                                QStringLiteral("=?1"));
    return st.BindInt64(1, key) == SQLITE_OK && st.Step() == SQLITE_ROW;
}

StoreResult<long long> FileStore::InsertRow(const QString& table, const TableShape& shape,
                                            const std::vector<CellWrite>& writes, SaveNote& note) {
    QStringList names;
    for (const CellWrite& write : writes)
        names << QuoteIdentifier(shape.columns.at(write.column));
    return Write(InsertSql(QuoteIdentifier(table), names, FilePlaceholder), table, shape, nullptr,
                 writes, note);
}

StoreResult<long long> FileStore::UpdateRow(const QString& table, const TableShape& shape,
                                            long long key, const std::vector<CellWrite>& writes,
                                            SaveNote& note) {
    // Written only while every changed column still holds what was read: a row another
    // program changed meanwhile is left alone. The check and the write are one statement.
    const int n = int(writes.size());
    QStringList sets;
    QStringList unchanged;
    for (int i = 0; i < n; ++i) {
        const QString name = QuoteIdentifier(shape.columns.at(writes[size_t(i)].column));
        sets << name + QLatin1Char('=') + FilePlaceholder(i + 1);
        unchanged << QStringLiteral(" AND CAST(") + name + QStringLiteral(" AS TEXT) IS ") +
                         FilePlaceholder(n + 2 + i);
    }
    const QString sql = QStringLiteral("UPDATE ") + QuoteIdentifier(table) +
                        QStringLiteral(" SET ") + sets.join(QLatin1Char(',')) +
                        QStringLiteral(" WHERE ") + shape.keyColumn + QLatin1Char('=') +
                        FilePlaceholder(n + 1) + unchanged.join(QString());
    return Write(sql, table, shape, &key, writes, note);
}

StoreResult<long long> FileStore::Write(const QString& sql, const QString& table,
                                        const TableShape& shape, const long long* key,
                                        const std::vector<CellWrite>& writes, SaveNote& note) {
    if (StoreError stale = StaleFile(); stale.failed())
        return stale;
    if (mPath.isEmpty())
        return WriteRow(sql, table, shape, key, writes, nullptr);
    long long written = 0;
    StoreError error = KeepingVersions(mDb.get(), mPath, note, [&](SaveVersions& versions) {
        const StoreResult<long long> row = WriteRow(sql, table, shape, key, writes, &versions);
        written = *row;
        return row.error();
    });
    // A file that went from the catalog's path while this action ran refuses the write (the
    // catalog's or its versions') as one that is read-only: that is said as what it is.
    if ((error.code & 0xff) == SQLITE_READONLY) {
        if (const PathState now = LookAtPath(); now != PathState::Same) {
            mPathState = now;
            return StaleFile();
        }
    }
    if (error.failed())
        return error;
    return written;
}

// Every write is one transaction: an error on the way leaves the row as it was. `key` names the
// row an UPDATE changes; an INSERT has none and gives the new row's id. The row's versions go
// into the same transaction.
StoreResult<long long> FileStore::WriteRow(const QString& sql, const QString& table,
                                           const TableShape& shape, const long long* key,
                                           const std::vector<CellWrite>& writes,
                                           SaveVersions* versions) {
    sqlite3* db = mDb.get();
    // The database's own words, taken before the rollback puts others in their place.
    const auto failed = [&](int rc) {
        return FileError(rc, QString::fromUtf8(sqlite3_errmsg(db)));
    };
    Transaction transaction(*this);
    if (!transaction.ok())
        return transaction.status();
    if (versions) {
        StoreError kept = versions->Prepare();
        if (!kept.failed() && key)
            kept = versions->KeepBefore(table, shape, *key);
        if (kept.failed())
            return kept;
    }
    Statement st(db, sql);
    if (!st.ok())
        return failed(st.status());
    int index = 1;
    int rc = SQLITE_OK;
    for (const CellWrite& write : writes)
        rc = rc != SQLITE_OK ? rc : st.BindText(index++, write.value);
    if (key) {
        rc = rc != SQLITE_OK ? rc : st.BindInt64(index++, *key);
        for (const CellWrite& write : writes) {
            rc = rc != SQLITE_OK ? rc
                 : write.before  ? st.BindUtf8(index++, *write.before)
                                 : st.BindNull(index++);
        }
    }
    if (rc != SQLITE_OK)
        return failed(rc);
    rc = st.Step();
    if (rc != SQLITE_DONE)
        return failed(rc);
    if (key && sqlite3_changes(db) == 0)
        return StoreError(RowStillThere(table, shape, *key) ? kRowChanged : kRowGone);
    const long long written = key ? *key : sqlite3_last_insert_rowid(db);
    if (versions) {
        if (StoreError kept = versions->KeepAfter(table, shape, written, !key); kept.failed())
            return kept;
    }
    if (StoreError committed = transaction.Commit(); committed.failed())
        return committed;
    return written;
}

StoreError FileStore::CheckWritable(const QString& /*table*/) {
    if (!mDb)
        return FileError(SQLITE_MISUSE);
    if (StoreError stale = StaleFile(); stale.failed())
        return stale;
    if (mPath.isEmpty())
        return {}; // a catalog being built in memory
    QString why;
    int rc = CheckFileWritable(mPath, sqlite3_db_readonly(mDb.get(), "main") == 1, &why);
    // Every save keeps its versions beside the catalog: without them it is not made.
    if (rc != SQLITE_READONLY) {
        if (const int versions = CheckVersionsWritable(mPath, &why); versions != SQLITE_OK)
            rc = versions;
    }
    if (rc == SQLITE_OK)
        return {};
    if (rc != kReopenForWriting) {
        StoreError refused = FileError(rc);
        if (!why.isEmpty())
            refused.sentence = why;
        return refused;
    }
    // Opened read-only at the start, writable now: a new handle, the same store, so recordsets
    // keep pointing at it.
    std::unique_ptr<sqlite3, Closer> old = std::move(mDb);
    const int reopened = OpenFile(mPath, Access::ReadWrite);
    if (reopened == SQLITE_OK && sqlite3_db_readonly(mDb.get(), "main") != 1)
        return {};
    mDb = std::move(old);
    StoreError refused = FileError(SQLITE_READONLY);
    refused.sentence = QStringLiteral("Der Katalog kann nicht geändert werden: die Datei ") +
                       mPath + QStringLiteral(" ließ sich nicht zum Schreiben öffnen.\r\n") +
                       FileError(reopened == SQLITE_OK ? SQLITE_READONLY : reopened).words();
    return refused;
}

} // namespace qh
