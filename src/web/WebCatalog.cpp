#include "web/WebCatalog.h"

#include "catalogdb/CatalogColumns.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/Connection.h"
#include "catalogdb/EntrySearch.h"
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

// Where the hit was found, for showing it: the caption marked where the name holds the text,
// and a stretch of the first text box that holds it, else the beginning of the first that is not
// empty.
FoundEntry DescribeHit(const TableSnapshot& rows, int row, const QString& prefix,
                       const std::array<bool, 4>& tested, const TextMatcher& matcher) {
    FoundEntry hit;
    const QStringView name = rows.at(row, 0);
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
        const QStringView text = rows.at(row, box);
        if (const qsizetype at = matcher.IndexIn(text); at >= 0) {
            hit.box = box;
            hit.text = MakeSnippet(text, at, length);
            return hit;
        }
    }
    for (const int box : kShownBoxes) {
        if (!rows.at(row, box).isEmpty()) {
            hit.box = box;
            hit.text = MakeSnippet(rows.at(row, box), 0, 0);
            return hit;
        }
    }
    return hit;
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
    const std::vector<int> columns(kSearchedColumns.begin(), kSearchedColumns.end());
    // The tree as this search began: a change meanwhile does not pull it away.
    const std::shared_ptr<const CatalogTree> tree = mTree;
    QStringList tables;
    for (const WebCategory& category : tree->categories())
        tables << category.table;
    ReadAhead(*mConnection, tables, kFunctionColumn, columns);
    TableSnapshot snapshot;
    const TextMatcher matcher(query.text); // one for the whole search
    const int last = query.first + query.count;
    for (const WebCategory& category : tree->categories()) {
        if (stop.Stopped())
            return kStoreStopped;
        if (StoreError error = snapshot.Read(*mConnection, category.table, kFunctionColumn, columns,
                                             TableKind::Table);
            error.failed()) {
            if (stop.Stopped())
                return kStoreStopped;
            // A partial result is never passed off as the whole one.
            if (IsStoreFailure(error))
                return error;
            continue;
        }
        const QString prefix = CategoryOfTable(category.table) + QLatin1Char('.');
        for (int r = 0; r < snapshot.rowCount(); ++r) {
            ++results.rowsSearched;
            if (!SearchHit(snapshot, r, query.tested, matcher))
                continue;
            if (results.total >= query.first && results.total < last)
                results.page.push_back(DescribeHit(snapshot, r, prefix, query.tested, matcher));
            ++results.total;
        }
    }
    return 0;
}

} // namespace qh
