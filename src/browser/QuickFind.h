#pragma once

namespace qh {

struct AppState;

struct MainUi;
class EntryView;

// The quick-find combo box: completion while typing, the jump on Enter or a pick from the list,
// and the arrow keys stepping through the list.
class QuickFind {
public:
    QuickFind(MainUi& ui, AppState& state, EntryView& view) : mUi(ui), mState(state), mView(view) {}

    // The Click of the combo box: shows the first entry whose caption begins with the text.
    void Jump();
    // A pick from the list (or a step to an item): shows the entry that item stands for.
    void JumpToItem(int index);
    // The Change of the combo box.
    void TextChanged();
    // Key-up in the combo box (virtual-key code): Up and Down step through the list.
    void KeyUp(int virtualKey);
    // Sets the selected item by program; like a pick by the user, this runs the Click.
    void SetListIndex(int index);

private:
    void MakeCurrentKeepingText(int index);

    MainUi& mUi;
    AppState& mState;
    EntryView& mView;
};

} // namespace qh
