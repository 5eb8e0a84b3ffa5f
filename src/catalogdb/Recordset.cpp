#include "catalogdb/Recordset.h"

#include "catalogdb/CatalogColumns.h"
#include "catalogdb/Connection.h"
#include "catalogdb/ServerCatalog.h"
#include "catalogdb/SqlText.h"
#include "catalogdb/Statement.h"
#include "catalogdb/TableReader.h"
#include "catalogdb/Transaction.h"

#include <algorithm>
#include <sqlite3.h>

static_assert(qh::kRowGone == SQLITE_NOTFOUND);
static_assert((qh::kRowChanged & 0xff) == SQLITE_NOTFOUND);

namespace qh {

namespace {

// The database's own words about the call that just failed on the file catalog.
QString DatabaseWords(const Connection& connection) {
    sqlite3* db = connection.handle();
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
}

// The stored texts that read as `name`, for a name without U+FFFD: the name's own bytes, and the
// same after a byte-order mark, which reading drops.
QByteArrayList StoredForms(const QString& name) {
    const QByteArray utf8 = name.toUtf8();
    return {utf8, QByteArray("\xEF\xBB\xBF") + utf8};
}

} // namespace

int Recordset::Open(const Connection& connection, const QString& table, const QString& order) {
    return OpenWhere(connection, table, order, nullptr);
}

int Recordset::OpenNamed(const Connection& connection, const QString& table, const QString& name) {
    if (name.contains(QChar::ReplacementCharacter)) {
        Close();
        mErrorMessage.clear();
        return SQLITE_RANGE;
    }
    return OpenWhere(connection, table, QString(), &name);
}

int Recordset::OpenWhere(const Connection& connection, const QString& table, const QString& order,
                         const QString* name) {
    Close();
    mErrorMessage.clear();
    if (connection.server())
        return OpenOnServer(connection, table, order, name);
    const auto failed = [&](int rc) {
        mErrorMessage = DatabaseWords(connection);
        return rc;
    };
    TableQuery query;
    // A category is a table, which spares the look into the schema the query would take.
    if (const int rc = BuildTableQuery(connection, table, order, query,
                                       name ? TableKind::Table : TableKind::Unknown);
        rc != SQLITE_OK)
        return failed(rc);
    QString sql = query.sql;
    if (name) {
        // Without an order the query ends after its FROM. The cast compares what reading gives
        // for any type of value, and keeps an index out, so the rows come in the table's order.
        if (query.columns.size() <= kNameColumn)
            return SQLITE_RANGE;
        const QString& column = query.columns.at(kNameColumn);
        if (std::count_if(query.columns.begin(), query.columns.end(), [&](const QString& other) {
                return other.compare(column, Qt::CaseInsensitive) == 0;
            }) != 1)
            return SQLITE_RANGE; // a view's two columns of one name
        sql += QStringLiteral(" WHERE CAST(") + QuoteIdentifier(column) +
               QStringLiteral(" AS TEXT) COLLATE BINARY IN (?1, ?2)");
    }
    Statement st(connection.handle(), sql);
    if (!st.ok())
        return failed(st.status());
    if (name) {
        const QByteArrayList forms = StoredForms(*name);
        for (int i = 0; i < int(forms.size()); ++i) {
            if (const int rc = st.BindUtf8(i + 1, forms.at(i)); rc != SQLITE_OK)
                return failed(rc);
        }
    }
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
        return failed(rc);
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

int Recordset::OpenOnServer(const Connection& connection, const QString& table,
                            const QString& order, const QString* name) {
    ServerRows read;
    if (const int rc = connection.server()->ReadRows(table, order, {}, true, read,
                                                     name ? StoredForms(*name) : QByteArrayList());
        rc != 0)
        return rc;
    std::vector<Row> rows(size_t(read.rowCount()));
    for (size_t r = 0; r < rows.size(); ++r) {
        rows[r].rowid = read.hasKeys ? read.keys[r] : 0;
        const auto first = read.cells.begin() + qsizetype(r) * read.width;
        rows[r].cells.assign(std::make_move_iterator(first),
                             std::make_move_iterator(first + read.width));
    }
    mConnection = &connection;
    mTable = table;
    mColumns = read.columns;
    mHasRowid = read.hasKeys;
    mRowidAlias.clear();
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
    mErrorMessage.clear();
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

bool Recordset::RowStillThere() const {
    Statement st(mConnection->handle(), QStringLiteral("SELECT 1 FROM ") + QuoteIdentifier(mTable) +
                                            QStringLiteral(" WHERE ") + mRowidAlias +
                                            QStringLiteral("=?1"));
    return st.BindInt64(1, mRows[mPos].rowid) == SQLITE_OK && st.Step() == SQLITE_ROW;
}

int Recordset::Update() {
    mErrorMessage.clear();
    if (!mOpen || !mConnection || !mConnection->IsOpen())
        return SQLITE_MISUSE;
    if (mPos >= mRows.size())
        return SQLITE_RANGE;
    if (!mHasRowid)
        return SQLITE_READONLY;
    if (mEdits.empty() && !mAdding)
        return SQLITE_OK;
    if (mConnection->server())
        return UpdateOnServer();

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
        // Written only while every changed column still holds what was read: a row another
        // program changed meanwhile is left alone. The check and the write are one statement.
        const int n = int(names.size());
        QStringList sets;
        QStringList unchanged;
        for (int i = 0; i < n; ++i) {
            sets << names.at(i) + QStringLiteral("=?") + QString::number(i + 1);
            unchanged << QStringLiteral(" AND CAST(") + names.at(i) +
                             QStringLiteral(" AS TEXT) IS ?") + QString::number(n + 2 + i);
        }
        sql = QStringLiteral("UPDATE ") + QuoteIdentifier(mTable) + QStringLiteral(" SET ") +
              sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE ") + mRowidAlias +
              QStringLiteral("=?") + QString::number(n + 1) + unchanged.join(QString());
    }
    // Every write is one transaction: an error on the way leaves the row as it was.
    sqlite3* db = mConnection->handle();
    // The database's own words, taken before the rollback puts others in their place.
    const auto failed = [&](int rc) {
        mErrorMessage = QString::fromUtf8(sqlite3_errmsg(db));
        return rc;
    };
    Transaction transaction(db);
    if (!transaction.ok())
        return failed(transaction.status());
    Statement st(mConnection->handle(), sql);
    if (!st.ok())
        return failed(st.status());
    int index = 1;
    int rc = SQLITE_OK;
    for (const auto& edit : mEdits)
        rc = rc != SQLITE_OK ? rc : st.BindText(index++, edit.second);
    if (!mAdding) {
        const Row& read = mRows[mPos];
        rc = rc != SQLITE_OK ? rc : st.BindInt64(index++, read.rowid);
        for (const auto& edit : mEdits) {
            const auto& cell = read.cells[size_t(edit.first)];
            rc = rc != SQLITE_OK ? rc : cell ? st.BindUtf8(index++, *cell) : st.BindNull(index++);
        }
    }
    if (rc != SQLITE_OK)
        return failed(rc);
    rc = st.Step();
    if (rc != SQLITE_DONE)
        return failed(rc);
    if (!mAdding && sqlite3_changes(mConnection->handle()) == 0)
        return RowStillThere() ? kRowChanged : kRowGone;
    const long long added = mAdding ? sqlite3_last_insert_rowid(mConnection->handle()) : 0;
    if (const int committed = transaction.Commit(); committed != SQLITE_OK)
        return failed(committed);

    Row& row = mRows[mPos];
    if (mAdding)
        row.rowid = added;
    for (const auto& edit : mEdits)
        row.cells[size_t(edit.first)] = edit.second.toUtf8();
    mEdits.clear();
    mAdding = false;
    return SQLITE_OK;
}

int Recordset::UpdateOnServer() {
    ServerCatalog& server = *mConnection->server();
    Row& row = mRows[mPos];
    std::vector<ServerWrite> writes;
    for (const auto& edit : mEdits)
        writes.push_back({edit.first, edit.second, row.cells[size_t(edit.first)]});
    long long key = row.rowid;
    const int rc =
        mAdding ? server.InsertRow(mTable, writes, key) : server.UpdateRow(mTable, key, writes);
    if (rc != 0)
        return rc;
    row.rowid = key;
    for (const auto& edit : mEdits)
        row.cells[size_t(edit.first)] = edit.second.toUtf8();
    mEdits.clear();
    mAdding = false;
    return SQLITE_OK;
}

} // namespace qh
