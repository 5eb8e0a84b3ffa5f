/*
 * Treats a two-level tree as one flat list numbered from 1, a category first and its entries after
 * it, and handles the colour and selection of its nodes.
 */
#include "browser/TreeNodes.h"

#include "uikit/Heading.h"
#include "uikit/ReadableColor.h"

#include <QBrush>
#include <QTreeWidget>

namespace qh {

QBrush CategoryBrush(const QTreeWidget* tree) {
    return QBrush(ReadableOn(kRed, tree->palette().color(QPalette::Base)));
}

void RecolourCategoryNodes(QTreeWidget* tree) {
    const QBrush brush = CategoryBrush(tree);
    for (int c = 0; c < tree->topLevelItemCount(); ++c)
        tree->topLevelItem(c)->setForeground(0, brush);
}

int NodeCount(const QTreeWidget* tree) {
    int count = 0;
    for (int c = 0; c < tree->topLevelItemCount(); ++c)
        count += 1 + tree->topLevelItem(c)->childCount();
    return count;
}

QTreeWidgetItem* NodeAt(const QTreeWidget* tree, int index) {
    if (index < 1)
        return nullptr;
    // With categories of 2 and 3 entries, index 5 gives rest 4; the first category takes 3 off,
    // and rest 1 is the second one's first entry. An index past NodeCount runs out of categories
    // and gives nullptr.
    int rest = index - 1;
    for (int c = 0; c < tree->topLevelItemCount(); ++c) {
        QTreeWidgetItem* category = tree->topLevelItem(c);
        if (rest == 0)
            return category;
        if (rest <= category->childCount())
            return category->child(rest - 1);
        rest -= 1 + category->childCount();
    }
    return nullptr;
}

void SelectNode(QTreeWidget* tree, QTreeWidgetItem* node) {
    if (!node)
        return;
    tree->setCurrentItem(node);
    tree->scrollToItem(node);
}

QTreeWidgetItem* SelectedNode(const QTreeWidget* tree) {
    QTreeWidgetItem* current = tree->currentItem();
    // Qt can keep a current item that isn't selected, so being current is not enough.
    return current && current->isSelected() ? current : nullptr;
}

} // namespace qh
