/*
 * Reads rows of a table into memory in one go and walks them with a cursor, holding changes to the
 * current row apart until they are saved. Both ways of opening end in OpenWhere; Cell then answers
 * from memory, pending edits first, without asking the store again. SetCell and AddNew change only
 * memory, while Update sends the gathered edits to the store and takes them into the row once it
 * has accepted them. Moving the cursor drops unsaved edits, so Update must come before MoveFirst
 * or MoveNext.
 */
#include "catalogdb/Recordset.h"

#include "catalogdb/CatalogColumns.h"
#include "catalogdb/Connection.h"

namespace qh {

namespace {

// A read or write of `table` that failed for a reason of the table's own, not of the store (no
// lock, no damage, no lost connection): when the catalog no longer lists the table, that is what
// is said, with its name. Otherwise, and when the listing cannot be read, the failure stays.
StoreError NamingGoneTable(CatalogStore& store, const QString& table, StoreError error) {
    if (!error.failed() || IsStoreFailure(error) || error == kRowChanged || error == kRowGone ||
        error == kStoreNoSuchRow || error == kStoreMisuse)
        return error;
    const StoreResult<std::vector<Relation>> relations = store.ListRelations();
    if (!relations)
        return error;
    for (const Relation& relation : *relations) {
        if (relation.name == table)
            return error;
    }
    return StoreError(kTableGone, table);
}

} // namespace

StoreError Recordset::Open(const Connection& connection, const QString& table,
                           const QString& order) {
    return OpenWhere(connection, table, order, nullptr);
}

StoreError Recordset::OpenNamed(const Connection& connection, const QString& table,
                                const QString& name) {
    // U+FFFD is what undecodable bytes turn into, so such a name no longer tells which bytes are
    // stored; it is answered as not found without a read, and closed like any other failed open.
    if (name.contains(QChar::ReplacementCharacter)) {
        Close();
        return kStoreNoSuchRow;
    }
    return OpenWhere(connection, table, QString(), &name);
}

StoreError Recordset::OpenWhere(const Connection& connection, const QString& table,
                                const QString& order, const QString* name) {
    // Closing first means a failed read leaves the set closed instead of showing the former rows.
    // The misuse code for a set that was not open is of no interest here.
    Close();
    CatalogStore* store = connection.store();
    if (!store)
        return kStoreMisuse;
    StoreResult<TableRows> result =
        store->ReadRows(table, order, name ? StoredNameForms(*name) : QByteArrayList());
    if (!result)
        return NamingGoneTable(*store, table, result.error());
    TableRows& read = result.value();
    std::vector<Row> rows(size_t(read.rowCount()));
    for (size_t r = 0; r < rows.size(); ++r) {
        rows[r].key = read.shape.hasKeys ? read.keys[r] : 0;
        // The cells lie row after row in one flat list: with a width of 3, row 2 takes cells 6 to
        // 8. They are moved out, so `read.cells` must not be used afterwards.
        const auto first = read.cells.begin() + qsizetype(r) * read.width;
        rows[r].cells.assign(std::make_move_iterator(first),
                             std::make_move_iterator(first + read.width));
    }
    // Only the address is kept, so the connection must outlive the open set.
    mConnection = &connection;
    mTable = table;
    mShape = std::move(read.shape);
    mRows = std::move(rows);
    mPos = 0;
    mOpen = true;
    return {};
}

StoreError Recordset::Close() {
    if (!mOpen)
        return kStoreMisuse;
    mOpen = false;
    mConnection = nullptr;
    mRows.clear();
    mShape = TableShape{};
    mEdits.clear();
    mAdding = false;
    mPos = 0;
    return {};
}

StoreResult<bool> Recordset::Eof() const {
    if (!mOpen)
        return StoreError(kStoreMisuse);
    return mPos >= mRows.size();
}

bool Recordset::AtEnd() const {
    return !mOpen || mPos >= mRows.size();
}

StoreError Recordset::MoveFirst() {
    if (!mOpen)
        return kStoreMisuse;
    mEdits.clear();
    mAdding = false;
    mPos = 0;
    return {};
}

StoreError Recordset::MoveNext() {
    if (!mOpen)
        return kStoreMisuse;
    // Stepping off the last row succeeds: with 3 rows the position goes from 2 to 3 and Eof turns
    // true. Only the next call fails.
    if (mPos >= mRows.size())
        return kStoreNoSuchRow;
    mEdits.clear();
    mAdding = false;
    ++mPos;
    return {};
}

StoreResult<std::optional<QString>> Recordset::Cell(int column) const {
    if (!mOpen)
        return StoreError(kStoreMisuse);
    if (mPos >= mRows.size() || column < 0 || column >= ColumnCount())
        return StoreError(kStoreNoSuchRow);
    if (const auto edit = mEdits.find(column); edit != mEdits.end())
        return std::optional<QString>(edit->second);
    const auto& cell = mRows[mPos].cells[size_t(column)];
    // A stored NULL is a successful answer holding nullopt, distinct from an empty text and from
    // an error.
    return cell ? std::optional<QString>(QString::fromUtf8(*cell)) : std::nullopt;
}

QString Recordset::CellText(int column) const {
    return Cell(column).value().value_or(QString());
}

StoreError Recordset::SetCell(int column, const QString& value) {
    if (!mOpen)
        return kStoreMisuse;
    if (mPos >= mRows.size() || column < 0 || column >= ColumnCount())
        return kStoreNoSuchRow;
    mEdits[column] = value;
    return {};
}

StoreError Recordset::AddNew() {
    if (!mOpen)
        return kStoreMisuse;
    if (!mShape.hasKeys)
        return kStoreReadOnly;
    Row row;
    row.cells.resize(size_t(mShape.columns.size()));
    mRows.push_back(std::move(row));
    mPos = mRows.size() - 1;
    mEdits.clear();
    mAdding = true;
    return {};
}

StoreError Recordset::Update() {
    SaveNote note;
    return Update(note);
}

StoreError Recordset::Update(SaveNote& note) {
    if (!mOpen || !mConnection || !mConnection->IsOpen())
        return kStoreMisuse;
    if (mPos >= mRows.size())
        return kStoreNoSuchRow;
    if (!mShape.hasKeys)
        return kStoreReadOnly;
    // A new row is inserted even when no cell was set; an existing row without edits costs no call
    // to the store.
    if (mEdits.empty() && !mAdding)
        return {};
    CatalogStore& store = *mConnection->store();
    Row& row = mRows[mPos];
    std::vector<CellWrite> writes;
    // Each write carries the cell as last read beside the new text, so `row.cells` must stay
    // untouched until the store has answered.
    for (const auto& edit : mEdits)
        writes.push_back({edit.first, edit.second, row.cells[size_t(edit.first)]});
    const StoreResult<long long> key = mAdding
                                           ? store.InsertRow(mTable, mShape, writes, note)
                                           : store.UpdateRow(mTable, mShape, row.key, writes, note);
    // On failure the edits and the adding state remain, so Update can be called again.
    if (!key)
        return NamingGoneTable(store, mTable, key.error());
    row.key = *key;
    for (const auto& edit : mEdits)
        row.cells[size_t(edit.first)] = edit.second.toUtf8();
    mEdits.clear();
    mAdding = false;
    return {};
}

} // namespace qh
