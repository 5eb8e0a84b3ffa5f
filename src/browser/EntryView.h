#pragma once

#include "browser/ShownEntry.h"

#include <QString>

class QTreeWidgetItem;

namespace qh {

struct AppState;

struct MainUi;
struct StoreError;

// Shows one entry: its caption in the first heading box and its six texts in the entry boxes.
class EntryView {
public:
    EntryView(MainUi& ui, AppState& state) : mUi(ui), mState(state) {}

    // The Click of the tree: the one way an entry is shown, for whatever node is selected.
    void ShowSelected();
    // Selects the node and shows it, as a click on it would; nothing for nullptr.
    void ShowNode(QTreeWidgetItem* node);
    // Shows the entry of that table with exactly that name, if the tree holds it.
    bool ShowEntry(const QString& table, const QString& name);
    // Empties the six entry boxes and makes them read-only (locked) or editable.
    void ClearEntryBoxes(bool locked);
    void CopyDeclaration();
    void CopyExample();
    // The copy-button part of a change in box `index`.
    void TextChanged(int index);
    // The entry on display; table and name stay empty while none is.
    const ShownEntry& shown() const { return mShown; }
    // True while the view moves the quick-find list along with the entry shown: the quick find
    // must not jump then.
    bool syncingCombo() const { return mSyncingCombo; }
    void ForgetShown() {
        mShown = ShownEntry{};
        mWhyNothingShown.clear();
    }
    // Why the last show shows no entry, said to "Bearbeiten" when it is chosen: the entry could
    // not be read, or is no longer in the catalog. Empty when it showed one, or when no entry
    // was chosen.
    const QString& whyNothingShown() const { return mWhyNothingShown; }

private:
    // No entry on display: the heading says "Funktion" and nothing is remembered as shown.
    void DropShown();
    // Opens the table's rows (only those the database finds under `name`, or all of them) and
    // moves to the first whose name reads as `name`; `found` stays false when none does.
    StoreError SeekEntry(const QString& table, const QString& name, bool namedOnly, bool& found);
    void ReportNotRead(const QString& caption, const StoreError& error);
    void ReportGone(const QString& caption);

    MainUi& mUi;
    AppState& mState;
    ShownEntry mShown;
    QString mWhyNothingShown;
    bool mSyncingCombo = false;
};

} // namespace qh
