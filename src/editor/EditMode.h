#pragma once

#include <QString>

namespace qh {

struct MainUi;
class EntryView;

// Edit mode: the main window as a form for one new or existing entry.
class EditMode {
public:
    EditMode(MainUi& ui, EntryView& view) : mUi(ui), mView(view) {}

    void SetEditMode(bool on, bool clearBoxes);
    // "Neu": a new entry in a category chosen from a list.
    void NewClicked();
    // "Bearbeiten": the entry on display.
    void EditClicked();
    // "Abbrechen": leaves edit mode without writing anything.
    void CancelClicked();
    // The "Datei" menu opening: "Bearbeiten" only while an entry is shown.
    void FileMenuOpened();
    // The part of a change in box `index` that enables "Übernehmen".
    void TextChanged(int index);

    const QString& entryName() const { return mEntryName; }

private:
    MainUi& mUi;
    EntryView& mView;
    QString mEntryName;
};

} // namespace qh
