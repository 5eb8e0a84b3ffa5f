/*
 * Reads the category tables into a tree that is handed out as const, and answers searches on it
 * with places (category, entry). Read fills the categories, then sorts the captions and joins
 * their folded forms into one string. FindCaption, FindName and FindCategory look up exact names
 * in hashes. FindJumpTarget and FindQuickTarget walk the tree in order and fold names as they go,
 * while CaptionsContaining searches the joined string and maps each hit back to its caption.
 */
#include "web/CatalogTree.h"

#include "catalogdb/CaptionOrder.h"
#include "catalogdb/CatalogColumns.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/TableSnapshot.h"

#include <algorithm>
#include <atomic>

namespace qh {

namespace {

// Counted up before its value is used, so the first reading is 1 and 0 is left for the empty tree.
// The number is taken before the catalog is read, so a reading that fails uses one up too.
std::atomic<int> gReadings{0};

} // namespace

int CatalogTree::Readings() {
    return gReadings.load();
}

StoreResult<std::shared_ptr<const CatalogTree>> CatalogTree::Read(const Connection& connection) {
    auto tree = std::make_shared<CatalogTree>();
    tree->mReading = quint64(++gReadings);
    const StoreResult<QStringList> listing = GetCategoryTables(&connection);
    if (!listing)
        return listing.error();
    TableSnapshot rows;
    QStringList captions;
    for (const QString& table : *listing) {
        WebCategory category;
        category.table = table;
        // As in the window: a table without the usual columns is a category without entries,
        // but a catalog that cannot be read is no catalog at all.
        if (StoreError error =
                rows.Read(connection, table, kFunctionColumn, {kNameColumn}, TableKind::Table);
            error.failed()) {
            // A store failure drops the tree built so far. After another error the category is
            // still added below, without names.
            if (IsStoreFailure(error))
                return error;
        } else {
            const QString prefix = CategoryOfTable(table) + QLatin1Char('.');
            category.names.reserve(rows.rowCount());
            for (int r = 0; r < rows.rowCount(); ++r) {
                const QString name = rows.at(r, 0).toString();
                category.firstByName.insert(name, int(category.names.size()));
                category.names << name;
                captions << prefix + name;
            }
        }
        category.folded = FoldedForFinding(CategoryOfTable(table));
        // The index is the size before push_back, so this has to come first. Where two tables give
        // the same category name, the earlier one keeps it.
        if (!tree->mCategoryByName.contains(CategoryOfTable(table)))
            tree->mCategoryByName.insert(CategoryOfTable(table), int(tree->mCategories.size()));
        tree->mCategories.push_back(std::move(category));
    }
    // Sorted before the folding below, because mFoldedStarts and mCaptions must share their row
    // numbers.
    SortCaptions(captions);
    tree->mCaptions = std::move(captions);
    tree->mFoldedStarts.reserve(size_t(tree->mCaptions.size()));
    // "A.x" and "B.y" give "\na.x\nb.y" with the starts 1 and 5. The line break keeps a hit from
    // running from one caption into the next. The starts are measured in the folded text, as
    // folding can change a caption's length.
    for (const QString& caption : tree->mCaptions) {
        tree->mFoldedCaptions += QLatin1Char('\n');
        tree->mFoldedStarts.push_back(tree->mFoldedCaptions.size());
        tree->mFoldedCaptions += FoldedForFinding(caption);
    }
    tree->mFoldedCaptions.squeeze();
    return std::shared_ptr<const CatalogTree>(std::move(tree));
}

std::shared_ptr<const CatalogTree> CatalogTree::Empty() {
    static const auto empty = std::make_shared<const CatalogTree>();
    return empty;
}

QString FoldedForFinding(const QString& text) {
    return text.toLower().normalized(QString::NormalizationForm_C);
}

QStringList CatalogTree::CaptionsContaining(const QString& text, int limit, bool notAtStart) const {
    QStringList found;
    QString wanted = FoldedForFinding(text);
    // With no line break in it, the wanted text can match only inside one caption. An empty text
    // would match everywhere, so it finds nothing.
    wanted.remove(QLatin1Char('\n'));
    if (wanted.isEmpty())
        return found;
    const QStringView all(mFoldedCaptions);
    for (qsizetype at = all.indexOf(wanted); at >= 0 && found.size() < limit;) {
        // The caption the place lies in, and on past it.
        const auto next = std::upper_bound(mFoldedStarts.begin(), mFoldedStarts.end(), at);
        // The last start at or before the hit: with the starts 1 and 5, a hit at 3 gives row 0 and
        // one at 6 gives row 1. No hit lies before the first start, since position 0 holds a line
        // break.
        const size_t row = size_t(next - mFoldedStarts.begin()) - 1;
        // A caption that begins with the text is passed over whole, even if the text occurs in it
        // again, and does not count towards the limit.
        if (!notAtStart || mFoldedStarts[row] != at)
            found << mCaptions.at(qsizetype(row));
        // Going on at the next caption's start lists a caption once, however often it holds the
        // text.
        const qsizetype end = next == mFoldedStarts.end() ? all.size() : *next;
        at = all.indexOf(wanted, end);
    }
    return found;
}

// The place must come from this tree; a default TreePlace (-1, -1) is out of range.
QString CatalogTree::Caption(TreePlace place) const {
    const WebCategory& category = mCategories.at(size_t(place.category));
    return EntryCaption(category.table, category.names.at(place.entry));
}

std::optional<TreePlace> CatalogTree::FindCaption(const QString& caption) const {
    // The category's name may hold points itself: try every point in turn, as the tree would
    // be read from its first category to its last.
    std::optional<TreePlace> first;
    // "A.B.c" is tried as category "A" with entry "B.c", then as "A.B" with "c". If both exist,
    // the category that stands earlier in the tree wins.
    for (qsizetype dot = caption.indexOf(QLatin1Char('.')); dot >= 0;
         dot = caption.indexOf(QLatin1Char('.'), dot + 1)) {
        const auto category = mCategoryByName.constFind(caption.left(dot));
        if (category == mCategoryByName.constEnd())
            continue;
        const WebCategory& names = mCategories[size_t(category.value())];
        const auto entry = names.firstByName.constFind(caption.mid(dot + 1));
        if (entry == names.firstByName.constEnd())
            continue;
        if (!first || category.value() < first->category)
            first = TreePlace{category.value(), entry.value()};
    }
    return first;
}

std::optional<TreePlace> CatalogTree::FindJumpTarget(const QString& text) const {
    QString target = FoldedForFinding(text);
    QString categoryPart;
    if (target.contains(QLatin1Char('.'))) {
        const CaptionParts parts = SplitCaption(target);
        // While this part stays empty, as for a bare name, the loop below searches all categories.
        categoryPart = CategoryOfTable(parts.table);
        if (!parts.name.isEmpty())
            target = parts.name;
    }
    for (int c = 0; c < int(mCategories.size()); ++c) {
        const WebCategory& category = mCategories[size_t(c)];
        if (!categoryPart.isEmpty() && category.folded != categoryPart)
            continue;
        for (int e = 0; e < int(category.names.size()); ++e) {
            if (FoldedForFinding(category.names.at(e)) == target)
                return TreePlace{c, e};
        }
    }
    return std::nullopt;
}

std::optional<TreePlace> CatalogTree::FindQuickTarget(const QString& text) const {
    const QString typed = FoldedForFinding(text);
    if (typed.isEmpty())
        return std::nullopt;
    for (int c = 0; c < int(mCategories.size()); ++c) {
        const WebCategory& category = mCategories[size_t(c)];
        // Without entries there is no place 0 to return.
        if (category.names.isEmpty())
            continue;
        const QString prefix = category.folded + QLatin1Char('.');
        // The typed text ends in the category's name: its first entry begins with it.
        if (typed.size() <= prefix.size()) {
            // For the category "abc", typing "ab" or "abc." leads to its first entry.
            if (prefix.startsWith(typed))
                return TreePlace{c, 0};
            continue;
        }
        if (!typed.startsWith(prefix))
            continue;
        // Never empty here, since the typed text is longer than the prefix: "abc.de" leaves "de"
        // to compare with the names.
        const QStringView rest = QStringView(typed).mid(prefix.size());
        for (int e = 0; e < int(category.names.size()); ++e) {
            if (FoldedForFinding(category.names.at(e)).startsWith(rest))
                return TreePlace{c, e};
        }
    }
    return std::nullopt;
}

std::optional<TreePlace> CatalogTree::FindName(const QString& name) const {
    // Letter case counts here, and the earliest category that has the name wins.
    for (int c = 0; c < int(mCategories.size()); ++c) {
        const auto it = mCategories[size_t(c)].firstByName.constFind(name);
        if (it != mCategories[size_t(c)].firstByName.constEnd())
            return TreePlace{c, it.value()};
    }
    return std::nullopt;
}

int CatalogTree::FindCategory(const QString& name) const {
    return mCategoryByName.value(name, -1);
}

} // namespace qh
