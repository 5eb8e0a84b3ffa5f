#pragma once

namespace qh {

struct MainUi;

// The Click of the tab strip: shows the page of the selected tab, hides the other page frames
// (the help page among them), then lets pending events run.
void SwitchPages(MainUi& ui);
// Selects tab 1 ("Funktion") and brings its page to the front, also when it was selected.
void SelectFirstTab(MainUi& ui);

} // namespace qh
