#include "browser/CaptionList.h"

#include "catalogdb/CaptionOrder.h"
#include "catalogdb/GermanOrder.h"

#include <QTreeWidget>
#include <algorithm>
#include <numeric>

namespace qh {

namespace {

bool Before(const QString& a, const QString& b) {
    return GermanCompare(a, b) < 0;
}

// Letters whose lower case does not sort as they do in the first step of the German order (the
// Angstrom sign lowers to an accented letter, the dotted capital I to two letters), and
// surrogates, which are looked at as pairs: a caption with one is not found by the primary
// order alone.
const std::vector<bool>& OddLetters() {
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
    return odd;
}

bool HasOddLetter(QStringView text) {
    // Plain ASCII, as most captions are, needs no table.
    const auto first =
        std::find_if(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x80; });
    if (first == text.end())
        return false;
    const std::vector<bool>& odd = OddLetters();
    return std::any_of(first, text.end(), [&](QChar c) { return odd[c.unicode()]; });
}

// Items of the primary prefix range this small are looked at one by one; a larger range is
// searched in tree order, which for a short prefix ends after a few nodes.
constexpr int kFewItems = 64;

} // namespace

void CaptionList::SetCaptions(QStringList captions, QTreeWidget* tree, std::vector<int> starts,
                              const std::vector<bool>& sortedRuns) {
    if (starts.empty() || starts.front() != 0 || starts.back() != int(captions.size()) ||
        !std::is_sorted(starts.begin(), starts.end())) {
        SetCaptions(std::move(captions)); // not a load's runs: sorted, without nodes
        return;
    }
    mStarts = std::move(starts); // before Reset, which the merge below does not need
    MergeRuns(captions, sortedRuns);
    std::vector<int> order = std::move(mOrder);
    std::vector<int> rowOfOrder = std::move(mRowOfOrder);
    std::vector<int> categoryStarts = std::move(mStarts);
    Reset(std::move(captions));
    mTree = tree;
    mStarts = std::move(categoryStarts);
    mOrder = std::move(order);
    mRowOfOrder = std::move(rowOfOrder);
    mHasNodes = true;
    for (int row = 0; row < int(mItems.size()); ++row) {
        if (HasOddLetter(mItems.at(row)))
            mOddRows.push_back(row);
    }
}

void CaptionList::MergeRuns(QStringList& captions, const std::vector<bool>& sortedRuns) {
    mOrder.clear();
    mRowOfOrder.clear();
    // Runs in order one after another, each sorted, are the whole list sorted: nothing moves.
    bool sorted = true;
    int lastOfRun = -1;
    for (size_t c = 0; c + 1 < mStarts.size() && sorted; ++c) {
        const int first = mStarts[c];
        const int end = mStarts[c + 1];
        if (first == end)
            continue;
        const bool known = c < sortedRuns.size() && sortedRuns[c];
        sorted =
            (lastOfRun < 0 || !Before(captions.at(first), captions.at(lastOfRun))) &&
            (known || std::is_sorted(captions.begin() + first, captions.begin() + end, Before));
        lastOfRun = end - 1;
    }
    if (sorted)
        return;

    // Otherwise the places in tree order are sorted, each run on its own (stable, should one
    // not be in order), then merged pairwise; runs that follow each other in order cost one
    // comparison.
    std::vector<int> order(size_t(captions.size()));
    std::iota(order.begin(), order.end(), 0);
    const auto before = [&](int a, int b) { return Before(captions.at(a), captions.at(b)); };
    std::vector<size_t> bounds{0};
    for (size_t c = 1; c < mStarts.size(); ++c) {
        if (size_t(mStarts[c]) > bounds.back())
            bounds.push_back(size_t(mStarts[c]));
    }
    for (size_t r = 0; r + 1 < bounds.size(); ++r) {
        const auto first = order.begin() + std::ptrdiff_t(bounds[r]);
        const auto last = order.begin() + std::ptrdiff_t(bounds[r + 1]);
        if (!std::is_sorted(first, last, before))
            std::stable_sort(first, last, before);
    }
    while (bounds.size() > 2) {
        std::vector<size_t> merged{0};
        for (size_t r = 0; r + 1 < bounds.size(); r += 2) {
            if (r + 2 >= bounds.size()) {
                merged.push_back(bounds[r + 1]);
                break;
            }
            const auto first = order.begin() + std::ptrdiff_t(bounds[r]);
            const auto middle = order.begin() + std::ptrdiff_t(bounds[r + 1]);
            const auto last = order.begin() + std::ptrdiff_t(bounds[r + 2]);
            if (before(*middle, *(middle - 1)))
                std::inplace_merge(first, middle, last, before); // stable
            merged.push_back(bounds[r + 2]);
        }
        bounds = std::move(merged);
    }
    QStringList items;
    items.reserve(captions.size());
    for (const int at : order)
        items.append(std::move(captions[at]));
    captions = std::move(items);
    mRowOfOrder.resize(order.size());
    for (size_t row = 0; row < order.size(); ++row)
        mRowOfOrder[size_t(order[row])] = int(row);
    mOrder = std::move(order);
}

void CaptionList::SetCaptions(QStringList captions) {
    SortCaptions(captions);
    Reset(std::move(captions));
}

void CaptionList::Reset(QStringList items) {
    beginResetModel();
    mItems = std::move(items);
    mTree = nullptr;
    mStarts.clear();
    mOrder.clear();
    mRowOfOrder.clear();
    mOddRows.clear();
    mHasNodes = false;
    endResetModel();
}

void CaptionList::ForgetNodes() {
    mHasNodes = false;
    mTree = nullptr;
    mStarts.clear();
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

int CaptionList::FindExact(const QString& text) const {
    return FindCaptionExact(mItems, text);
}

int CaptionList::FindPrefix(const QString& text) const {
    return FindCaptionPrefix(mItems, text);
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
    if (!mHasNodes || !mTree || row < 0 || row >= int(mItems.size()))
        return nullptr;
    const int order = OrderOf(row);
    const auto next = std::upper_bound(mStarts.begin(), mStarts.end(), order);
    const int category = int(next - mStarts.begin()) - 1;
    if (category < 0 || category >= mTree->topLevelItemCount())
        return nullptr;
    return mTree->topLevelItem(category)->child(order - mStarts[size_t(category)]);
}

int CaptionList::RowOf(const QTreeWidgetItem* node, const QString& caption) const {
    if (!mHasNodes || !node)
        return -1;
    for (int row = LowerBound(caption);
         row < int(mItems.size()) && GermanComparePrimary(mItems.at(row), caption) == 0; ++row) {
        if (mItems.at(row) == caption && NodeOf(row) == node)
            return row;
    }
    return -1;
}

QTreeWidgetItem* CaptionList::FirstNodeWithPrefix(const QString& text) const {
    if (!mHasNodes || text.isEmpty())
        return nullptr;
    const QString lower = text.toLower();
    const bool oddText = HasOddLetter(text);
    const auto matches = [&](int row) {
        const QString& item = mItems.at(row);
        if (oddText || HasOddLetter(item))
            return item.toLower().startsWith(lower);
        // Without odd letters every unit lowers on its own: no lower-case copy is needed.
        if (item.size() < lower.size())
            return false;
        for (qsizetype i = 0; i < lower.size(); ++i) {
            if (item.at(i).toLower() != lower.at(i))
                return false;
        }
        return true;
    };
    int best = -1; // the matching item first in tree order
    const auto take = [&](int row) {
        if ((best < 0 || OrderOf(row) < OrderOf(best)) && matches(row))
            best = row;
    };
    if (oddText) {
        for (int row = 0; row < int(mItems.size()); ++row)
            take(row);
    } else if (mRowOfOrder.empty()) {
        // A caption that begins with the text in lower case then begins with it ignoring
        // accents and case too, which the German order keeps together; captions with an odd
        // letter are looked at besides. The list is in tree order: the first that matches is
        // the one.
        for (int row = LowerBound(text);
             row < int(mItems.size()) && best < 0 && GermanPrimaryStartsWith(mItems.at(row), text);
             ++row) {
            if (matches(row))
                best = row;
        }
        for (const int row : mOddRows)
            take(row);
    } else {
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
    return best < 0 ? nullptr : NodeOf(best);
}

} // namespace qh
