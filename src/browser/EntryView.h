#pragma once

namespace qh {

struct MainUi;

// Shows one entry: its caption in the first heading box and its six texts in the entry boxes.
class EntryView {
public:
    explicit EntryView(MainUi& ui) : mUi(ui) {}

    // The Click of the tree: the one way an entry is shown, for whatever node is selected.
    void ShowSelected();
    // Empties the six entry boxes and makes them read-only (locked) or editable.
    void ClearEntryBoxes(bool locked);
    void CopyDeclaration();
    void CopyExample();
    // The copy-button part of a change in box `index`.
    void TextChanged(int index);

private:
    MainUi& mUi;
};

} // namespace qh
