/*
 * Collects the entries that match a typed text, table by table. Run first asks the store's index,
 * then walks the tables in the caller's order, taking the index's names where it answered and
 * calling ScanTable where it did not. The counters are brought up to date before each call of the
 * pump, which can read them and stop the search.
 */
#include "catalogdb/FullSearch.h"

#include "catalogdb/Connection.h"
#include "catalogdb/EntrySearch.h"
#include "catalogdb/GermanOrder.h"
#include "catalogdb/IndexQuery.h"

#include <algorithm>

namespace qh {

// The matcher is built from mTyped, since `typed` has been moved from by then; mTyped must
// therefore stay declared before mMatcher.
FullSearch::FullSearch(QString typed, const std::array<bool, 4>& tested)
    : mTyped(std::move(typed)), mTested(tested), mMatcher(mTyped) {}

bool FullSearch::Run(const Connection& connection, const QStringList& tables,
                     const std::function<bool(const FullSearch&)>& pump) {
    mHits.clear();
    mTableHits = 0;
    mRows = 0;
    mFromIndex = 0;
    mReadError = StoreError();
    CatalogStore* store = connection.store();
    if (!store) {
        // Still returns true: false means only that the pump stopped the search, so a caller has
        // to ask readError() as well.
        mReadError = kStoreMisuse;
        return true;
    }
    std::vector<IndexAnswer> answers;
    if (store->usesSearchIndex())
        store->SearchByIndex(IndexQuery{mTyped, mTested, tables}, answers);
    QStringList unanswered;
    for (qsizetype t = 0; t < tables.size(); ++t) {
        // Answers belong to tables by position, and a table past their end counts as unanswered.
        // With five tables and answers for 0 and 2, the tables 1, 3 and 4 are left to read.
        if (size_t(t) >= answers.size() || !answers[size_t(t)].answered)
            unanswered << tables.at(t);
    }
    if (unanswered.size() < tables.size()) {
        for (const IndexAnswer& answer : answers)
            mFromIndex += answer.answered ? 1 : 0;
        // The index's hits are not in mHits yet at this call; the loop below adds them in table
        // order.
        if (pump && !pump(*this))
            return false;
    }
    // The rows of the tables left are read as the tables hold them: on a server all in one
    // round trip.
    if (!unanswered.isEmpty())
        ReadAhead(connection, unanswered, QString(),
                  {kSearchedColumns.begin(), kSearchedColumns.end()});
    for (qsizetype t = 0; t < tables.size(); ++t) {
        if (size_t(t) < answers.size() && answers[size_t(t)].answered) {
            const IndexAnswer& answer = answers[size_t(t)];
            for (const QString& name : answer.names)
                mHits.push_back({int(t), name});
            mRows += answer.looked;
            continue;
        }
        if (!ScanTable(connection, int(t), tables.at(t), pump))
            return false;
    }
    return true;
}

bool FullSearch::ScanTable(const Connection& connection, int table, const QString& name,
                           const std::function<bool(const FullSearch&)>& pump) {
    // The listing holds only ordinary tables. The rows are read as the table holds them; only
    // the hits are put in the German order of their names.
    TableSnapshot& snapshot = mSnapshot;
    if (const StoreError error =
            snapshot.Read(connection, name, QString(),
                          {kSearchedColumns.begin(), kSearchedColumns.end()}, TableKind::Table);
        error.failed()) {
        // Only the first store failure is kept. Whatever the error, this table gives no hits and
        // the search goes on with the next.
        if (!mReadError.failed() && IsStoreFailure(error))
            mReadError = error;
        return true;
    }
    std::vector<int> hits;
    for (int r = 0; r < snapshot.rowCount(); ++r) {
        if (SearchHit(snapshot, r, mTested, mMatcher))
            hits.push_back(r);
        ++mRows;
        // Lets hitsFound() include this table while it is read: 3 listed hits and 2 here give 5.
        mTableHits = int(hits.size());
        if (pump && !pump(*this))
            return false;
    }
    // Cleared before the hits move to mHits, or they would count twice.
    mTableHits = 0;
    // Column 0 of the snapshot is the name, the first of kSearchedColumns.
    std::stable_sort(hits.begin(), hits.end(), [&](int a, int b) {
        return GermanCompare(snapshot.at(a, 0), snapshot.at(b, 0)) < 0;
    });
    for (const int r : hits)
        mHits.push_back({table, snapshot.at(r, 0).toString()});
    return true;
}

} // namespace qh
