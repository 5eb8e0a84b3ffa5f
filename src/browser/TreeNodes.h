#pragma once

class QBrush;
class QTreeWidget;
class QTreeWidgetItem;

namespace qh {

// The tree's nodes numbered from 1 in the order the loader added them: each category node,
// then its entry nodes.
int NodeCount(const QTreeWidget* tree);
QTreeWidgetItem* NodeAt(const QTreeWidget* tree, int index);
// Visits the nodes in that order until the visitor returns true; returns the node it stopped at.
template <typename Visitor> QTreeWidgetItem* FindNode(const QTreeWidget* tree, Visitor visit);
// Marks a node as the selected one, opening its category so it can be seen.
void SelectNode(QTreeWidget* tree, QTreeWidgetItem* node);
// The node the tree reports as selected, or nullptr.
QTreeWidgetItem* SelectedNode(const QTreeWidget* tree);
// The red of the category nodes, or the variant of it that reads on the tree's background.
QBrush CategoryBrush(const QTreeWidget* tree);
// Gives the category nodes that colour again, after the desktop's scheme changed.
void RecolourCategoryNodes(QTreeWidget* tree);

} // namespace qh

#include <QTreeWidget>

namespace qh {

template <typename Visitor> QTreeWidgetItem* FindNode(const QTreeWidget* tree, Visitor visit) {
    const int categories = tree->topLevelItemCount();
    for (int c = 0; c < categories; ++c) {
        QTreeWidgetItem* category = tree->topLevelItem(c);
        if (visit(category))
            return category;
        const int entries = category->childCount();
        for (int e = 0; e < entries; ++e) {
            QTreeWidgetItem* entry = category->child(e);
            if (visit(entry))
                return entry;
        }
    }
    return nullptr;
}

} // namespace qh
