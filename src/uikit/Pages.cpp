/*
 * Shows the one page frame that belongs to the current tab.
 */
#include "uikit/Pages.h"

#include "core/EventPump.h"
#include "uikit/MainUi.h"

#include <QFrame>
#include <QSignalBlocker>
#include <QTabBar>

namespace qh {

void SwitchPages(MainUi& ui) {
    // Tab index 0 becomes 1 and shows frame[1]; with no current tab, -1 becomes 0 and all three
    // are hidden.
    const int selected = ui.TS->currentIndex() + 1;
    for (int i = 1; i <= 3; ++i) {
        if (i == selected) {
            ui.frame[size_t(i)]->setVisible(true);
            ui.frame[size_t(i)]->raise();
        } else {
            ui.frame[size_t(i)]->setVisible(false);
        }
    }
    DoEvents();
}

void SelectFirstTab(MainUi& ui) {
    {
        // Keeps currentChanged handlers from switching as well.
        const QSignalBlocker block(ui.TS);
        ui.TS->setCurrentIndex(0);
    }
    SwitchPages(ui);
}

} // namespace qh
