#include "TableReader.h"

#include "Connection.h"
#include "GermanOrder.h"
#include "ServerCatalog.h"
#include "SqlText.h"
#include "Statement.h"

#include <sqlite3.h>
#include <stdexcept>

namespace qh {

namespace {

// The table's column names, as SELECT * yields them; the result code tells a missing table
// (no names) from a busy or damaged file. Preparing the statement is enough: nothing is read.
int TableColumns(sqlite3* db, const QString& table, QStringList& names) {
    const Statement st(db, QStringLiteral("SELECT * FROM ") + QuoteIdentifier(table));
    if (!st.ok())
        return st.status();
    for (int c = 0; c < st.ColumnCount(); ++c)
        names << st.ColumnName(c);
    return names.isEmpty() ? SQLITE_ERROR : SQLITE_OK;
}

bool IsOrdinaryTable(sqlite3* db, const QString& table) {
    Statement st(db,
                 QStringLiteral("SELECT type FROM sqlite_master WHERE name = ?1 COLLATE NOCASE"));
    st.BindText(1, table);
    return st.Step() == SQLITE_ROW && st.ColumnText(0) == QLatin1String("table");
}

// Whether the name reaches the row id of the table: not for a WITHOUT ROWID table. Asked of the
// schema SQLite holds in memory, without preparing a statement.
bool ReachesRowid(sqlite3* db, const QString& table, const QString& alias) {
    const QByteArray name = table.toUtf8();
    const QByteArray column = alias.toUtf8();
    return sqlite3_table_column_metadata(db, nullptr, name.constData(), column.constData(), nullptr,
                                         nullptr, nullptr, nullptr, nullptr) == SQLITE_OK;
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

// The usual query in one statement instead of two: an ordinary table read with its row id as
// "rowid", ordered by a column that the order text spells exactly. The prepared statement's own
// columns tell whether that holds; when it does not (the order text is a number or names no
// column, a column of the table takes the name rowid, the table has no row id), nothing is kept.
bool PrepareUsualQuery(sqlite3* db, const QString& table, const QString& order, TableQuery& query) {
    const QString alias = QStringLiteral("rowid");
    bool isNumber = false;
    order.toInt(&isNumber);
    if (isNumber)
        return false;
    const QString sql = QStringLiteral("SELECT ") + alias + QStringLiteral(", * FROM ") +
                        QuoteIdentifier(table) + OrderBy(order, alias);
    auto statement = std::make_unique<Statement>(db, sql);
    if (!statement->ok())
        return false;
    QStringList columns;
    for (int c = 1; c < statement->ColumnCount(); ++c)
        columns << statement->ColumnName(c);
    if (columns.isEmpty() || RowidAlias(columns) != alias)
        return false;
    QString column;
    if (!order.isEmpty() && (OrderColumn(columns, order, column) != SQLITE_OK || column != order))
        return false; // an order text that names no column reads as a text to SQLite
    query.sql = sql;
    query.columns = columns;
    query.hasRowid = true;
    query.rowidAlias = alias;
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
    // Views and WITHOUT ROWID tables have no row id; they are read without one.
    if (!alias.isEmpty() && ReachesRowid(db, table, alias)) {
        query.sql = QStringLiteral("SELECT ") + alias + QStringLiteral(", *") + from +
                    OrderBy(column, alias);
        query.hasRowid = true;
        query.rowidAlias = alias;
        return SQLITE_OK;
    }
    query.sql = QStringLiteral("SELECT *") + from + OrderBy(column, QString());
    return SQLITE_OK; // the caller prepares it and reports what fails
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
    const std::unique_ptr<Statement> statement =
        query.statement ? std::move(query.statement)
                        : std::make_unique<Statement>(connection.handle(), query.sql);
    Statement& st = *statement;
    if (!st.ok())
        return st.status();
    const int offset = query.hasRowid ? 1 : 0;
    const int available = st.ColumnCount() - offset;
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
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
