#pragma once

#include "browser/EntryView.h"

#include <QString>
#include <QStringList>

namespace qh {

struct AppState;

struct MainUi;

// Edit mode: the main window as a form for one new or existing entry.
class EditMode {
public:
    EditMode(MainUi& ui, AppState& state, EntryView& view) : mUi(ui), mState(state), mView(view) {}

    void SetEditMode(bool on, bool clearBoxes);
    // "Neu": a new entry in a category chosen from a list.
    void NewClicked();
    // "Bearbeiten": the entry on display.
    void EditClicked();
    // "Abbrechen": leaves edit mode without writing anything; asks first when a text was changed.
    void CancelClicked();
    // Leaves edit mode at once, as a save does once the entry is written.
    void Leave();
    // The "Datei" menu opening: "Bearbeiten" and „Versionen…“ only while an entry is shown.
    void FileMenuOpened();
    // The part of a change in box `index` that enables "Übernehmen".
    void TextChanged(int index);

    const QString& entryName() const { return mEntryName; }
    // The row as it was shown when editing began (nothing read for a new entry).
    const ShownEntry& base() const { return mBase; }
    // The text of box `index` when editing began.
    QString startText(int index) const { return mStartTexts.value(index); }

private:
    // False, after saying why and what gives write access, when the catalog cannot be written.
    bool CatalogWritable(const QString& table) const;
    // Puts the caret at the end of the first box and remembers the texts editing starts from.
    void BeginTyping();
    bool TextsChanged() const;

    MainUi& mUi;
    AppState& mState;
    EntryView& mView;
    QString mEntryName;
    ShownEntry mBase;
    QStringList mStartTexts;
};

} // namespace qh
