#include "Recordset.h"

#include "Connection.h"
#include "SqlText.h"
#include "Statement.h"
#include "TableReader.h"

#include <sqlite3.h>

namespace qh {

int Recordset::Open(const Connection& connection, const QString& table, const QString& order) {
    Close();
    TableQuery query;
    if (const int rc = BuildTableQuery(connection, table, order, query); rc != SQLITE_OK)
        return rc;
    Statement st(connection.handle(), query.sql);
    if (!st.ok())
        return st.status();
    const int offset = query.hasRowid ? 1 : 0;
    const int width = st.ColumnCount() - offset;
    std::vector<Row> rows;
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        Row row;
        row.rowid = query.hasRowid ? st.ColumnInt64(0) : 0;
        row.cells.reserve(size_t(width));
        for (int c = 0; c < width; ++c) {
            if (st.IsNull(c + offset))
                row.cells.emplace_back(std::nullopt);
            else
                row.cells.emplace_back(st.ColumnBytes(c + offset));
        }
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        return rc;
    mConnection = &connection;
    mTable = table;
    mColumns.clear();
    for (int c = 0; c < width; ++c)
        mColumns << st.ColumnName(c + offset);
    mHasRowid = query.hasRowid;
    mRowidAlias = query.rowidAlias;
    mRows = std::move(rows);
    mPos = 0;
    mOpen = true;
    return SQLITE_OK;
}

int Recordset::Close() {
    if (!mOpen)
        return SQLITE_MISUSE;
    mOpen = false;
    mConnection = nullptr;
    mRows.clear();
    mColumns.clear();
    mEdits.clear();
    mAdding = false;
    mPos = 0;
    return SQLITE_OK;
}

int Recordset::Eof(bool& atEnd) const {
    if (!mOpen)
        return SQLITE_MISUSE;
    atEnd = mPos >= mRows.size();
    return SQLITE_OK;
}

bool Recordset::AtEnd() const {
    return !mOpen || mPos >= mRows.size();
}

int Recordset::MoveFirst() {
    if (!mOpen)
        return SQLITE_MISUSE;
    mEdits.clear();
    mAdding = false;
    mPos = 0;
    return SQLITE_OK;
}

int Recordset::MoveNext() {
    if (!mOpen)
        return SQLITE_MISUSE;
    if (mPos >= mRows.size())
        return SQLITE_RANGE;
    mEdits.clear();
    mAdding = false;
    ++mPos;
    return SQLITE_OK;
}

int Recordset::Field(int column, std::optional<QString>& value) const {
    if (!mOpen)
        return SQLITE_MISUSE;
    if (mPos >= mRows.size() || column < 0 || column >= FieldCount())
        return SQLITE_RANGE;
    if (const auto edit = mEdits.find(column); edit != mEdits.end()) {
        value = edit->second;
        return SQLITE_OK;
    }
    const auto& cell = mRows[mPos].cells[size_t(column)];
    value = cell ? std::optional<QString>(QString::fromUtf8(*cell)) : std::nullopt;
    return SQLITE_OK;
}

QString Recordset::FieldText(int column) const {
    std::optional<QString> value;
    if (Field(column, value) != SQLITE_OK || !value)
        return QString();
    return *value;
}

int Recordset::SetField(int column, const QString& value) {
    if (!mOpen)
        return SQLITE_MISUSE;
    if (mPos >= mRows.size() || column < 0 || column >= FieldCount())
        return SQLITE_RANGE;
    mEdits[column] = value;
    return SQLITE_OK;
}

int Recordset::AddNew() {
    if (!mOpen)
        return SQLITE_MISUSE;
    if (!mHasRowid)
        return SQLITE_READONLY;
    Row row;
    row.cells.resize(mColumns.size());
    mRows.push_back(std::move(row));
    mPos = mRows.size() - 1;
    mEdits.clear();
    mAdding = true;
    return SQLITE_OK;
}

int Recordset::Update() {
    if (!mOpen || !mConnection || !mConnection->IsOpen())
        return SQLITE_MISUSE;
    if (mPos >= mRows.size())
        return SQLITE_RANGE;
    if (!mHasRowid)
        return SQLITE_READONLY;
    if (mEdits.empty() && !mAdding)
        return SQLITE_OK;

    QStringList names;
    for (const auto& edit : mEdits)
        names << QuoteIdentifier(mColumns.at(edit.first));
    QString sql;
    if (mAdding) {
        if (names.isEmpty()) {
            sql = QStringLiteral("INSERT INTO ") + QuoteIdentifier(mTable) +
                  QStringLiteral(" DEFAULT VALUES");
        } else {
            QStringList marks;
            for (int i = 1; i <= names.size(); ++i)
                marks << QStringLiteral("?") + QString::number(i);
            sql = QStringLiteral("INSERT INTO ") + QuoteIdentifier(mTable) + QStringLiteral(" (") +
                  names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                  marks.join(QLatin1Char(',')) + QLatin1Char(')');
        }
    } else {
        QStringList sets;
        for (int i = 0; i < names.size(); ++i)
            sets << names.at(i) + QStringLiteral("=?") + QString::number(i + 1);
        sql = QStringLiteral("UPDATE ") + QuoteIdentifier(mTable) + QStringLiteral(" SET ") +
              sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE ") + mRowidAlias +
              QStringLiteral("=?") + QString::number(names.size() + 1);
    }
    Statement st(mConnection->handle(), sql);
    if (!st.ok())
        return st.status();
    int index = 1;
    for (const auto& edit : mEdits)
        st.BindText(index++, edit.second);
    if (!mAdding)
        st.BindInt64(index, mRows[mPos].rowid);
    const int rc = st.Step();
    if (rc != SQLITE_DONE)
        return rc;
    if (!mAdding && sqlite3_changes(mConnection->handle()) == 0)
        return SQLITE_NOTFOUND; // the row went away since the table was read

    Row& row = mRows[mPos];
    if (mAdding)
        row.rowid = sqlite3_last_insert_rowid(mConnection->handle());
    for (const auto& edit : mEdits)
        row.cells[size_t(edit.first)] = edit.second.toUtf8();
    mEdits.clear();
    mAdding = false;
    return SQLITE_OK;
}

} // namespace qh
