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

} // namespace

int BuildTableQuery(const Connection& connection, const QString& table, const QString& order,
                    TableQuery& query) {
    sqlite3* db = connection.handle();
    if (!db)
        return SQLITE_MISUSE;
    query = TableQuery{};
    if (const int rc = TableColumns(db, table, query.columns); rc != SQLITE_OK)
        return rc;

    QString orderBy;
    if (!order.isEmpty()) {
        QString column;
        if (const int rc = OrderColumn(query.columns, order, column); rc != SQLITE_OK)
            return rc;
        orderBy = QStringLiteral(" ORDER BY ") + QuoteIdentifier(column) +
                  QStringLiteral(" COLLATE ") + QLatin1String(kGermanCollation);
    }
    const QString from = QStringLiteral(" FROM ") + QuoteIdentifier(table);
    const QString alias = IsOrdinaryTable(db, table) ? RowidAlias(query.columns) : QString();
    if (!alias.isEmpty()) {
        const QString sql = QStringLiteral("SELECT ") + alias + QStringLiteral(", *") + from +
                            orderBy +
                            (orderBy.isEmpty() ? QString() : QStringLiteral(", ") + alias);
        // Views and WITHOUT ROWID tables have no row id; they are read without one.
        if (Statement(db, sql).ok()) {
            query.sql = sql;
            query.hasRowid = true;
            query.rowidAlias = alias;
            return SQLITE_OK;
        }
    }
    query.sql = QStringLiteral("SELECT *") + from + orderBy;
    return SQLITE_OK; // the caller prepares it and reports what fails
}

int TableSnapshot::Read(const Connection& connection, const QString& table, const QString& order,
                        std::vector<int> columns) {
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
    if (const int rc = BuildTableQuery(connection, table, order, query); rc != SQLITE_OK)
        return rc;
    Statement st(connection.handle(), query.sql);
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
