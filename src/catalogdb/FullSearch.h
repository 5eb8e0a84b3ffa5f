#pragma once

#include "catalogdb/StoreError.h"
#include "catalogdb/TableSnapshot.h"
#include "catalogdb/TextMatcher.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

namespace qh {

class Connection;

// One hit of a search: the table (its place in the tables searched) and the entry's name.
struct FullSearchHit {
    int table = 0;
    QString name;
};

// The full search over the entry texts, as the search dialog and the web view run it: the
// tables the catalog's index holds as they are now are answered from it, every other table is
// read and its rows tested one by one, with the same hits in the same order either way. One per
// search, on the thread that owns the connection.
class FullSearch {
public:
    // `typed`: the text as typed; `tested`: per column of kSearchedColumns.
    FullSearch(QString typed, const std::array<bool, 4>& tested);

    // Searches `tables`, listing the hits in their order. `pump` runs after every row read and
    // once after the index answered; when it returns false the search stops and Run returns
    // false.
    bool Run(const Connection& connection, const QStringList& tables,
             const std::function<bool(const FullSearch&)>& pump = {});

    // The hits so far: the tables in the order searched, in a table the German order of the
    // names (equal names in the table's own order). A table's hits come all at once.
    const std::vector<FullSearchHit>& hits() const { return mHits; }
    // How many hits so far, with those of the table being read.
    int hitsFound() const { return int(mHits.size()) + mTableHits; }
    // The rows looked at so far: every row read, and the rows the index looked into.
    int rowsLookedAt() const { return mRows; }
    // The first failure of the store; the hits are then not all there are.
    const StoreError& readError() const { return mReadError; }
    // How many tables the index answered.
    int tablesFromIndex() const { return mFromIndex; }

private:
    bool ScanTable(const Connection& connection, int table, const QString& name,
                   const std::function<bool(const FullSearch&)>& pump);

    QString mTyped;
    std::array<bool, 4> mTested;
    const TextMatcher mMatcher; // one for the whole search: no lower-case copy of a text is made
    TableSnapshot mSnapshot;    // one for the whole pass, which spares looks at the layout
    std::vector<FullSearchHit> mHits;
    int mRows = 0;
    int mTableHits = 0; // of the table being read, not yet in mHits
    int mFromIndex = 0;
    StoreError mReadError;
};

} // namespace qh
