#include "web/WebCatalog.h"

#include "catalogdb/CatalogColumns.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/Connection.h"
#include "catalogdb/EntrySearch.h"
#include "catalogdb/FullSearch.h"
#include "catalogdb/GermanOrder.h"
#include "catalogdb/SqlText.h"
#include "catalogdb/StopSignal.h"
#include "catalogdb/TableSnapshot.h"
#include "catalogdb/TextMatcher.h"
#include "web/SearchSnippet.h"
#include "web/TreeKeeper.h"

#include <QScopeGuard>
#include <algorithm>
#include <atomic>

namespace qh {

WebCatalog::WebCatalog(QString programFolder, QString option, TreeKeeper* keeper)
    : mProgramFolder(std::move(programFolder)), mOption(std::move(option)), mKeeper(keeper) {}

// Defined here because the header only forward-declares Connection, and destroying the unique_ptr
// needs the complete type.
WebCatalog::~WebCatalog() = default;

bool WebCatalog::Open(QString* reason) {
    mChoice = ChooseCatalog(mProgramFolder, mOption);
    if (!mChoice.error.isEmpty()) {
        if (reason)
            *reason = mChoice.error;
        return false;
    }
    return OpenConnection(reason);
}

bool WebCatalog::OpenConnection(QString* reason) {
    mConnection = std::make_unique<Connection>();
    mTreeValid = false;
    if (const StoreError refused = mConnection->Open(mChoice, Access::ReadOnly); refused.failed()) {
        if (reason)
            *reason = refused.words();
        mConnection.reset();
        return false;
    }
    // The search's index, shared by every worker, is made ready in the background.
    mConnection->store()->PrepareSearch();
    return true;
}

QString WebCatalog::Describe() const {
    return mConnection ? mConnection->store()->ShownName() : mChoice.ShownName();
}

namespace {

// A failed look that took this long waited for a server that did not answer (or a lock); for
// the pause after it, the catalog is not asked again.
constexpr int kSlowFailureMs = 1000;
constexpr int kPauseAfterSlowFailureMs = 2000;
std::atomic<int> gPauseAfterSlowFailureMs{0}; // 0: kPauseAfterSlowFailureMs

} // namespace

void WebCatalog::SetPauseAfterSlowFailureMs(int ms) {
    gPauseAfterSlowFailureMs.store(ms, std::memory_order_relaxed);
}

StoreResult<QString> WebCatalog::CurrentVersion() {
    const int chosen = gPauseAfterSlowFailureMs.load(std::memory_order_relaxed);
    const int pause = chosen > 0 ? chosen : kPauseAfterSlowFailureMs;
    if (mSlowFailure && !mSlowFailureAt.hasExpired(pause))
        return *mSlowFailure;
    mSlowFailure.reset();
    QElapsedTimer took;
    took.start();
    // Every request is an action of its own: a connection that broke is made again, a file put
    // in the catalog's place is opened instead.
    StoreResult<QString> mark = !mConnection && !OpenConnection(nullptr)
                                    ? StoreResult<QString>(StoreError(kStoreCannotOpen))
                                    : mConnection->store()->ReadChangeMark();
    if (!mark && took.elapsed() >= kSlowFailureMs) {
        mSlowFailure = mark.error();
        mSlowFailureAt.start();
    }
    return mark;
}

StoreError WebCatalog::Refresh() {
    const StoreResult<QString> current = CurrentVersion();
    if (!current) {
        mTreeValid = false;
        mTree = CatalogTree::Empty();
        return current.error();
    }
    const QString& version = *current;
    if (mTreeValid && version == mVersion)
        return 0;
    mTreeValid = false;
    ++mGeneration;
    // Row ids this connection found stay valid only as long as the catalog does not change.
    mConnection->store()->ForgetFoundRows();
    StoreResult<std::shared_ptr<const CatalogTree>> fresh =
        mKeeper ? mKeeper->Fresh() : CatalogTree::Read(*mConnection);
    if (!fresh) {
        mTree = CatalogTree::Empty();
        return fresh.error();
    }
    mTree = std::move(fresh).value();
    mVersion = version;
    mTreeValid = true;
    return 0;
}

StoreError WebCatalog::ReadEntry(const QString& table, const QString& name,
                                 std::array<QString, 6>& texts, bool& found) {
    texts = {};
    found = false;
    if (!mConnection)
        return kStoreMisuse;
    std::vector<int> columns;
    columns.reserve(kTextColumnCount);
    for (int k = 0; k < kTextColumnCount; ++k)
        columns.push_back(TextColumn(k));
    const StoreResult<FoundRow> read =
        mConnection->store()->FindRowByName(table, kNameColumn, name, columns);
    if (!read)
        return read.error();
    if (const FoundRow& row = *read) {
        std::copy(row->begin(), row->end(), texts.begin());
        found = true;
    }
    return {};
}

StoreError WebCatalog::ReadEntryRow(const QString& table, const QString& name, EntryColumns& row,
                                    bool& found) {
    row = EntryColumns{};
    found = false;
    if (!mConnection)
        return kStoreMisuse;
    std::vector<int> columns;
    for (int c = kNameColumn; c <= kStampColumn; ++c)
        columns.push_back(c);
    const StoreResult<FoundRow> read =
        mConnection->store()->FindRowByName(table, kNameColumn, name, columns);
    if (!read)
        return read.error();
    if (const FoundRow& texts = *read) {
        for (int c = kNameColumn; c <= kStampColumn && size_t(c - kNameColumn) < texts->size(); ++c)
            row.column(c) = texts->at(size_t(c - kNameColumn));
        found = true;
    }
    return {};
}

StoreResult<VersionHistory> WebCatalog::ReadVersions(const QString& table, const QString& name) {
    if (!mConnection)
        return StoreError(kStoreMisuse);
    return mConnection->store()->ReadVersions(table, name);
}

StoreError WebCatalog::ReadHelp(std::array<QString, 4>& texts) {
    texts = {};
    if (!mConnection)
        return kStoreMisuse;
    TableSnapshot rows;
    if (StoreError error = rows.Read(*mConnection, kLogTable, QString(), {0, 1, 2, 3});
        error.failed())
        return IsStoreFailure(error) ? error : StoreError(); // no help table: empty pages
    if (rows.rowCount() > 0) {
        for (int k = 0; k < 4; ++k)
            texts[size_t(k)] = rows.at(0, k).toString();
    }
    return 0;
}

namespace {

// The text boxes a hit's stretch of text may come from, the most telling first: description,
// declaration, example (indexes of kSearchedColumns).
constexpr std::array<int, 3> kShownBoxes = {3, 1, 2};

// A row's texts in the order of kSearchedColumns.
using SearchedTexts = std::array<QStringView, 4>;

SearchedTexts TextsOf(const TableSnapshot& rows, int row) {
    return {rows.at(row, 0), rows.at(row, 1), rows.at(row, 2), rows.at(row, 3)};
}

// Where the hit was found, for showing it: the caption marked where the name holds the text,
// and a stretch of the first text box that holds it, else the beginning of the first that is not
// empty.
FoundEntry DescribeHit(const SearchedTexts& texts, const QString& prefix,
                       const std::array<bool, 4>& tested, const TextMatcher& matcher) {
    FoundEntry hit;
    const QStringView name = texts[0];
    hit.caption = prefix + name;
    const qsizetype length = matcher.wanted().size();
    if (tested[0]) {
        if (const qsizetype at = matcher.IndexIn(name); at >= 0) {
            hit.inCaption = true;
            hit.captionParts.before = prefix + name.left(at);
            hit.captionParts.found = name.mid(at, length).toString();
            hit.captionParts.after = name.mid(at + length).toString();
        }
    }
    for (const int box : kShownBoxes) {
        if (!tested[size_t(box)])
            continue;
        const QStringView text = texts[size_t(box)];
        if (const qsizetype at = matcher.IndexIn(text); at >= 0) {
            hit.box = box;
            hit.text = MakeSnippet(text, at, length);
            return hit;
        }
    }
    for (const int box : kShownBoxes) {
        if (!texts[size_t(box)].isEmpty()) {
            hit.box = box;
            hit.text = MakeSnippet(texts[size_t(box)], 0, 0);
            return hit;
        }
    }
    return hit;
}

// A table with this many of the page's hits or fewer has them looked up one by one by their
// names (through the name's index on the server); one with more is read whole, in one go.
constexpr int kHitsLookedUp = 8;

// The page's hits `from` to `to` of one table (whose hits are `begin` to `end` of `hits`), each
// looked up by its name into `described`. False, with nothing described, where a lookup cannot
// tell the hit's row: a name another hit of the table has too, a row gone or no longer holding
// the text; the table is then read whole.
StoreResult<bool> DescribeByName(CatalogStore& store, const QString& table,
                                 const std::vector<FullSearchHit>& hits, int begin, int end,
                                 int from, int to, const std::array<bool, 4>& tested,
                                 const TextMatcher& matcher, std::vector<FoundEntry>& described) {
    const QString prefix = CategoryOfTable(table) + QLatin1Char('.');
    const std::vector<int> columns(kSearchedColumns.begin(), kSearchedColumns.end());
    for (int i = from; i < to; ++i) {
        const QString& name = hits[size_t(i)].name;
        // Names alike in the German order stand together; among them, one that is the same.
        for (const int step : {-1, 1}) {
            for (int j = i + step; j >= begin && j < end; j += step) {
                if (GermanCompare(hits[size_t(j)].name, name) != 0)
                    break;
                if (hits[size_t(j)].name == name)
                    return false;
            }
        }
        const StoreResult<FoundRow> row = store.FindRowByName(table, kNameColumn, name, columns);
        if (!row)
            return row.error();
        if (!*row || (*row)->size() != columns.size())
            return false;
        const std::vector<QString>& found = **row;
        const SearchedTexts texts = {found[0], found[1], found[2], found[3]};
        bool holds = false;
        for (size_t c = 0; c < texts.size() && !holds; ++c)
            holds = tested[c] && matcher.Matches(texts[c]);
        if (!holds)
            return false;
        described.push_back(DescribeHit(texts, prefix, tested, matcher));
    }
    return true;
}

} // namespace

StoreError WebCatalog::Search(const SearchQuery& query, StopSignal& stop, SearchResults& results) {
    results = SearchResults{};
    if (!mConnection)
        return kStoreMisuse;
    if (stop.Stopped())
        return kStoreStopped;
    stop.Arm(mConnection->store()->MakeInterrupt());
    const auto disarm = qScopeGuard([&stop] { stop.Disarm(); });
    // The tree as this search began: a change meanwhile does not pull it away.
    const std::shared_ptr<const CatalogTree> tree = mTree;
    QStringList tables;
    for (const WebCategory& category : tree->categories())
        tables << category.table;
    // Which rows hold the text: from the catalog's index where it can tell, else by reading
    // every row; either way all hits counted.
    FullSearch search(query.text, query.tested);
    if (!search.Run(*mConnection, tables, [&stop](const FullSearch&) { return !stop.Stopped(); }) ||
        stop.Stopped())
        return kStoreStopped;
    // A partial result is never passed off as the whole one.
    if (search.readError().failed())
        return search.readError();
    results.total = int(search.hits().size());
    results.rowsSearched = search.rowsLookedAt();
    // What the page shows of its hits: only the tables that hold them are looked at, and each
    // hit described is tested again, so the page holds what reading every row gives.
    const std::vector<FullSearchHit>& hits = search.hits();
    const int last = query.first + query.count;
    std::vector<int> firstHit(size_t(tables.size()) + 1, 0); // each table's first hit's place
    for (const FullSearchHit& hit : hits)
        ++firstHit[size_t(hit.table) + 1];
    for (size_t t = 1; t < firstHit.size(); ++t)
        firstHit[t] += firstHit[t - 1];
    const TextMatcher matcher(query.text); // one for the whole search
    std::vector<std::vector<FoundEntry>> described(size_t(tables.size()));
    std::vector<qsizetype> readWhole;
    QStringList wholeTables;
    for (qsizetype t = 0; t < tables.size(); ++t) {
        const int begin = firstHit[size_t(t)];
        const int end = firstHit[size_t(t) + 1];
        const int from = std::max(begin, query.first);
        const int to = std::min(end, last);
        if (from >= to)
            continue; // no hit of the page is here
        if (stop.Stopped())
            return kStoreStopped;
        if (to - from <= kHitsLookedUp) {
            const StoreResult<bool> looked =
                DescribeByName(*mConnection->store(), tables.at(t), hits, begin, end, from, to,
                               query.tested, matcher, described[size_t(t)]);
            if (!looked)
                return stop.Stopped() ? StoreError(kStoreStopped) : looked.error();
            if (*looked)
                continue;
            described[size_t(t)].clear();
        }
        readWhole.push_back(t);
        wholeTables << tables.at(t);
    }
    const std::vector<int> columns(kSearchedColumns.begin(), kSearchedColumns.end());
    ReadAhead(*mConnection, wholeTables, kFunctionColumn, columns);
    TableSnapshot snapshot;
    for (const qsizetype t : readWhole) {
        if (stop.Stopped())
            return kStoreStopped;
        if (StoreError error = snapshot.Read(*mConnection, tables.at(t), kFunctionColumn, columns,
                                             TableKind::Table);
            error.failed())
            return stop.Stopped() ? StoreError(kStoreStopped) : error;
        const QString prefix = CategoryOfTable(tables.at(t)) + QLatin1Char('.');
        int place = firstHit[size_t(t)];
        for (int r = 0; r < snapshot.rowCount() && place < last; ++r) {
            if (!SearchHit(snapshot, r, query.tested, matcher))
                continue;
            if (place >= query.first)
                described[size_t(t)].push_back(
                    DescribeHit(TextsOf(snapshot, r), prefix, query.tested, matcher));
            ++place;
        }
    }
    for (std::vector<FoundEntry>& table : described) {
        for (FoundEntry& hit : table)
            results.page.push_back(std::move(hit));
    }
    return 0;
}

} // namespace qh
