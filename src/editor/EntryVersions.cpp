#include "editor/EntryVersions.h"

#include "browser/EntryView.h"
#include "catalogdb/CatalogAction.h"
#include "catalogdb/CatalogStore.h"
#include "catalogdb/Connection.h"
#include "core/AppState.h"
#include "core/Dialogs.h"
#include "editor/EntrySaver.h"
#include "editor/VersionsDialog.h"
#include "uikit/MainUi.h"

#include <QMainWindow>

namespace qh {

void EntryVersions::Open() {
    const ShownEntry& shown = mView.shown();
    if (!shown.read || mState.gBusy || !mState.gConnection || !mState.gConnection->store())
        return;
    const QString caption = EntryCaption(shown.table, shown.name);
    // The read is one action of the user; the dialog and a restore chosen in it are not part
    // of it (the restore's save is one of its own).
    const StoreResult<VersionHistory> history = [&] {
        const CatalogAction action(mState.gConnection);
        return mState.gConnection->store()->ReadVersions(shown.table, shown.name);
    }();
    if (!history) {
        dialogs().Message(mUi.window,
                          QStringLiteral("Die Versionen von „") + caption +
                              QStringLiteral("“ konnten nicht gelesen werden.\r\n") +
                              history.error().words(),
                          QStringLiteral("Versionen"), Dialogs::Icon::Warning);
        return;
    }
    // The entry as it is shown now: a restore saves over this, with the save's check that the
    // row still holds it.
    const ShownEntry today = shown;
    VersionsDialog dialog(mUi.window, caption, today.row, *history, mWork);
    dialogs().RunModal(dialog);
    if (const EntryVersion* chosen = dialog.chosen())
        mSaver.RestoreVersion(*chosen);
}

} // namespace qh
