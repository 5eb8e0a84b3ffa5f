#pragma once

#include "catalogdb/StoreError.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace qh {

class Connection;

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

// The catalog's tree as the window shows it, with the quick-find list: read once from the
// catalog and never changed after, so that every worker and search thread of the server reads
// the one copy at the same time (TreeKeeper hands it out). A change of the catalog makes a new
// tree; who still holds the old one keeps it until it lets go.
class CatalogTree {
public:
    // Reads the tree through the connection. A table without the usual columns is a category
    // without entries, as in the window; a catalog that cannot be read gives the failure, never
    // a part of the tree.
    static StoreResult<std::shared_ptr<const CatalogTree>> Read(const Connection& connection);
    // The tree of a catalog that could not be read: no category.
    static std::shared_ptr<const CatalogTree> Empty();
    // How many trees this process has read, for the tests and the benchmarks.
    static int Readings();

    // Which reading of this process made the tree: a later one has a larger number; 0 for the
    // empty tree.
    quint64 reading() const { return mReading; }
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
    // The category whose name (the table's without "_") is this; -1 when none is.
    int FindCategory(const QString& name) const;

private:
    quint64 mReading = 0;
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
