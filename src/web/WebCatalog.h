#pragma once

#include "catalogdb/CatalogChoice.h"
#include "catalogdb/EntryVersion.h"
#include "catalogdb/StoreError.h"
#include "web/WebSearch.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qh {

class Connection;
class StopSignal;

// One category as the window's tree shows it: the table's name and its entry names in the
// window's order.
struct WebCategory {
    QString table;
    QStringList names;
    QHash<QString, int> firstByName; // the first place of each name
    // The category's letters as the quick find and the command line compare them: lower case,
    // and composed (NFC), so that "ü" typed as "u" and a combining mark finds the same as "ü".
    QString folded;
};

// Where an entry stands in the tree: its category and its place there.
struct TreePlace {
    int category = -1;
    int entry = -1;
};

// The catalog as the web view reads it: opened read-only, the tree and the quick-find list kept
// for as long as the catalog does not change, and everything else read anew on every request.
// Lives in one thread; every worker has one of its own.
class WebCatalog {
public:
    WebCatalog(QString programFolder, QString option);
    ~WebCatalog();
    WebCatalog(const WebCatalog&) = delete;
    WebCatalog& operator=(const WebCatalog&) = delete;

    // Opens the catalog: Data.mdb read-only, or the server catalog in read-only transactions.
    // False with a German reason.
    bool Open(QString* reason);
    // Where the catalog is, for the start line: the file or the server without password.
    QString Describe() const;
    // The connection, open after Open.
    Connection* connection() const { return mConnection.get(); }

    // Makes the tree match the catalog as it is now: read again when anyone changed it since.
    // 0, or the failure (the tree is then empty, never a part of it).
    StoreError Refresh();

    // After a look at the catalog that failed only after a long wait (a server that does not
    // answer), the looks in the next moments fail the same way at once: the readers who came
    // while it was asked get its answer, instead of each waiting as long again. For tests: the
    // length of that moment for every catalog of the process; 0 restores the usual.
    static void SetPauseAfterSlowFailureMs(int ms);

    // Counts the readings of the tree: whatever was made from the catalog under an older count
    // is out of date.
    quint64 generation() const { return mGeneration; }

    const std::vector<WebCategory>& categories() const { return mCategories; }
    // Every entry caption, in the quick-find list's order.
    const QStringList& captions() const { return mCaptions; }
    int entryCount() const { return int(mCaptions.size()); }
    QString Caption(TreePlace place) const;

    // The entry whose caption is exactly this, in tree order; nullopt when none is.
    std::optional<TreePlace> FindCaption(const QString& caption) const;
    // The command line's rule: letter case aside, "category.name" or a bare name.
    std::optional<TreePlace> FindJumpTarget(const QString& text) const;
    // The quick find's rule: the first entry in tree order whose caption begins with the text,
    // letter case aside.
    std::optional<TreePlace> FindQuickTarget(const QString& text) const;
    // Captions that hold the text anywhere, letter case and composition aside, in the quick-find
    // list's order: at most `limit`, and none that begins with it when `notAtStart`.
    QStringList CaptionsContaining(const QString& text, int limit, bool notAtStart) const;
    // The first entry whose name is exactly this (the help page's link to "SetDebugInfo").
    std::optional<TreePlace> FindName(const QString& name) const;
    // The category whose name (the table's without "_") is this.
    int FindCategory(const QString& name) const;

    // The six texts of the entry, from the first row of its table with that name; `found` false
    // when there is none (any longer). 0 or the failure.
    StoreError ReadEntry(const QString& table, const QString& name, std::array<QString, 6>& texts,
                         bool& found);
    // The entry's columns from the name to the stamp, from the first row of its table with that
    // name; `found` false when there is none. 0 or the failure.
    StoreError ReadEntryRow(const QString& table, const QString& name, EntryColumns& row,
                            bool& found);
    // The entry's versions, newest first.
    StoreResult<VersionHistory> ReadVersions(const QString& table, const QString& name);
    // The four help texts of "_Log_" (empty when it has no row).
    StoreError ReadHelp(std::array<QString, 4>& texts);
    // The search dialog's search: the rows that hold the text (ignoring case) in one of the
    // tested columns, categories in tree order and entries in name order; all of them counted,
    // the page's described. Ends early with kStoreStopped once `stop` says so. The one way the
    // pages search, whatever finds the rows.
    StoreError Search(const SearchQuery& query, StopSignal& stop, SearchResults& results);

private:
    bool OpenConnection(QString* reason);
    StoreResult<QString> CurrentVersion();
    StoreError LoadTree();

    QString mProgramFolder;
    QString mOption;
    CatalogChoice mChoice;
    std::unique_ptr<Connection> mConnection;
    QString mVersion;
    // The last look's failure, when it came after a long wait, and when it came.
    std::optional<StoreError> mSlowFailure;
    QElapsedTimer mSlowFailureAt;
    bool mTreeValid = false;
    quint64 mGeneration = 0;
    std::vector<WebCategory> mCategories;
    // Each category by its name (the table's without "_"), the first where names repeat.
    QHash<QString, int> mCategoryByName;
    QStringList mCaptions;
    // Every caption folded (see WebCategory), one after the other with a line break before each,
    // and where each begins: the search as one types reads it in one pass.
    QString mFoldedCaptions;
    std::vector<qsizetype> mFoldedStarts;
};

// Lower case and composed (NFC): how the quick find compares letters.
QString FoldedForFinding(const QString& text);

} // namespace qh
