#include "browser/CaptionList.h"

#include "catalogdb/GermanOrder.h"

#include <algorithm>

namespace qh {

namespace {

struct Ordered {
    QString caption;
    int order = 0; // the place in tree order
};

bool Before(const Ordered& a, const Ordered& b) {
    return GermanCompare(a.caption, b.caption) < 0;
}

// Letters whose lower case does not sort as they do in the first step of the German order (the
// Angstrom sign lowers to an accented letter, the dotted capital I to two letters), and
// surrogates, which are looked at as pairs: a caption with one is not found by the primary
// order alone.
bool IsOddLetter(char16_t unit) {
    static const std::vector<bool> odd = [] {
        std::vector<bool> table(0x10000);
        for (char32_t u = 0x80; u < 0x10000; ++u) {
            const char16_t c = char16_t(u);
            const char16_t lower = char16_t(QChar::toLower(u));
            table[u] = QChar::isSurrogate(u) || QString(QChar(c)).toLower().size() != 1 ||
                       GermanComparePrimary(QStringView(&c, 1), QStringView(&lower, 1)) != 0;
        }
        return table;
    }();
    return unit >= 0x80 && odd[unit];
}

bool HasOddLetter(QStringView text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return IsOddLetter(c.unicode()); });
}

// Items of the primary prefix range this small are looked at one by one; a larger range is
// searched in tree order, which for a short prefix ends after a few nodes.
constexpr int kFewItems = 64;

} // namespace

void CaptionList::SetCaptions(std::vector<Item> items, const std::vector<size_t>& runEnds) {
    std::vector<Ordered> ordered;
    ordered.reserve(items.size());
    std::vector<QTreeWidgetItem*> nodes;
    nodes.reserve(items.size());
    for (Item& item : items) {
        ordered.push_back({std::move(item.caption), int(nodes.size())});
        nodes.push_back(item.node);
    }
    items = {};

    // The runs, each sorted (they come sorted from the tables; one that does not is sorted
    // here), then merged pairwise. Runs in order one after the other, as categories mostly
    // are, cost one comparison each.
    std::vector<size_t> bounds{0};
    for (const size_t end : runEnds) {
        if (end > bounds.back() && end <= ordered.size())
            bounds.push_back(end);
    }
    if (bounds.back() != ordered.size())
        bounds.push_back(ordered.size());
    for (size_t r = 0; r + 1 < bounds.size(); ++r) {
        const auto first = ordered.begin() + std::ptrdiff_t(bounds[r]);
        const auto last = ordered.begin() + std::ptrdiff_t(bounds[r + 1]);
        if (!std::is_sorted(first, last, Before))
            std::stable_sort(first, last, Before);
    }
    while (bounds.size() > 2) {
        std::vector<size_t> merged{0};
        for (size_t r = 0; r + 1 < bounds.size(); r += 2) {
            if (r + 2 >= bounds.size()) {
                merged.push_back(bounds[r + 1]);
                break;
            }
            const auto first = ordered.begin() + std::ptrdiff_t(bounds[r]);
            const auto middle = ordered.begin() + std::ptrdiff_t(bounds[r + 1]);
            const auto last = ordered.begin() + std::ptrdiff_t(bounds[r + 2]);
            if (Before(*middle, *(middle - 1)))
                std::inplace_merge(first, middle, last, Before); // stable
            merged.push_back(bounds[r + 2]);
        }
        bounds = std::move(merged);
    }

    QStringList captions;
    captions.reserve(qsizetype(ordered.size()));
    std::vector<int> order(ordered.size());
    std::vector<int> rowOfOrder(ordered.size());
    for (size_t row = 0; row < ordered.size(); ++row) {
        captions.append(std::move(ordered[row].caption));
        order[row] = ordered[row].order;
        rowOfOrder[size_t(ordered[row].order)] = int(row);
    }
    ordered = {};
    Reset(std::move(captions));
    mNodes = std::move(nodes);
    mOrder = std::move(order);
    mRowOfOrder = std::move(rowOfOrder);
    for (int row = 0; row < int(mItems.size()); ++row) {
        if (HasOddLetter(mItems.at(row)))
            mOddRows.push_back(row);
    }
}

void CaptionList::SetCaptions(QStringList captions) {
    std::stable_sort(captions.begin(), captions.end(),
                     [](const QString& a, const QString& b) { return GermanCompare(a, b) < 0; });
    Reset(std::move(captions));
}

void CaptionList::Reset(QStringList items) {
    beginResetModel();
    mItems = std::move(items);
    mNodes.clear();
    mOrder.clear();
    mRowOfOrder.clear();
    mOddRows.clear();
    endResetModel();
}

void CaptionList::ForgetNodes() {
    mNodes.clear();
    mOrder.clear();
    mRowOfOrder.clear();
    mOddRows.clear();
}

int CaptionList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(mItems.size());
}

QVariant CaptionList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(mItems.size()))
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return mItems.at(index.row());
    return QVariant();
}

int CaptionList::LowerBound(const QString& text) const {
    const auto it = std::lower_bound(
        mItems.begin(), mItems.end(), text,
        [](const QString& item, const QString& t) { return GermanComparePrimary(item, t) < 0; });
    return int(it - mItems.begin());
}

int CaptionList::PrimaryPrefixEnd(int from, const QString& text) const {
    const auto it =
        std::partition_point(mItems.begin() + from, mItems.end(), [&](const QString& item) {
            return GermanPrimaryStartsWith(item, text);
        });
    return int(it - mItems.begin());
}

// Items that match ignoring case lie among those that match ignoring accents as well: the
// search starts where those begin and takes the first that matches letter for letter, as a
// plain scan of the list would.
int CaptionList::FindExact(const QString& text) const {
    for (int row = LowerBound(text);
         row < int(mItems.size()) && GermanComparePrimary(mItems.at(row), text) == 0; ++row) {
        if (QString::compare(mItems.at(row), text, Qt::CaseInsensitive) == 0)
            return row;
    }
    return -1;
}

int CaptionList::FindPrefix(const QString& text) const {
    const QString lower = text.toLower();
    for (int row = LowerBound(text);
         row < int(mItems.size()) && GermanPrimaryStartsWith(mItems.at(row), text); ++row) {
        if (mItems.at(row).toLower().startsWith(lower))
            return row;
    }
    return -1;
}

int CaptionList::SpeltAs(const QString& text, int hint) const {
    if (hint >= 0 && hint < int(mItems.size()) && mItems.at(hint) == text)
        return hint;
    for (int row = LowerBound(text);
         row < int(mItems.size()) && GermanComparePrimary(mItems.at(row), text) == 0; ++row) {
        if (mItems.at(row) == text)
            return row;
    }
    return -1;
}

QTreeWidgetItem* CaptionList::NodeOf(int row) const {
    if (mNodes.empty() || row < 0 || row >= int(mOrder.size()))
        return nullptr;
    return mNodes[size_t(mOrder[size_t(row)])];
}

int CaptionList::RowOf(const QTreeWidgetItem* node, const QString& caption) const {
    if (mNodes.empty() || !node)
        return -1;
    for (int row = LowerBound(caption);
         row < int(mItems.size()) && GermanComparePrimary(mItems.at(row), caption) == 0; ++row) {
        if (mNodes[size_t(mOrder[size_t(row)])] == node)
            return row;
    }
    return -1;
}

QTreeWidgetItem* CaptionList::FirstNodeWithPrefix(const QString& text) const {
    if (mNodes.empty() || text.isEmpty())
        return nullptr;
    const QString lower = text.toLower();
    const auto matches = [&](int row) { return mItems.at(row).toLower().startsWith(lower); };
    int best = -1; // the matching item first in tree order
    const auto take = [&](int row) {
        if ((best < 0 || mOrder[size_t(row)] < mOrder[size_t(best)]) && matches(row))
            best = row;
    };
    if (HasOddLetter(text)) {
        for (int row = 0; row < int(mItems.size()); ++row)
            take(row);
    } else {
        // A caption that begins with the text in lower case then begins with it ignoring
        // accents and case too, which the German order keeps together; captions with an odd
        // letter are looked at besides.
        const int from = LowerBound(text);
        const int to = PrimaryPrefixEnd(from, text);
        if (to - from <= kFewItems) {
            for (int row = from; row < to; ++row)
                take(row);
        } else {
            // Many items begin so: the first in tree order is mostly one of the first nodes.
            for (const int row : mRowOfOrder) {
                if (row >= from && row < to && matches(row)) {
                    best = row;
                    break;
                }
            }
        }
        for (const int row : mOddRows)
            take(row);
    }
    return best < 0 ? nullptr : mNodes[size_t(mOrder[size_t(best)])];
}

} // namespace qh
