#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <vector>

namespace qh {

// The items of the quick-find list, kept sorted ignoring letter case. Filled in one step and
// sorted once, so that 100 000 captions cost one sort rather than one sorted insert each.
class CaptionList final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void SetCaptions(QStringList captions);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const QString& at(int row) const { return mItems[size_t(row)].text; }
    // The first item equal to text ignoring case, or -1.
    int FindExact(const QString& text) const;
    // The first item that begins with text ignoring case, or -1.
    int FindPrefix(const QString& text) const;

private:
    struct Item {
        QString key; // case-folded
        QString text;
    };
    int LowerBound(const QString& key) const;
    std::vector<Item> mItems;
};

} // namespace qh
