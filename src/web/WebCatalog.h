#pragma once

#include "catalogdb/CatalogChoice.h"
#include "catalogdb/EntryVersion.h"
#include "catalogdb/StoreError.h"
#include "web/CatalogTree.h"
#include "web/WebSearch.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

namespace qh {

class Connection;
class StopSignal;
class TreeKeeper;

// The catalog as the web view reads it: opened read-only, the tree and the quick-find list kept
// for as long as the catalog does not change, and everything else read anew on every request.
// Lives in one thread; every worker and search thread has one of its own, with its own
// connection, and they share the one tree a TreeKeeper keeps.
class WebCatalog {
public:
    // With a keeper, the tree is the keeper's, shared with every other reader of it; without,
    // this catalog reads a tree of its own.
    WebCatalog(QString programFolder, QString option, TreeKeeper* keeper = nullptr);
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

    // Makes the tree match the catalog as it is now: read again when anyone changed it since
    // (by the keeper, once for all its readers). 0, or the failure (the tree is then empty,
    // never a part of it).
    StoreError Refresh();

    // After a look at the catalog that failed only after a long wait (a server that does not
    // answer), the looks in the next moments fail the same way at once: the readers who came
    // while it was asked get its answer, instead of each waiting as long again. For tests: the
    // length of that moment for every catalog of the process; 0 restores the usual.
    static void SetPauseAfterSlowFailureMs(int ms);

    // Counts the changes of the catalog this catalog has seen: whatever was made from the
    // catalog under an older count is out of date.
    quint64 generation() const { return mGeneration; }

    // The tree as the last Refresh found it; the references below stay valid until the next.
    const std::shared_ptr<const CatalogTree>& tree() const { return mTree; }
    const std::vector<WebCategory>& categories() const { return mTree->categories(); }
    // Every entry caption, in the quick-find list's order.
    const QStringList& captions() const { return mTree->captions(); }
    int entryCount() const { return mTree->entryCount(); }
    QString Caption(TreePlace place) const { return mTree->Caption(place); }
    // See CatalogTree.
    std::optional<TreePlace> FindCaption(const QString& caption) const {
        return mTree->FindCaption(caption);
    }
    std::optional<TreePlace> FindJumpTarget(const QString& text) const {
        return mTree->FindJumpTarget(text);
    }
    std::optional<TreePlace> FindQuickTarget(const QString& text) const {
        return mTree->FindQuickTarget(text);
    }
    QStringList CaptionsContaining(const QString& text, int limit, bool notAtStart) const {
        return mTree->CaptionsContaining(text, limit, notAtStart);
    }
    std::optional<TreePlace> FindName(const QString& name) const { return mTree->FindName(name); }
    int FindCategory(const QString& name) const { return mTree->FindCategory(name); }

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

    QString mProgramFolder;
    QString mOption;
    TreeKeeper* mKeeper;
    CatalogChoice mChoice;
    std::unique_ptr<Connection> mConnection;
    QString mVersion;
    // The last look's failure, when it came after a long wait, and when it came.
    std::optional<StoreError> mSlowFailure;
    QElapsedTimer mSlowFailureAt;
    bool mTreeValid = false;
    quint64 mGeneration = 0;
    std::shared_ptr<const CatalogTree> mTree = CatalogTree::Empty();
};

} // namespace qh
