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
#include "uikit/Pages.h"

#include <QMainWindow>
#include <QSignalBlocker>
#include <QTabBar>

namespace qh {

void EntryVersions::Open() {
    if (mState.gBusy || !mState.gConnection || !mState.gConnection->store())
        return;
    // Read anew as the versions are: another copy may have saved the entry since it was shown,
    // and its texts of then would read as changed without a version (and be a restore's base).
    // An entry whose last show could not read it is read again, as a click on it would.
    const int tab = mUi.TS->currentIndex();
    if (mView.shown().read) {
        const QString table = mView.shown().table;
        const QString name = mView.shown().name;
        mView.ShowEntry(table, name);
    } else if (!mView.whyNothingShown().isEmpty()) {
        mView.ShowSelected();
    } else {
        return;
    }
    if (mUi.TS->currentIndex() != tab) {
        // Shown again on the tab the user was reading.
        const QSignalBlocker block(mUi.TS);
        mUi.TS->setCurrentIndex(tab);
        SwitchPages(mUi);
    }
    const ShownEntry& shown = mView.shown();
    if (!shown.read)
        return; // gone or unreadable now, which the view said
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
