#include "CaptionList.h"

#include <algorithm>

namespace qh {

void CaptionList::SetCaptions(QStringList captions) {
    std::vector<Item> items;
    items.reserve(size_t(captions.size()));
    for (QString& caption : captions) {
        QString key = caption.toCaseFolded();
        items.push_back({std::move(key), std::move(caption)});
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (const int c = QString::compare(a.key, b.key); c != 0)
            return c < 0;
        return a.text < b.text;
    });
    beginResetModel();
    mItems = std::move(items);
    endResetModel();
}

int CaptionList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(mItems.size());
}

QVariant CaptionList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(mItems.size()))
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return mItems[size_t(index.row())].text;
    return QVariant();
}

int CaptionList::LowerBound(const QString& key) const {
    const auto it =
        std::lower_bound(mItems.begin(), mItems.end(), key, [](const Item& item, const QString& k) {
            return QString::compare(item.key, k) < 0;
        });
    return int(it - mItems.begin());
}

int CaptionList::FindExact(const QString& text) const {
    const QString key = text.toCaseFolded();
    const int row = LowerBound(key);
    return row < int(mItems.size()) && mItems[size_t(row)].key == key ? row : -1;
}

int CaptionList::FindPrefix(const QString& text) const {
    const QString key = text.toCaseFolded();
    const int row = LowerBound(key);
    return row < int(mItems.size()) && mItems[size_t(row)].key.startsWith(key) ? row : -1;
}

} // namespace qh
