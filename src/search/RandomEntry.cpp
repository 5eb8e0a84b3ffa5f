#include "search/RandomEntry.h"

#include "browser/EntryView.h"
#include "browser/TreeNodes.h"
#include "core/Dialogs.h"
#include "uikit/MainUi.h"
#include "uikit/Pages.h"

#include <QFrame>
#include <QTreeWidget>
#include <chrono>
#include <cmath>
#include <random>

namespace qh {

namespace {

std::mt19937_64& Generator() {
    static std::mt19937_64 generator(std::random_device{}());
    return generator;
}

bool HasEntryNode(const QTreeWidget* tree) {
    for (int c = 0; c < tree->topLevelItemCount(); ++c) {
        if (tree->topLevelItem(c)->childCount() > 0)
            return true;
    }
    return false;
}

} // namespace

int32_t RandomNumber(int32_t low, int32_t high) {
    std::mt19937_64& generator = Generator();
    // Stirring the time in keeps two calls within one clock tick from drawing alike.
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    generator.seed(generator() ^ static_cast<uint64_t>(now));
    const float r = float(generator() >> 40) * (1.0f / 16777216.0f); // [0, 1), 24 bits
    const double x = double(r) * double(int64_t(high) - int64_t(low)) + double(low);
    return static_cast<int32_t>(std::nearbyint(x)); // half to even
}

void ShowRandomEntry(MainUi& ui, EntryView& view) {
    ui.frameStart->setVisible(false);
    // Without any entry node the draw would never end.
    if (!HasEntryNode(ui.TV)) {
        dialogs().Beep();
        return;
    }
    int index = 0;
    QTreeWidgetItem* node = nullptr;
    do {
        index = RandomNumber(1, NodeCount(ui.TV));
        node = NodeAt(ui.TV, index);
    } while (!node || !node->parent());
    SwitchPages(ui);
    // Events ran while the page changed; the tree may have been rebuilt meanwhile.
    node = NodeAt(ui.TV, index);
    if (node && node->parent())
        view.ShowNode(node);
}

} // namespace qh
