#pragma once

#include <QString>

namespace qh {

struct MainUi;
class CatalogLoader;
class EditMode;
class QuickFind;

// "Übernehmen": checks the declaration and writes the entry with a fresh change stamp. A save
// that fails says why and keeps edit mode with every text as typed.
class EntrySaver {
public:
    EntrySaver(MainUi& ui, EditMode& editMode, CatalogLoader& loader, QuickFind& quickFind)
        : mUi(ui), mEditMode(editMode), mLoader(loader), mQuickFind(quickFind) {}

    // True when the entry was written and edit mode has ended.
    bool Save();

private:
    void ReportNotSaved(int error) const;
    void CloseEditing();

    MainUi& mUi;
    EditMode& mEditMode;
    CatalogLoader& mLoader;
    QuickFind& mQuickFind;
};

// Whether a declaration may be saved: it begins with "public function" or "public sub".
bool IsValidDeclaration(const QString& declaration);

} // namespace qh
