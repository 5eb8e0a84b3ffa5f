#include "catalogdb/sqlite/FileStore.h"

#include "catalogdb/CatalogColumns.h"
#include "catalogdb/SqlText.h"
#include "catalogdb/sqlite/FileErrors.h"
#include "catalogdb/sqlite/FileTables.h"
#include "catalogdb/sqlite/FileVersions.h"
#include "catalogdb/sqlite/GermanCollation.h"
#include "catalogdb/sqlite/Statement.h"
#include "catalogdb/sqlite/WriteAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <sqlite3.h>

// The store's codes that name the file's own failures.
static_assert(qh::kStoreMisuse == SQLITE_MISUSE && qh::kStoreReadOnly == SQLITE_READONLY &&
              qh::kStoreNoSuchRow == SQLITE_RANGE && qh::kStoreCannotOpen == SQLITE_CANTOPEN);

namespace qh {

namespace {

// SQLite opens lazily and would happily treat an empty file as a new database, so look at the
// header before handing the file over.
int ProbeFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return SQLITE_CANTOPEN;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SQLITE_CANTOPEN;
    static constexpr char kMagic[] = "SQLite format 3";
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArray(kMagic, sizeof kMagic)))
        return SQLITE_NOTADB;
    return SQLITE_OK;
}

QString Placeholder(int number) {
    return QStringLiteral("?") + QString::number(number);
}

} // namespace

void FileStore::Closer::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

FileStore::FileStore() = default;
FileStore::~FileStore() = default;

int FileStore::Open(const QString& path) {
    return OpenFile(path, SQLITE_OPEN_READWRITE);
}

int FileStore::OpenReadOnly(const QString& path) {
    if (const int rc = OpenFile(path, SQLITE_OPEN_READONLY); rc != SQLITE_OK)
        return rc;
    mReadOnly = true;
    // A second guard beside the open mode: statements that would write fail as well.
    return sqlite3_exec(mDb.get(), "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
}

int FileStore::OpenFile(const QString& path, int flags) {
    if (const int rc = ProbeFile(path); rc != SQLITE_OK)
        return rc;
    sqlite3* raw = nullptr;
    const QByteArray utf8 = path.toUtf8();
    const int rc = sqlite3_open_v2(utf8.constData(), &raw, flags, nullptr);
    std::unique_ptr<sqlite3, Closer> db(raw);
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_busy_timeout(db.get(), kDefaultBusyTimeoutMs);
    sqlite3_extended_result_codes(db.get(), 0);
    if (const int collation = RegisterGermanCollation(db.get()); collation != SQLITE_OK)
        return collation;
    // Reading the schema makes SQLite look at the whole header: a truncated or damaged file
    // fails here instead of at the first table.
    const int check =
        sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (check != SQLITE_OK)
        return check;
    mDb = std::move(db);
    mPath = path;
    return SQLITE_OK;
}

int FileStore::OpenInMemory() {
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<sqlite3, Closer> db(raw);
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_extended_result_codes(db.get(), 0);
    if (const int collation = RegisterGermanCollation(db.get()); collation != SQLITE_OK)
        return collation;
    mDb = std::move(db);
    return SQLITE_OK;
}

int FileStore::Close() {
    mFinds.clear();
    mKept.clear();
    mKnownColumns = KnownColumns{};
    const int rc = sqlite3_close(mDb.get());
    if (rc != SQLITE_OK)
        return rc;
    (void)mDb.release();
    return SQLITE_OK;
}

Statement* FileStore::KeptStatement(const QString& sql) const {
    if (!mDb)
        return nullptr;
    if (const auto kept = mKept.find(sql); kept != mKept.end())
        return kept->second.get();
    auto statement = std::make_unique<Statement>(mDb.get(), sql);
    if (!statement->ok())
        return nullptr;
    return mKept.emplace(sql, std::move(statement)).first->second.get();
}

StoreError FileStore::ListRelations(std::vector<Relation>& relations) {
    Statement st(mDb.get(), QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN "
                                           "('table','view')"));
    int rc = SQLITE_OK;
    while ((rc = st.Step()) == SQLITE_ROW) {
        const QString name = st.ColumnText(1);
        QString type = QStringLiteral("VIEW");
        if (st.ColumnText(0) == QLatin1String("table"))
            type = name.startsWith(QLatin1String("sqlite_")) ? QStringLiteral("SYSTEM TABLE")
                                                             : QStringLiteral("TABLE");
        relations.push_back({type, name});
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

StoreError FileStore::ReadRows(const QString& table, const QString& order,
                               const QByteArrayList& named, TableRows& rows) {
    const auto failed = [&](int rc) {
        return StoreError(rc, QString::fromUtf8(sqlite3_errmsg(mDb.get())));
    };
    TableQuery query;
    // A category is a table, which spares the look into the schema the query would take.
    if (const int rc = BuildTableQuery(*this, table, order, query,
                                       named.isEmpty() ? TableKind::Unknown : TableKind::Table);
        rc != SQLITE_OK)
        return failed(rc);
    QString sql = query.sql;
    if (!named.isEmpty()) {
        // Without an order the query ends after its FROM. The cast compares what reading gives
        // for any type of value, and keeps an index out, so the rows come in the table's order.
        if (query.columns.size() <= kNameColumn)
            return SQLITE_RANGE;
        const QString& column = query.columns.at(kNameColumn);
        if (std::count_if(query.columns.begin(), query.columns.end(), [&](const QString& other) {
                return other.compare(column, Qt::CaseInsensitive) == 0;
            }) != 1)
            return SQLITE_RANGE; // a view's two columns of one name
        QStringList marks;
        for (int i = 1; i <= named.size(); ++i)
            marks << Placeholder(i);
        sql += QStringLiteral(" WHERE CAST(") + QuoteIdentifier(column) +
               QStringLiteral(" AS TEXT) COLLATE BINARY IN (") + marks.join(QStringLiteral(", ")) +
               QLatin1Char(')');
    }
    Statement st(mDb.get(), sql);
    if (!st.ok())
        return failed(st.status());
    for (int i = 0; i < int(named.size()); ++i) {
        if (const int rc = st.BindUtf8(i + 1, named.at(i)); rc != SQLITE_OK)
            return failed(rc);
    }
    const int offset = query.hasRowid ? 1 : 0;
    const int width = st.ColumnCount() - offset;
    TableRows read;
    read.width = width;
    int rc = SQLITE_OK;
    while ((rc = st.Step()) == SQLITE_ROW) {
        read.keys.push_back(query.hasRowid ? st.ColumnInt64(0) : 0);
        for (int c = 0; c < width; ++c) {
            if (st.IsNull(c + offset))
                read.cells.emplace_back(std::nullopt);
            else
                read.cells.emplace_back(st.ColumnBytes(c + offset));
        }
    }
    if (rc != SQLITE_DONE)
        return failed(rc);
    for (int c = 0; c < width; ++c)
        read.shape.columns << st.ColumnName(c + offset);
    read.shape.hasKeys = query.hasRowid;
    read.shape.keyColumn = query.rowidAlias;
    rows = std::move(read);
    return SQLITE_OK;
}

StoreError FileStore::ReadSnapshot(const QString& table, const QString& order,
                                   const std::vector<int>& columns, TableKind kind,
                                   TableSnapshot& snapshot) {
    return ReadFileSnapshot(*this, table, order, columns, kind, snapshot);
}

void FileStore::ReadAhead(const QStringList& tables, const QString& /*order*/,
                          const std::vector<int>& /*columns*/) {
    if (mDb)
        LearnFileColumns(*this, tables);
}

bool FileStore::RowStillThere(const QString& table, const TableShape& shape, long long key) const {
    Statement st(mDb.get(), QStringLiteral("SELECT 1 FROM ") + QuoteIdentifier(table) +
                                QStringLiteral(" WHERE ") + shape.keyColumn +
                                QStringLiteral("=?1"));
    return st.BindInt64(1, key) == SQLITE_OK && st.Step() == SQLITE_ROW;
}

StoreError FileStore::InsertRow(const QString& table, const TableShape& shape,
                                const std::vector<CellWrite>& writes, long long& key,
                                SaveNote& note) {
    QStringList names;
    for (const CellWrite& write : writes)
        names << QuoteIdentifier(shape.columns.at(write.column));
    return Write(InsertSql(QuoteIdentifier(table), names, Placeholder), table, shape, nullptr,
                 writes, key, note);
}

StoreError FileStore::UpdateRow(const QString& table, const TableShape& shape, long long& key,
                                const std::vector<CellWrite>& writes, SaveNote& note) {
    // Written only while every changed column still holds what was read: a row another
    // program changed meanwhile is left alone. The check and the write are one statement.
    const int n = int(writes.size());
    QStringList sets;
    QStringList unchanged;
    for (int i = 0; i < n; ++i) {
        const QString name = QuoteIdentifier(shape.columns.at(writes[size_t(i)].column));
        sets << name + QLatin1Char('=') + Placeholder(i + 1);
        unchanged << QStringLiteral(" AND CAST(") + name + QStringLiteral(" AS TEXT) IS ") +
                         Placeholder(n + 2 + i);
    }
    const QString sql = QStringLiteral("UPDATE ") + QuoteIdentifier(table) +
                        QStringLiteral(" SET ") + sets.join(QLatin1Char(',')) +
                        QStringLiteral(" WHERE ") + shape.keyColumn + QLatin1Char('=') +
                        Placeholder(n + 1) + unchanged.join(QString());
    long long unused = 0;
    return Write(sql, table, shape, &key, writes, unused, note);
}

StoreError FileStore::Write(const QString& sql, const QString& table, const TableShape& shape,
                            const long long* key, const std::vector<CellWrite>& writes,
                            long long& added, SaveNote& note) {
    // A catalog being built in memory keeps no versions; a file keeps them beside it.
    if (mPath.isEmpty())
        return WriteRow(sql, table, shape, key, writes, added, nullptr);
    return KeepingVersions(mDb.get(), mPath, note, [&](SaveVersions& versions) {
        return WriteRow(sql, table, shape, key, writes, added, &versions);
    });
}

// Every write is one transaction: an error on the way leaves the row as it was. `key` names the
// row an UPDATE changes; an INSERT has none and gives the new row's id in `added`. The row's
// versions go into the same transaction.
StoreError FileStore::WriteRow(const QString& sql, const QString& table, const TableShape& shape,
                               const long long* key, const std::vector<CellWrite>& writes,
                               long long& added, SaveVersions* versions) {
    sqlite3* db = mDb.get();
    // The database's own words, taken before the rollback puts others in their place.
    const auto failed = [&](int rc) {
        return StoreError(rc, QString::fromUtf8(sqlite3_errmsg(db)));
    };
    Transaction transaction(*this);
    if (!transaction.ok())
        return failed(transaction.status());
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
        return RowStillThere(table, shape, *key) ? kRowChanged : kRowGone;
    if (!key)
        added = sqlite3_last_insert_rowid(db);
    if (versions) {
        if (StoreError kept = versions->KeepAfter(table, shape, key ? *key : added, !key);
            kept.failed())
            return kept;
    }
    if (const int committed = transaction.Commit(); committed != SQLITE_OK)
        return failed(committed);
    return SQLITE_OK;
}

StoreError FileStore::ReadVersions(const QString& table, const QString& name,
                                   VersionHistory& history) {
    if (!mDb)
        return SQLITE_MISUSE;
    if (mPath.isEmpty()) {
        history = VersionHistory{VersionHistory::State::NotKept,
                                 QStringLiteral("Ein Katalog im Arbeitsspeicher führt keine "
                                                "Versionen."),
                                 {}};
        return {};
    }
    return ReadFileVersions(mDb.get(), mPath, table, name, mReadOnly, history);
}

StoreError FileStore::CheckWritable(const QString& /*table*/) {
    if (!mDb)
        return SQLITE_MISUSE;
    if (mPath.isEmpty())
        return SQLITE_OK; // a catalog being built in memory
    StoreError refused;
    int rc =
        CheckFileWritable(mPath, sqlite3_db_readonly(mDb.get(), "main") == 1, &refused.sentence);
    // Every save keeps its versions beside the catalog: without them it is not made.
    if (rc != SQLITE_READONLY) {
        if (const int versions = CheckVersionsWritable(mPath, &refused.sentence);
            versions != SQLITE_OK)
            rc = versions;
    }
    if (rc != kReopenForWriting) {
        refused.code = rc;
        return rc == SQLITE_OK ? StoreError() : refused;
    }
    // Opened read-only at the start, writable now: a new handle, the same store, so recordsets
    // keep pointing at it.
    std::unique_ptr<sqlite3, Closer> old = std::move(mDb);
    const int reopened = OpenFile(mPath, SQLITE_OPEN_READWRITE);
    if (reopened == SQLITE_OK && sqlite3_db_readonly(mDb.get(), "main") != 1)
        return SQLITE_OK;
    mDb = std::move(old);
    refused.code = SQLITE_READONLY;
    refused.sentence = QStringLiteral("Der Katalog kann nicht geändert werden: die Datei ") +
                       mPath + QStringLiteral(" ließ sich nicht zum Schreiben öffnen.\r\n") +
                       StoreError(reopened == SQLITE_OK ? SQLITE_READONLY : reopened).words();
    return refused;
}

QStringList FileStore::Describe(const QString& filePath) const {
    return {QStringLiteral("Katalog: ") + QDir::toNativeSeparators(filePath)};
}

QString FileStore::ShownName() const {
    return QDir::toNativeSeparators(mPath);
}

StoreError FileStore::ReadChangeMark(QString& mark) {
    // SQLite's data version changes with every commit of another connection to the file.
    Statement* st = KeptStatement(QStringLiteral("PRAGMA data_version"));
    if (!st)
        return mDb ? SQLITE_ERROR : SQLITE_MISUSE;
    st->Reset();
    const int step = st->Step();
    const long long version = step == SQLITE_ROW ? st->ColumnInt64(0) : 0;
    st->Reset();
    if (step != SQLITE_ROW)
        return step == SQLITE_DONE ? SQLITE_ERROR : step;
    mark = QString::number(version);
    return {};
}

StoreError FileStore::FindRowByName(const QString& table, int nameColumn, const QString& name,
                                    const std::vector<int>& columns, std::vector<QString>& texts,
                                    bool& found) {
    texts.assign(columns.size(), QString());
    found = false;
    auto it = mFinds.find(table);
    if (it == mFinds.end()) {
        // The first row of the table's own order whose name is exactly this one: the name
        // compared as text, letter for letter, whatever collation its column declares.
        TableQuery query;
        if (const int rc = BuildTableQuery(*this, table, QString(), query, TableKind::Table);
            rc != SQLITE_OK)
            return IsFileFailure(rc) ? rc : SQLITE_OK;
        if (query.columns.size() <= nameColumn)
            return {};
        query.statement.reset();
        const QString from = QStringLiteral(" FROM ") + QuoteIdentifier(table);
        const QString rowid = query.hasRowid ? query.rowidAlias : QStringLiteral("NULL");
        RowFinds finds;
        finds.scan = std::make_unique<Statement>(
            mDb.get(), QStringLiteral("SELECT ") + rowid + QStringLiteral(", *") + from +
                           QStringLiteral(" WHERE CAST(") +
                           QuoteIdentifier(query.columns.at(nameColumn)) +
                           QStringLiteral(" AS TEXT) = ?1 COLLATE BINARY") +
                           (query.hasRowid ? QStringLiteral(" ORDER BY ") + rowid : QString()) +
                           QStringLiteral(" LIMIT 1"));
        if (!finds.scan->ok())
            return IsFileFailure(finds.scan->status()) ? finds.scan->status() : SQLITE_OK;
        if (query.hasRowid)
            finds.byRowid = std::make_unique<Statement>(
                mDb.get(), QStringLiteral("SELECT ") + rowid + QStringLiteral(", *") + from +
                               QStringLiteral(" WHERE ") + rowid + QStringLiteral(" = ?1"));
        it = mFinds.emplace(table, std::move(finds)).first;
    }
    RowFinds& finds = it->second;
    // Row ids stay as they are while the catalog does not change, and a reader whose catalog
    // changed forgets them; the row's name is checked all the same.
    const auto readRow = [&](Statement& st) {
        const int rc = st.Step();
        if (rc == SQLITE_ROW && st.ColumnText(1 + nameColumn) == name) {
            found = true;
            if (!st.IsNull(0))
                finds.rowids[name] = st.ColumnInt64(0);
            for (size_t k = 0; k < columns.size(); ++k) {
                const int column = 1 + columns[k];
                if (column < st.ColumnCount() && !st.IsNull(column))
                    texts[k] = st.ColumnText(column);
            }
        }
        st.Reset();
        return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
    };
    if (finds.byRowid) {
        if (const auto known = finds.rowids.find(name); known != finds.rowids.end()) {
            finds.byRowid->Reset();
            finds.byRowid->BindInt64(1, known->second);
            if (const int rc = readRow(*finds.byRowid); rc != SQLITE_OK) {
                mFinds.erase(it);
                return rc;
            }
            if (found)
                return {};
        }
    }
    finds.scan->Reset();
    finds.scan->BindText(1, name);
    if (const int rc = readRow(*finds.scan); rc != SQLITE_OK) {
        mFinds.erase(it);
        return rc;
    }
    return {};
}

void FileStore::ForgetFoundRows() {
    mFinds.clear();
}

int FileStore::BeginTransaction() {
    int rc = mDb ? InjectedSqliteFault() : SQLITE_MISUSE;
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(mDb.get(), "BEGIN", nullptr, nullptr, nullptr);
    return rc;
}

int FileStore::CommitTransaction() {
    int rc = InjectedSqliteFault();
    if (rc == SQLITE_OK)
        rc = WithFileSizeLimitAsFull(mDb.get(),
                                     sqlite3_exec(mDb.get(), "COMMIT", nullptr, nullptr, nullptr));
    return rc;
}

void FileStore::RollbackTransaction() {
    sqlite3_exec(mDb.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

bool FileStore::InTransaction() const {
    // A failed COMMIT may leave the transaction open; sqlite3_get_autocommit tells.
    return mDb && sqlite3_get_autocommit(mDb.get()) == 0;
}

} // namespace qh
