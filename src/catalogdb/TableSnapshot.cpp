/*
 * Passes a table read to the connection's store and keeps the answer as one text buffer plus the
 * offsets of its cells. Read empties the snapshot, sets its width and hands itself to the store,
 * which fills it cell by cell through Append and can order the finished rows with SortRowsBy.
 * Afterwards `at` turns a row and column into a slice of the buffer. The free functions forward
 * hints and do nothing without a store.
 */
#include "catalogdb/TableSnapshot.h"

#include "catalogdb/CatalogColumns.h"
#include "catalogdb/Connection.h"
#include "catalogdb/GermanOrder.h"

#include <QStringDecoder>
#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace qh {

void ReadAhead(const Connection& connection, const QStringList& tables, const QString& order,
               const std::vector<int>& columns) {
    if (CatalogStore* store = connection.store())
        store->ReadAhead(tables, order, columns);
}

void PlanPass(const Connection& connection, const QString& order, const std::vector<int>& columns) {
    if (CatalogStore* store = connection.store())
        store->PlanPass(order, columns);
}

void PlanEntryRead(const Connection& connection, const QString& table, const QString& name) {
    // Such a name is not asked of the database at all (Recordset::OpenNamed).
    if (name.contains(QChar::ReplacementCharacter))
        return;
    if (CatalogStore* store = connection.store())
        store->PlanNamedRead(table, StoredNameForms(name));
}

StoreError TableSnapshot::Read(const Connection& connection, const QString& table,
                               const QString& order, const std::vector<int>& columns,
                               TableKind kind) {
    Clear();
    mWidth = columns.size();
    CatalogStore* store = connection.store();
    if (!store)
        return kStoreMisuse;
    StoreError error = store->ReadSnapshot(table, order, columns, kind, *this);
    // Drops rows appended before the failure, so that rowCount() is 0 and not the count of a
    // half-read table.
    if (error.failed())
        Clear();
    return error;
}

void TableSnapshot::Clear() {
    mText.resize(0); // keeps the buffer for the next table
    mStarts.assign(1, 0);
    mRowOrder.clear();
    mSortedByText = false;
}

bool TableSnapshot::Append(const char* utf8, qsizetype bytes) {
    bool clean = true;
    if (bytes > 0) {
        // UTF-8 never needs more UTF-16 units than it has bytes.
        const qsizetype used = mText.size();
        // Doubling keeps reallocations few over many small cells.
        if (mText.capacity() < used + bytes)
            mText.reserve(std::max(used + bytes, 2 * mText.capacity()));
        // Sized for the worst case, then cut to what was decoded: "Grüße" has 7 bytes but gives 5
        // units.
        mText.resize(used + bytes);
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless |
                                   QStringConverter::Flag::ConvertInitialBom);
        QChar* end = decoder.appendToBuffer(mText.data() + used, QByteArrayView(utf8, bytes));
        mText.resize(end - mText.constData());
        clean = !decoder.hasError();
    }
    // Pushed for an empty cell too, since rowCount() and `at` find cells by counting these
    // offsets.
    mStarts.push_back(mText.size());
    return clean;
}

// Sorts row numbers and leaves the cells in place; k must be below the width and nullKeys needs an
// entry for each row. If stored row 2 sorts first, mRowOrder[0] is 2, and at(0, 1) with width 3
// reads cell 2 * 3 + 1 = 7.
void TableSnapshot::SortRowsBy(int k, const std::vector<char>& nullKeys) {
    mRowOrder.resize(size_t(rowCount()));
    std::iota(mRowOrder.begin(), mRowOrder.end(), 0);
    const auto cell = [&](int row) {
        const size_t at = size_t(row) * mWidth + size_t(k);
        return QStringView(mText).mid(mStarts[at], mStarts[at + 1] - mStarts[at]);
    };
    std::stable_sort(mRowOrder.begin(), mRowOrder.end(), [&](int a, int b) {
        if (nullKeys[size_t(a)] != nullKeys[size_t(b)])
            return nullKeys[size_t(a)] != 0; // null first, as in SQLite
        return GermanCompare(cell(a), cell(b)) < 0;
    });
    mSortedByText = true;
}

QStringView TableSnapshot::at(int row, int k) const {
    if (row < 0 || row >= rowCount() || k < 0 || size_t(k) >= mWidth)
        throw std::out_of_range("TableSnapshot::at");
    const size_t stored = mRowOrder.empty() ? size_t(row) : size_t(mRowOrder[size_t(row)]);
    const size_t cell = stored * mWidth + size_t(k);
    return QStringView(mText).mid(mStarts[cell], mStarts[cell + 1] - mStarts[cell]);
}

} // namespace qh
