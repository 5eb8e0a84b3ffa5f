#pragma once

#include "browser/CatalogLoader.h"
#include "browser/EntryView.h"
#include "browser/QuickFind.h"
#include "core/AppState.h"
#include "editor/EditMode.h"
#include "editor/EntrySaver.h"
#include "editor/EntryVersions.h"
#include "info/HelpPages.h"
#include "info/HistoryReport.h"
#include "shell/StartupOptions.h"
#include "uikit/MainUi.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <memory>

namespace qh {

class KeyPreview;
enum class ServerEvent;

// The program's one long-lived window: it builds the layout and wires each control's events
// to the subsystem that handles them.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(StartupOptions options);
    ~MainWindow() override;

    // The load event: opens the catalog, shows the window, loads the tree and performs the
    // command-line jump. False when the catalog could not be opened; the window is closed then.
    bool Load();

    MainUi& ui() { return mUi; }
    AppState& state() { return mState; }
    CatalogLoader& loader() { return mLoader; }
    EntryView& entryView() { return mEntryView; }
    QuickFind& quickFind() { return mQuickFind; }
    HelpPages& helpPages() { return mHelpPages; }
    HistoryReport& history() { return mHistory; }
    EditMode& editMode() { return mEditMode; }
    EntrySaver& saver() { return mSaver; }
    EntryVersions& versions() { return mVersions; }
    const QString& startTarget() const { return mStartTarget; }
    void SetStartTarget(const QString& target) { mStartTarget = target; }
    const StartupOptions& options() const { return mOptions; }
    // A note from the server catalog in the status line: another copy saved, or the connection
    // broke; once a statement ran on a new connection, the line says again what it said before.
    void ShowServerNotice(ServerEvent event);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WireEvents();
    void ReadDatabaseClicked();
    void HelpDeclarationClicked();
    void SearchClicked();
    void AboutClicked();

    StartupOptions mOptions;
    AppState mState; // made first, gone last: every part holds on to it
    MainUi mUi;
    CatalogLoader mLoader;
    EntryView mEntryView;
    QuickFind mQuickFind;
    HelpPages mHelpPages;
    HistoryReport mHistory;
    EditMode mEditMode;
    EntrySaver mSaver;
    EntryVersions mVersions;
    std::unique_ptr<KeyPreview> mKeyPreview; // goes before the parts it hands keys to
    QString mStartTarget;
    // What the status line said when the connection broke, for when it is there again.
    QString mTextBeforeLoss;
    bool mClosing = false;
};

} // namespace qh
