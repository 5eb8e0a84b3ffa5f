#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace qh {

// The items of the quick-find list, kept in the German order the tree uses, and the tree node each
// item stands for. Filled in one step from the loader's runs (one per category, each already in
// that order), which are merged rather than sorted again, so that a million captions cost no
// sort.
class CaptionList final : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // A load's captions in tree order, with the tree they come from: the entries of category
    // node c are captions[starts[c]] to captions[starts[c + 1] - 1], already in the German
    // order (a run that is not is sorted here). Among equal captions the first in tree order
    // comes first. `sortedRuns[c]` true says that run c is known to be in that order, so it is
    // not looked through again.
    void SetCaptions(QStringList captions, QTreeWidget* tree, std::vector<int> starts,
                     const std::vector<bool>& sortedRuns = {});
    // Captions without nodes, in any order (sorted here).
    void SetCaptions(QStringList captions);
    // The tree is being filled anew: the nodes are no longer those of the list.
    void ForgetNodes();
    bool HasNodes() const { return mHasNodes; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const QString& at(int row) const { return mItems.at(row); }
    // The first item equal to text ignoring case, or -1.
    int FindExact(const QString& text) const;
    // The first item that begins with text ignoring case, or -1.
    int FindPrefix(const QString& text) const;
    // The item spelt exactly as text: `hint` if it is, else the first; -1 when none is.
    int SpeltAs(const QString& text, int hint) const;
    // The node of an item; null when the list holds no nodes.
    QTreeWidgetItem* NodeOf(int row) const;
    // The item of a node, given its caption; -1 when the list does not hold it.
    int RowOf(const QTreeWidgetItem* node, const QString& caption) const;
    // Of the nodes whose caption begins with text (compared as both lower-cased), the first in
    // tree order; null when none does or the list holds no nodes.
    QTreeWidgetItem* FirstNodeWithPrefix(const QString& text) const;

private:
    // The first item not before text when accents and case are ignored.
    int LowerBound(const QString& text) const;
    // The end of the items from `from` on that begin with text when accents and case are
    // ignored.
    int PrimaryPrefixEnd(int from, const QString& text) const;
    void Reset(QStringList items);

    // The place in tree order of an item.
    int OrderOf(int row) const { return mOrder.empty() ? row : mOrder[size_t(row)]; }
    // Sorts the items by the German order where the runs do not already give it.
    void MergeRuns(QStringList& captions, const std::vector<bool>& sortedRuns);

    QStringList mItems;
    // The nodes are found in the tree: category c holds the entries of tree order starts[c]
    // on. As categories mostly follow each other in the German order, the list mostly is the
    // tree order itself; only when it is not are the two orders kept.
    QPointer<QTreeWidget> mTree;
    std::vector<int> mStarts;
    std::vector<int> mOrder;      // the tree order of each item; empty when the same
    std::vector<int> mRowOfOrder; // the item of each node in tree order; empty when the same
    std::vector<int> mOddRows;    // items with a letter the German order lowers apart
    bool mHasNodes = false;       // the nodes are those of the tree shown
};

} // namespace qh
