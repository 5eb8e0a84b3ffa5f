#include "catalogdb/sqlite/FileTables.h"

#include "catalogdb/CatalogColumns.h"
#include "catalogdb/SqlText.h"
#include "catalogdb/TableSnapshot.h"
#include "catalogdb/sqlite/FileErrors.h"
#include "catalogdb/sqlite/FileStore.h"
#include "catalogdb/sqlite/GermanCollation.h"
#include "catalogdb/sqlite/Statement.h"

#include <QSet>
#include <algorithm>
#include <map>
#include <sqlite3.h>

namespace qh {

namespace {

// The table's column names; the result code tells a missing table (no names) from a busy or
// damaged file.
int TableColumns(sqlite3* db, const QString& table, QStringList& names) {
    Statement st(db, QStringLiteral("SELECT name FROM pragma_table_info(?1)"));
    st.BindText(1, table);
    int rc = SQLITE_OK;
    while ((rc = st.Step()) == SQLITE_ROW)
        names << st.ColumnText(0);
    if (rc != SQLITE_DONE)
        return rc;
    return names.isEmpty() ? SQLITE_ERROR : SQLITE_OK;
}

// The column names as the schema this connection has read says, without looking at the file: a
// statement prepared but never run takes no lock.
int KnownTableColumns(sqlite3* db, const QString& table, QStringList& names) {
    Statement st(db, QStringLiteral("SELECT * FROM ") + QuoteIdentifier(table));
    if (!st.ok())
        return st.status();
    for (int c = 0; c < st.ColumnCount(); ++c)
        names << st.ColumnName(c);
    return names.isEmpty() ? SQLITE_ERROR : SQLITE_OK;
}

// The snapshot's query names its columns with the table's alias: a name that is no column (the
// table changed since its columns were looked up) is then an error, never read as a text.
const QString kTableAlias = QStringLiteral("t");

QString Qualified(const QString& column, bool quote = true) {
    return kTableAlias + QLatin1Char('.') + (quote ? QuoteIdentifier(column) : column);
}

QString QualifiedOrderBy(const QString& column, const QString& rowidAlias) {
    if (column.isEmpty())
        return QString();
    return QStringLiteral(" ORDER BY ") + Qualified(column) + QStringLiteral(" COLLATE ") +
           QLatin1String(kGermanCollation) +
           (rowidAlias.isEmpty() ? QString() : QStringLiteral(", ") + Qualified(rowidAlias, false));
}

// The version of the file's schema, which every change of a table's columns raises.
int SchemaVersion(const FileStore& file, long long& version) {
    Statement* st = file.KeptStatement(QStringLiteral("PRAGMA schema_version"));
    if (!st)
        return SQLITE_ERROR;
    const int rc = st->Step();
    if (rc == SQLITE_ROW)
        version = st->ColumnInt64(0);
    st->Reset();
    return rc == SQLITE_ROW ? SQLITE_OK : rc;
}

// Failures that reading the current schema would not mend: those of the store, and an
// interrupted statement.
bool IsLockOrFileFailure(int rc) {
    return IsFileFailure(rc) || (rc & 0xff) == SQLITE_INTERRUPT;
}

// The same from the file's current schema, through the connection's kept statement, which
// serves every table.
int KeptTableColumns(const FileStore& file, const QString& table, QStringList& names) {
    Statement* st = file.KeptStatement(QStringLiteral("SELECT name FROM pragma_table_info(?1)"));
    if (!st)
        return TableColumns(file.handle(), table, names);
    st->BindText(1, table);
    int rc = SQLITE_OK;
    while ((rc = st->Step()) == SQLITE_ROW)
        names << st->ColumnText(0);
    st->Reset();
    if (rc != SQLITE_DONE)
        return rc;
    return names.isEmpty() ? SQLITE_ERROR : SQLITE_OK;
}

bool IsOrdinaryTable(sqlite3* db, const QString& table) {
    Statement st(db,
                 QStringLiteral("SELECT type FROM sqlite_master WHERE name = ?1 COLLATE NOCASE"));
    st.BindText(1, table);
    return st.Step() == SQLITE_ROW && st.ColumnText(0) == QLatin1String("table");
}

// rowid, oid and _rowid_ all name the row id unless a real column takes the name.
QString RowidAlias(const QStringList& columns) {
    for (const char* alias : {"rowid", "oid", "_rowid_"}) {
        if (!columns.contains(QLatin1String(alias), Qt::CaseInsensitive))
            return QLatin1String(alias);
    }
    return QString();
}

// The order text's column, by the rule every engine shares.
int OrderColumn(const QStringList& columns, const QString& order, QString& column) {
    const int position = OrderColumnPosition(columns, order);
    if (position == kColumnOutOfRange)
        return SQLITE_RANGE;
    if (position == kNoSuchColumn)
        return SQLITE_ERROR;
    column = columns.at(position);
    return SQLITE_OK;
}

// " ORDER BY" the column in the catalog's German order, equal names by row id where there is
// one; nothing without a column.
QString OrderBy(const QString& column, const QString& rowidAlias) {
    if (column.isEmpty())
        return QString();
    return QStringLiteral(" ORDER BY ") + QuoteIdentifier(column) + QStringLiteral(" COLLATE ") +
           QLatin1String(kGermanCollation) +
           (rowidAlias.isEmpty() ? QString() : QStringLiteral(", ") + rowidAlias);
}

const QString kUsualRowid = QStringLiteral("rowid");

// Whether a statement of the usual query reads what it was built for: after the row id, the
// table's columns, none of them called rowid, and among them the order column spelt exactly as
// the order text (an order text that names no column reads as a text to SQLite).
bool FitsUsualQuery(const Statement& st, const QString& order, QStringList* tableColumns) {
    QStringList columns;
    for (int c = 1; c < st.ColumnCount(); ++c)
        columns << st.ColumnName(c);
    if (columns.isEmpty() || RowidAlias(columns) != kUsualRowid)
        return false;
    QString column;
    if (!order.isEmpty() && (OrderColumn(columns, order, column) != SQLITE_OK || column != order))
        return false;
    if (tableColumns)
        *tableColumns = columns;
    return true;
}

// The usual query in one statement instead of several: an ordinary table read with its row id
// as "rowid", ordered by a column the order text names as it is spelt. Whether that holds is
// seen on the prepared statement; when it does not (the order text is a number or names no
// column, a column takes the name rowid, the table has no row id), nothing is kept.
bool PrepareUsualQuery(sqlite3* db, const QString& table, const QString& order, TableQuery& query) {
    bool isNumber = false;
    order.toInt(&isNumber);
    if (isNumber)
        return false;
    const QString sql = QStringLiteral("SELECT ") + kUsualRowid + QStringLiteral(", * FROM ") +
                        QuoteIdentifier(table) + OrderBy(order, kUsualRowid);
    auto statement = std::make_unique<Statement>(db, sql);
    if (!statement->ok() || !FitsUsualQuery(*statement, order, &query.columns))
        return false;
    query.sql = sql;
    query.hasRowid = true;
    query.rowidAlias = kUsualRowid;
    query.statement = std::move(statement);
    return true;
}

} // namespace

int BuildTableQuery(const FileStore& file, const QString& table, const QString& order,
                    TableQuery& query, TableKind kind) {
    sqlite3* db = file.handle();
    if (!db)
        return SQLITE_MISUSE;
    query = TableQuery{};
    if (kind == TableKind::Table && PrepareUsualQuery(db, table, order, query))
        return SQLITE_OK;
    query = TableQuery{};
    if (const int rc = TableColumns(db, table, query.columns); rc != SQLITE_OK)
        return rc;

    QString column;
    if (!order.isEmpty()) {
        if (const int rc = OrderColumn(query.columns, order, column); rc != SQLITE_OK)
            return rc;
    }
    const QString from = QStringLiteral(" FROM ") + QuoteIdentifier(table);
    if (kind == TableKind::Unknown)
        kind = IsOrdinaryTable(db, table) ? TableKind::Table : TableKind::View;
    const QString alias = kind == TableKind::Table ? RowidAlias(query.columns) : QString();
    if (!alias.isEmpty()) {
        const QString sql = QStringLiteral("SELECT ") + alias + QStringLiteral(", *") + from +
                            OrderBy(column, alias);
        // Views and WITHOUT ROWID tables have no row id; they are read without one.
        if (Statement(db, sql).ok()) {
            query.sql = sql;
            query.hasRowid = true;
            query.rowidAlias = alias;
            return SQLITE_OK;
        }
    }
    query.sql = QStringLiteral("SELECT *") + from + OrderBy(column, QString());
    return SQLITE_OK; // the caller prepares it and reports what fails
}

namespace {

// What defines a table's columns in its CREATE TABLE text: everything from the first
// parenthesis on, which holds the column list whole (a name with a parenthesis in it only adds
// to it) and which every ALTER TABLE rewrites. Tables whose texts agree there have the same
// columns. Empty for texts of another kind (a virtual table's module decides its columns).
QStringView ColumnsPart(const QString& sql) {
    if (!sql.startsWith(QLatin1String("CREATE TABLE"), Qt::CaseInsensitive))
        return {};
    const qsizetype open = sql.indexOf(QLatin1Char('('));
    return open < 0 ? QStringView() : QStringView(sql).mid(open);
}

} // namespace

// The column names of the tables, with the version of the schema they belong to: the tables'
// CREATE texts are read in one pass, and each shape's names are taken from one table of it. A
// pass over ten thousand categories of one shape then prepares one statement per table instead
// of two. On any failure nothing more is kept, and each read looks its names up itself.
void LearnFileColumns(const FileStore& file, const QStringList& tables) {
    FileStore::KnownColumns& known = file.knownColumns();
    QSet<QString> unknown;
    for (const QString& table : tables) {
        if (!known.Find(table))
            unknown.insert(table);
    }
    if (unknown.size() < 2)
        return; // one table costs the same either way
    sqlite3* db = file.handle();
    Statement st(db, QStringLiteral("SELECT (SELECT schema_version FROM pragma_schema_version), "
                                    "name, sql FROM sqlite_master WHERE type = 'table'"));
    long long version = -1;
    std::map<QString, QStringList> shapes; // tables by the text that defines their columns
    int rc = SQLITE_OK;
    while ((rc = st.Step()) == SQLITE_ROW) {
        version = st.ColumnInt64(0);
        const QString name = st.ColumnText(1);
        if (!unknown.contains(name))
            continue;
        // The view points into sql, which must outlive it.
        const QString sql = st.ColumnText(2);
        if (const QStringView part = ColumnsPart(sql); !part.isEmpty())
            shapes[part.toString()] << name;
    }
    if (rc != SQLITE_DONE || version < 0)
        return;
    if (known.schemaVersion != version) {
        known.Clear();
        known.schemaVersion = version;
    }
    for (const auto& [part, ofShape] : shapes) {
        QStringList names;
        if (ofShape.size() < 2 || KnownTableColumns(db, ofShape.first(), names) != SQLITE_OK)
            continue;
        for (const QString& table : ofShape)
            known.Add(table, names);
    }
}

namespace {

int ReadFileWith(const FileStore& file, const QString& table, const QString& order,
                 const std::vector<int>& columns, TableKind kind, bool currentSchema,
                 TableSnapshot& snapshot, bool sortInSql = false);

} // namespace

int ReadFileSnapshot(const FileStore& file, const QString& table, const QString& order,
                     const std::vector<int>& columns, TableKind kind, TableSnapshot& snapshot) {
    // The column names come from the schema this connection knows, which costs no look at the
    // file; only when they do not fit (another program changed the table since) are they read
    // from the file's current schema.
    const int rc = ReadFileWith(file, table, order, columns, kind, false, snapshot);
    if (rc == SQLITE_OK || IsLockOrFileFailure(rc))
        return rc;
    snapshot.Clear();
    return ReadFileWith(file, table, order, columns, kind, true, snapshot);
}

namespace {

// A catalog of many tables would otherwise prepare a statement per table just to learn its
// columns: they are kept while the schema's version stays. The version is looked at once per
// snapshot (one pass over the tables), and a table whose statement SQLite had to prepare anew
// because the schema changed meanwhile is read again with its columns looked up afresh.
int CheckKnownColumns(const FileStore& file, bool currentSchema, TableSnapshot& snapshot) {
    FileStore::KnownColumns& known = file.knownColumns();
    if (!snapshot.layoutChecked() || currentSchema) {
        long long version = 0;
        if (const int rc = SchemaVersion(file, version); rc != SQLITE_OK)
            return rc;
        snapshot.SetLayoutChecked();
        if (known.schemaVersion != version || currentSchema) {
            known.schemaVersion = version;
            known.Clear();
        }
    }
    return SQLITE_OK;
}

// The table's column names, kept from an earlier read or looked up and kept from now on.
int ColumnNamesOf(const FileStore& file, const QString& table, bool currentSchema,
                  QStringList& names) {
    FileStore::KnownColumns& known = file.knownColumns();
    if (const QStringList* kept = known.Find(table)) {
        names = *kept;
        return SQLITE_OK;
    }
    if (const int rc = currentSchema ? KeptTableColumns(file, table, names)
                                     : KnownTableColumns(file.handle(), table, names);
        rc != SQLITE_OK)
        return rc;
    known.Add(table, names);
    return SQLITE_OK;
}

// Only the columns asked for are selected: the texts of the others are never copied out of
// the file, and an order sorts the names alone instead of whole rows.
QString SelectOnly(const QString& table, const QStringList& names,
                   const std::vector<int>& columns) {
    QStringList select;
    for (const int column : columns)
        select << (column >= 0 && column < names.size() ? Qualified(names.at(column))
                                                        : QStringLiteral("NULL"));
    if (select.isEmpty())
        select << QStringLiteral("NULL");
    return QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) +
           QStringLiteral(" FROM ") + QuoteIdentifier(table) + QStringLiteral(" AS ") + kTableAlias;
}

// Which of the columns read is the order column, or -1.
int ReadIndexOf(const QString& orderColumn, const QStringList& names,
                const std::vector<int>& columns) {
    for (size_t k = 0; k < columns.size(); ++k) {
        if (columns[k] >= 0 && columns[k] < names.size() && names.at(columns[k]) == orderColumn)
            return int(k);
    }
    return -1;
}

// The statement of the read; sortHere becomes -1 when the rows cannot come by row id.
std::unique_ptr<Statement> PrepareRead(sqlite3* db, const QString& from, const QString& orderColumn,
                                       const QString& alias, int& sortHere) {
    std::unique_ptr<Statement> statement;
    if (!alias.isEmpty()) {
        // Rows come by row id, which costs no sort in a table that has one; equal names of an
        // order keep that order too. Views and WITHOUT ROWID tables have no row id.
        const QString sql = from + (orderColumn.isEmpty() || sortHere >= 0
                                        ? QStringLiteral(" ORDER BY ") + Qualified(alias, false)
                                        : QualifiedOrderBy(orderColumn, alias));
        statement = std::make_unique<Statement>(db, sql);
        if (!statement->ok()) {
            statement.reset();
            sortHere = -1;
        }
    }
    if (!statement)
        statement =
            std::make_unique<Statement>(db, from + QualifiedOrderBy(orderColumn, QString()));
    return statement;
}

// Copies the rows into the snapshot. For the sort column it notes which keys are null, and
// whether all of them are plain text that can be sorted here.
int CopyRows(Statement& st, int width, int sortHere, bool currentSchema, TableSnapshot& snapshot,
             std::vector<char>& nullKeys, bool& plainKeys) {
    int rc = st.Step();
    if (!currentSchema && st.Reprepared())
        return SQLITE_SCHEMA; // read again with the columns as they are now
    for (; rc == SQLITE_ROW; rc = st.Step()) {
        for (int k = 0; k < width; ++k) {
            const bool null = st.IsNull(k);
            const bool text = st.IsText(k); // asked before the bytes, which convert numbers
            bool clean = true;
            if (null) {
                snapshot.Append(nullptr, 0);
            } else {
                const QByteArrayView bytes = st.ColumnView(k);
                clean = snapshot.Append(bytes.data(), bytes.size());
            }
            if (k == sortHere) {
                nullKeys.push_back(char(null));
                plainKeys = plainKeys && clean && (null || text);
            }
        }
    }
    return rc;
}

int ReadFileWith(const FileStore& file, const QString& table, const QString& order,
                 const std::vector<int>& columns, TableKind kind, bool currentSchema,
                 TableSnapshot& snapshot, bool sortInSql) {
    sqlite3* db = file.handle();
    if (!db)
        return SQLITE_MISUSE;
    if (const int rc = CheckKnownColumns(file, currentSchema, snapshot); rc != SQLITE_OK)
        return rc;
    QStringList names;
    if (const int rc = ColumnNamesOf(file, table, currentSchema, names); rc != SQLITE_OK)
        return rc;
    QString orderColumn;
    if (!order.isEmpty()) {
        if (const int rc = OrderColumn(names, order, orderColumn); rc != SQLITE_OK)
            return rc;
    }
    if (kind == TableKind::Unknown)
        kind = IsOrdinaryTable(db, table) ? TableKind::Table : TableKind::View;
    const QString from = SelectOnly(table, names, columns);
    const QString alias = kind == TableKind::Table ? RowidAlias(names) : QString();
    // An order by a column read is sorted here, after the read: SQLite would sort in a file of
    // its own once the names of a large table outgrow its cache. The rows come by row id, so
    // equal names keep that order, as the ORDER BY's second key has them. Names that are not
    // all text, or not all valid UTF-8, sort as SQLite sorts them only in SQLite.
    int sortHere = -1;
    if (!orderColumn.isEmpty() && !alias.isEmpty() && !sortInSql)
        sortHere = ReadIndexOf(orderColumn, names, columns);
    const std::unique_ptr<Statement> statement =
        PrepareRead(db, from, orderColumn, alias, sortHere);
    if (!statement->ok())
        return statement->status();
    std::vector<char> nullKeys; // of the sort column, by row
    bool plainKeys = true;
    if (const int rc = CopyRows(*statement, int(columns.size()), sortHere, currentSchema, snapshot,
                                nullKeys, plainKeys);
        rc != SQLITE_DONE)
        return rc;
    if (sortHere < 0)
        return SQLITE_OK;
    if (!plainKeys) {
        snapshot.Clear();
        return ReadFileWith(file, table, order, columns, kind, currentSchema, snapshot, true);
    }
    snapshot.SortRowsBy(sortHere, nullKeys);
    return SQLITE_OK;
}

} // namespace

QString FilePlaceholder(int number) {
    return QStringLiteral("?") + QString::number(number);
}

StoreResult<std::vector<Relation>> FileStore::ListRelations() {
    if (StoreError stale = StaleFile(); stale.failed())
        return stale;
    Statement st(mDb.get(), QStringLiteral("SELECT type, name FROM sqlite_master WHERE type IN "
                                           "('table','view')"));
    std::vector<Relation> relations;
    int rc = SQLITE_OK;
    while ((rc = st.Step()) == SQLITE_ROW) {
        const QString name = st.ColumnText(1);
        QString type = QStringLiteral("VIEW");
        if (st.ColumnText(0) == QLatin1String("table"))
            type = name.startsWith(QLatin1String("sqlite_")) ? QStringLiteral("SYSTEM TABLE")
                                                             : QStringLiteral("TABLE");
        relations.push_back({type, name});
    }
    if (rc != SQLITE_DONE)
        return FileError(rc);
    return relations;
}

StoreResult<TableRows> FileStore::ReadRows(const QString& table, const QString& order,
                                           const QByteArrayList& named) {
    if (StoreError stale = StaleFile(); stale.failed())
        return stale;
    const auto failed = [&](int rc) {
        return FileError(rc, QString::fromUtf8(sqlite3_errmsg(mDb.get())));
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
            return FileError(SQLITE_RANGE);
        const QString& column = query.columns.at(kNameColumn);
        if (std::count_if(query.columns.begin(), query.columns.end(), [&](const QString& other) {
                return other.compare(column, Qt::CaseInsensitive) == 0;
            }) != 1)
            return FileError(SQLITE_RANGE); // a view's two columns of one name
        QStringList marks;
        for (int i = 1; i <= named.size(); ++i)
            marks << FilePlaceholder(i);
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
    return read;
}

StoreError FileStore::ReadSnapshot(const QString& table, const QString& order,
                                   const std::vector<int>& columns, TableKind kind,
                                   TableSnapshot& snapshot) {
    if (StoreError stale = StaleFile(); stale.failed())
        return stale;
    return FileError(ReadFileSnapshot(*this, table, order, columns, kind, snapshot));
}

void FileStore::ReadAhead(const QStringList& tables, const QString& /*order*/,
                          const std::vector<int>& /*columns*/) {
    if (mDb && !StaleFile().failed())
        LearnFileColumns(*this, tables);
}

int FileStore::PrepareRowFinds(const QString& table, int nameColumn, RowFinds& finds) const {
    // The first row of the table's own order whose name is exactly this one: the name compared
    // as text, letter for letter, whatever collation its column declares.
    TableQuery query;
    if (const int rc = BuildTableQuery(*this, table, QString(), query, TableKind::Table);
        rc != SQLITE_OK)
        return IsFileFailure(rc) ? rc : SQLITE_OK;
    if (query.columns.size() <= nameColumn)
        return SQLITE_OK;
    query.statement.reset();
    const QString from = QStringLiteral(" FROM ") + QuoteIdentifier(table);
    const QString rowid = query.hasRowid ? query.rowidAlias : QStringLiteral("NULL");
    auto scan = std::make_unique<Statement>(
        mDb.get(), QStringLiteral("SELECT ") + rowid + QStringLiteral(", *") + from +
                       QStringLiteral(" WHERE CAST(") +
                       QuoteIdentifier(query.columns.at(nameColumn)) +
                       QStringLiteral(" AS TEXT) = ?1 COLLATE BINARY") +
                       (query.hasRowid ? QStringLiteral(" ORDER BY ") + rowid : QString()) +
                       QStringLiteral(" LIMIT 1"));
    if (!scan->ok())
        return IsFileFailure(scan->status()) ? scan->status() : SQLITE_OK;
    finds.scan = std::move(scan);
    if (query.hasRowid)
        finds.byRowid = std::make_unique<Statement>(
            mDb.get(), QStringLiteral("SELECT ") + rowid + QStringLiteral(", *") + from +
                           QStringLiteral(" WHERE ") + rowid + QStringLiteral(" = ?1"));
    return SQLITE_OK;
}

StoreResult<FoundRow> FileStore::FindRowByName(const QString& table, int nameColumn,
                                               const QString& name,
                                               const std::vector<int>& columns) {
    if (StoreError stale = StaleFile(); stale.failed())
        return stale;
    auto it = mFinds.find(table);
    if (it == mFinds.end()) {
        RowFinds finds;
        if (const int rc = PrepareRowFinds(table, nameColumn, finds); rc != SQLITE_OK)
            return FileError(rc);
        if (!finds.scan)
            return FoundRow();
        it = mFinds.emplace(table, std::move(finds)).first;
    }
    RowFinds& finds = it->second;
    FoundRow found;
    // Row ids stay as they are while the catalog does not change, and a reader whose catalog
    // changed forgets them; the row's name is checked all the same.
    const auto readRow = [&](Statement& st) {
        const int rc = st.Step();
        if (rc == SQLITE_ROW && st.ColumnText(1 + nameColumn) == name) {
            std::vector<QString>& texts = found.emplace(columns.size());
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
                return FileError(rc);
            }
            if (found)
                return found;
        }
    }
    finds.scan->Reset();
    finds.scan->BindText(1, name);
    if (const int rc = readRow(*finds.scan); rc != SQLITE_OK) {
        mFinds.erase(it);
        return FileError(rc);
    }
    return found;
}

void FileStore::ForgetFoundRows() {
    mFinds.clear();
}

std::function<void()> FileStore::MakeInterrupt() {
    sqlite3* db = mDb.get();
    if (!db)
        return {};
    return [db] { sqlite3_interrupt(db); }; // safe from any thread while the file is open
}

} // namespace qh
