#include "browser/CaptionList.h"

#include "catalogdb/CaptionOrder.h"

namespace qh {

void CaptionList::SetCaptions(QStringList captions) {
    SortCaptions(captions);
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

int CaptionList::FindExact(const QString& text) const {
    return FindCaptionExact(mItems, text);
}

int CaptionList::FindPrefix(const QString& text) const {
    return FindCaptionPrefix(mItems, text);
}

} // namespace qh
