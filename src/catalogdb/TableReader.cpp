#include "catalogdb/TableReader.h"

#include "catalogdb/Connection.h"
#include "catalogdb/GermanOrder.h"
#include "catalogdb/ServerCatalog.h"
#include "catalogdb/SqlText.h"
#include "catalogdb/Statement.h"

#include <sqlite3.h>
#include <stdexcept>

namespace qh {

namespace {

// The table's column names; the result code tells a missing table (no names) from a busy or
// damaged file.
int TableColumns(sqlite3* db, const QString& table, QStringList& names) {
    Statement st(db, QStringLiteral("SELECT name FROM pragma_table_info(?1)"));
    st.BindText(1, table);
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW)
        names << st.ColumnText(0);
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

int OrderColumn(const QStringList& columns, const QString& order, QString& column) {
    bool isNumber = false;
    const int number = order.toInt(&isNumber);
    if (isNumber && order.trimmed() == order) {
        if (number < 1 || number > columns.size())
            return SQLITE_RANGE;
        column = columns.at(number - 1);
        return SQLITE_OK;
    }
    for (const QString& name : columns) {
        if (name.compare(order, Qt::CaseInsensitive) == 0) {
            column = name;
            return SQLITE_OK;
        }
    }
    return SQLITE_ERROR;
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

int BuildTableQuery(const Connection& connection, const QString& table, const QString& order,
                    TableQuery& query, TableKind kind) {
    sqlite3* db = connection.handle();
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

void ReadAhead(const Connection& connection, const QStringList& tables, const QString& order,
               const std::vector<int>& columns) {
    if (ServerCatalog* server = connection.server())
        server->ReadAhead(tables, order, columns, false);
}

int TableSnapshot::Read(const Connection& connection, const QString& table, const QString& order,
                        std::vector<int> columns, TableKind kind) {
    mCells.clear();
    mWidth = columns.size();
    if (ServerCatalog* server = connection.server()) {
        ServerRows rows;
        if (const int rc = server->ReadRows(table, order, columns, false, rows); rc != 0)
            return rc;
        mCells.reserve(rows.cells.size());
        for (const auto& cell : rows.cells)
            mCells.push_back(cell ? QString::fromUtf8(*cell) : QString());
        return SQLITE_OK;
    }
    TableQuery query;
    if (const int rc = BuildTableQuery(connection, table, order, query, kind); rc != SQLITE_OK)
        return rc;
    const bool usual = query.statement != nullptr;
    const std::unique_ptr<Statement> statement =
        query.statement ? std::move(query.statement)
                        : std::make_unique<Statement>(connection.handle(), query.sql);
    Statement& st = *statement;
    if (!st.ok())
        return st.status();
    int rc = st.Step();
    // SQLite prepares a statement anew at its first step when another program has changed the
    // table since; the usual query is then read only if it still fits.
    if (usual && (rc == SQLITE_ROW || rc == SQLITE_DONE) && !FitsUsualQuery(st, order, nullptr))
        return Read(connection, table, order, std::move(columns), TableKind::Unknown);
    const int offset = query.hasRowid ? 1 : 0;
    const int available = st.ColumnCount() - offset;
    for (; rc == SQLITE_ROW; rc = st.Step()) {
        for (const int column : columns) {
            if (column >= 0 && column < available && !st.IsNull(column + offset))
                mCells.push_back(st.ColumnText(column + offset));
            else
                mCells.emplace_back();
        }
    }
    if (rc != SQLITE_DONE) {
        mCells.clear();
        return rc;
    }
    return SQLITE_OK;
}

const QString& TableSnapshot::at(int row, int k) const {
    if (row < 0 || row >= rowCount() || k < 0 || size_t(k) >= mWidth)
        throw std::out_of_range("TableSnapshot::at");
    return mCells[size_t(row) * mWidth + size_t(k)];
}

} // namespace qh
