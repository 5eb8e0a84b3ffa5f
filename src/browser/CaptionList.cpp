#include "browser/CaptionList.h"

#include "catalogdb/GermanOrder.h"

#include <algorithm>

namespace qh {

void CaptionList::SetCaptions(QStringList captions) {
    std::sort(captions.begin(), captions.end(),
              [](const QString& a, const QString& b) { return GermanCompare(a, b) < 0; });
    beginResetModel();
    mItems = std::move(captions);
    endResetModel();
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

} // namespace qh
