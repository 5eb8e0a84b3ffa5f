#pragma once

#include "catalogdb/CatalogStore.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace qh {

class Connection;

// Says that the rows of these tables are about to be read one table after another, with the
// same order and columns (a load, a search): a server catalog fetches them all in one round
// trip instead of one or two per table; the file's connection learns the column names of all of
// them from one statement instead of preparing one per table. Each read afterwards still
// reports its own failure.
void ReadAhead(const Connection& connection, const QStringList& tables, const QString& order,
               const std::vector<int>& columns);
// Says before a listing that every table it lists will be read so (a load): a server catalog
// reads the tables it knows from the last listing in the same round trip as the listing, and
// the ReadAhead that follows fetches only what is new.
void PlanPass(const Connection& connection, const QString& order, const std::vector<int>& columns);
// Says before a listing that the entry `name` of `table` will be shown after it (the entry just
// saved): a server catalog reads its rows with the listing.
void PlanEntryRead(const Connection& connection, const QString& table, const QString& name);

// A read-only snapshot of some columns of all rows of one table, read in one go so that no
// statement stays open while the caller lets window events run. Columns are positions 0..n of
// the table; a missing, null or unreadable column reads as empty text. Only the asked columns
// are read, and all texts of the snapshot share one buffer, so a large table costs no
// allocation per row. Without an order the rows come in the table's own order (by row id).
class TableSnapshot {
public:
    StoreError Read(const Connection& connection, const QString& table, const QString& order,
                    const std::vector<int>& columns, TableKind kind = TableKind::Unknown);
    int rowCount() const { return mWidth == 0 ? 0 : int((mStarts.size() - 1) / mWidth); }
    // The k-th of the columns read, of one row; throws std::out_of_range outside the snapshot.
    // Valid until the next Read.
    QStringView at(int row, int k) const;
    // Whether the rows were put in the order asked for here, by GermanCompare of the order
    // column's texts as `at` gives them (null ones first, as empty texts); false when the
    // database sorted them or no order was asked for.
    bool sortedByText() const { return mSortedByText; }

    // For the engines that fill it. Clear keeps the width and the buffer for the next table.
    void Clear();
    // Appends one cell, decoding UTF-8 as QString::fromUtf8 does; false when the bytes were
    // not valid UTF-8.
    bool Append(const char* utf8, qsizetype bytes);
    // Puts the rows in the German order of the k-th column, null first, equal texts as read.
    void SortRowsBy(int k, const std::vector<char>& nullKeys);
    // Whether the engine looked at what it keeps of the catalog's layout since this snapshot
    // began to serve a pass over the tables.
    bool layoutChecked() const { return mLayoutChecked; }
    void SetLayoutChecked() { mLayoutChecked = true; }

private:
    QString mText;
    std::vector<qsizetype> mStarts{0}; // where each cell begins in mText, and the end
    std::vector<int> mRowOrder;        // the rows as read, in the order asked for; empty: as read
    size_t mWidth = 0;
    bool mLayoutChecked = false;
    bool mSortedByText = false;
};

} // namespace qh
