#pragma once

#include <QAbstractListModel>
#include <QStringList>

namespace qh {

// The items of the quick-find list, kept in the German order the tree uses. Filled in one step
// and sorted once, so that 100 000 captions cost one sort rather than one sorted insert each.
class CaptionList final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void SetCaptions(QStringList captions);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const QString& at(int row) const { return mItems.at(row); }
    // The first item equal to text ignoring case, or -1.
    int FindExact(const QString& text) const;
    // The first item that begins with text ignoring case, or -1.
    int FindPrefix(const QString& text) const;

private:
    QStringList mItems;
};

} // namespace qh
