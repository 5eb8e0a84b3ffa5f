#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace qh {

struct AppState;
struct EntryVersion;

struct MainUi;
class CatalogLoader;
class EditMode;
class EntryView;
class Recordset;
struct StoreError;

// "Übernehmen": checks the declaration and writes the entry with a fresh change stamp. A save
// that fails says why and keeps edit mode with every text as typed.
class EntrySaver {
public:
    EntrySaver(MainUi& ui, AppState& state, EditMode& editMode, CatalogLoader& loader,
               EntryView& view)
        : mUi(ui), mState(state), mEditMode(editMode), mLoader(loader), mView(view) {}

    // True when the entry was written and edit mode has ended.
    bool Save();
    // „Diese Version wiederherstellen“: "Bearbeiten" on the entry on display, its boxes filled
    // with the version's texts, and the save of them, with all its checks. A save that fails
    // keeps edit mode with those texts, as any does.
    bool RestoreVersion(const EntryVersion& version);

private:
    QString EntryLines() const;
    // Points the shared recordset at the rows the save looks through: those that may be the
    // entry `name`, or the whole table where the database cannot pick the row out.
    StoreError OpenEntryRows(const QString& name);
    void ReportNotSaved(const StoreError& error) const;
    void ReportChangedMeanwhile() const;
    void ReportNotFound() const;
    void ReportNotRead() const;
    // Whether the row found for an edit still holds what it held when it was shown.
    bool StillAsShown(const Recordset& rows) const;
    // Whether the row holds what a save of this entry wrote whose landing could not be told.
    bool HoldsUnsureSave(const Recordset& rows) const;
    void CloseEditing();

    // A save whose answer from the server was lost: what it wrote, so that the next try knows
    // the row if that save landed after all.
    struct UnsureSave {
        QString table;
        QString name;
        std::vector<std::pair<int, QString>> columns;
    };
    std::optional<UnsureSave> mUnsure;
    long long mRestoring = 0; // the version a restore saves again

    MainUi& mUi;
    AppState& mState;
    EditMode& mEditMode;
    CatalogLoader& mLoader;
    EntryView& mView;
};

// Whether a declaration may be saved: it begins with "public function" or "public sub".
bool IsValidDeclaration(const QString& declaration);

} // namespace qh
