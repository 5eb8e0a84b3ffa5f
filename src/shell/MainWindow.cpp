/*
 * Ties the program's parts together: the constructor builds the controls, connects them to the
 * parts and installs the event filters, and from then on user actions flow from a signal or a key
 * to one of the parts. The parts are given the same mUi and mState, which is how they see each
 * other's work. What remains here are events that concern the window as a whole: notices in the
 * status line, Enter and double clicks caught by the filter, and closing. The busy flag in mState
 * holds off closing while work is in progress.
 */
#include "shell/MainWindow.h"

#include "browser/TreeNodes.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/CatalogDescription.h"
#include "catalogdb/CatalogStore.h"
#include "core/AppState.h"
#include "core/Dialogs.h"
#include "info/AboutBox.h"
#include "search/RandomEntry.h"
#include "search/SearchDialog.h"
#include "shell/KeyPreview.h"
#include "shell/MainLayout.h"
#include "shell/Startup.h"
#include "uikit/Pages.h"
#include "uikit/WindowHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>

#include <csignal>

namespace qh {

// Members are initialised in the order the header declares them, whatever the order of this list.
// mOptions comes before mVersions, which reads from it; the parameter has been moved from by then.
// The parts receive mUi before BuildMainLayout has filled it, so their constructors must not touch
// any control.
MainWindow::MainWindow(StartupOptions options)
    : mOptions(std::move(options)), mLoader(mUi, mState), mEntryView(mUi, mState),
      mQuickFind(mUi, mState, mEntryView), mHelpPages(mUi, mState, mEntryView),
      mHistory(mUi, mState), mEditMode(mUi, mState, mEntryView),
      mSaver(mUi, mState, mEditMode, mLoader, mEntryView),
      mVersions(mUi, mState, mEntryView, mSaver, mOptions.work()) {
    setObjectName(QStringLiteral("frmMain"));
    setAttribute(Qt::WA_QuitOnClose, true);
    // Past a file size limit (ulimit -f) the system would end the program with SIGXFSZ, typed
    // texts and all; ignored, the write fails with EFBIG and is reported like a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    mUi.window = this;
    BuildMainLayout(mUi);
    // Connected after building, because connect needs the controls and because the initial texts
    // and the first tab should not trigger any handler.
    WireEvents();
    // A text box receives mouse events on its viewport but key events on itself. Double clicks are
    // therefore watched on the viewports, and Enter in txtOver[2] needs the second filter
    // installed below.
    for (QPlainTextEdit* box : mUi.txtOver)
        box->viewport()->installEventFilter(this);
    mUi.TV->installEventFilter(this);
    mUi.txtOver[2]->installEventFilter(this);
    // Created last, once the controls exist. The functions are matched by position, in the order
    // of the keys the menus show: F1, F3, F5, F9, F12. Two of them swapped would still compile.
    mKeyPreview = std::make_unique<KeyPreview>(
        this, mUi, mState, mQuickFind,
        KeyPreview::FunctionKeys{[this] { HelpDeclarationClicked(); }, [this] { SearchClicked(); },
                                 [this] { ReadDatabaseClicked(); }, [this] { mVersions.Open(); },
                                 [this] { AboutClicked(); }});
}

// Defined here because the header only forward-declares KeyPreview, and unique_ptr needs the
// complete type to delete it.
MainWindow::~MainWindow() = default;

// To be called once only; a second call would connect everything again and run each handler twice.
void MainWindow::WireEvents() {
    connect(mUi.TS, &QTabBar::currentChanged, this, [this] { SwitchPages(mUi); });
    connect(mUi.TS, &QTabBar::tabBarClicked, this, [this](int index) {
        // A click on the selected tab changes nothing, yet still shows its page.
        if (index == mUi.TS->currentIndex())
            SwitchPages(mUi);
    });
    // This signal comes from the mouse only. Moving through the tree with the arrow keys shows
    // nothing until Enter, which eventFilter handles.
    connect(mUi.TV, &QTreeWidget::itemClicked, this, [this] { mEntryView.ShowSelected(); });
    connect(mUi.cbSearch, &QComboBox::editTextChanged, this, [this] { mQuickFind.TextChanged(); });
    connect(mUi.cbSearch, &QComboBox::activated, this,
            [this](int index) { mQuickFind.JumpToItem(index); });
    // One lambda calls both parts, so the entry view always hears of a change before edit mode
    // does. The signal also fires when the program itself sets a text.
    for (int i = 0; i < 6; ++i) {
        connect(mUi.txt[size_t(i)], &QPlainTextEdit::textChanged, this, [this, i] {
            mEntryView.TextChanged(i);
            mEditMode.TextChanged(i);
        });
    }
    connect(mUi.butDeclareCopy, &QPushButton::clicked, this,
            [this] { mEntryView.CopyDeclaration(); });
    connect(mUi.butCopy, &QPushButton::clicked, this, [this] { mEntryView.CopyExample(); });
    // clicked reports the user's action only, so setting the box from code would not change the
    // window.
    connect(mUi.chkStayTop, &QCheckBox::clicked, this,
            [this] { SetTopMost(this, mUi.chkStayTop->checkState() != Qt::Unchecked); });

    connect(mUi.mnuReadDatabase, &QAction::triggered, this, [this] { ReadDatabaseClicked(); });
    // Goes through closeEvent, so this item does nothing while the program is busy.
    connect(mUi.mnuEnd, &QAction::triggered, this, [this] { close(); });
    connect(mUi.mnuSearch1, &QAction::triggered, this, [this] { SearchClicked(); });
    connect(mUi.mnuRandomSearch, &QAction::triggered, this,
            [this] { ShowRandomEntry(mUi, mEntryView); });
    connect(mUi.mnuHelp1, &QAction::triggered, this, [this] { HelpDeclarationClicked(); });
    connect(mUi.mnuAbout, &QAction::triggered, this, [this] { AboutClicked(); });
    connect(mUi.mnuNew, &QAction::triggered, this, [this] { mEditMode.NewClicked(); });
    connect(mUi.mnuEdit, &QAction::triggered, this, [this] { mEditMode.EditClicked(); });
    connect(mUi.mnuVersions, &QAction::triggered, this, [this] { mVersions.Open(); });
    // Runs just before the File menu appears, so edit mode can still adjust its items.
    connect(mUi.mnuFile, &QMenu::aboutToShow, this, [this] { mEditMode.FileMenuOpened(); });
    connect(mUi.butCancel, &QPushButton::clicked, this, [this] { mEditMode.CancelClicked(); });
    connect(mUi.butOK, &QPushButton::clicked, this, [this] { mSaver.Save(); });
    // Both help items open the same page, as debugging and logging are explained together on it.
    connect(mUi.mnuHelpDebug, &QAction::triggered, this, [this] { mHelpPages.OpenDebugHelp(); });
    connect(mUi.mnuHelpLog, &QAction::triggered, this, [this] { mHelpPages.OpenDebugHelp(); });
    connect(mUi.mnuHistory, &QAction::triggered, this, [this] { mHistory.Run(); });
    connect(mUi.butLogging, &QPushButton::clicked, this, [this] { mHelpPages.LoggingClicked(); });
    connect(mUi.butBack, &QPushButton::clicked, this, [this] { mHelpPages.BackClicked(); });
    for (int i = 0; i < 2; ++i) {
        connect(mUi.butCopyDec[size_t(i)], &QPushButton::clicked, this,
                [this, i] { mHelpPages.CopyDeclaration(i); });
    }
}

bool MainWindow::Load() {
    return LoadMainWindow(*this);
}

namespace {

const QString kChangedElsewhere = QStringLiteral("Der Katalog wurde geändert – F5 lädt neu.");
// Also serves as a marker: ShowServerNotice compares the status line with this text to tell
// whether the loss is still on display.
const QString kConnectionLost =
    QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen – F5 verbindet neu.");

} // namespace

void MainWindow::ShowServerNotice(ServerEvent event) {
    // The status line tells until the next load, which writes its counts there again; nothing
    // reloads by itself while the user reads or edits.
    if (mLoader.IsLoading()) {
        // Tries again every 100 ms until the load is over, as the load's counts would overwrite
        // the notice. The timer is bound to this window and does not fire once it is gone.
        QTimer::singleShot(100, this, [this, event] { ShowServerNotice(event); });
        return;
    }
    switch (event) {
    case ServerEvent::ChangedElsewhere: mUi.lblOver->setText(kChangedElsewhere); break;
    case ServerEvent::ConnectionLost:
        // A second loss in a row must not save the notice itself as the earlier text. If the line
        // says "A", two losses still keep "A", and the reconnection brings "A" back. Any other
        // text written in the meantime stays.
        if (mUi.lblOver->text() != kConnectionLost)
            mTextBeforeLoss = mUi.lblOver->text();
        mUi.lblOver->setText(kConnectionLost);
        break;
    case ServerEvent::Reconnected:
        // The connection is there again: the line says what it said before it broke.
        if (mUi.lblOver->text() == kConnectionLost)
            mUi.lblOver->setText(mTextBeforeLoss);
        break;
    }
}

void MainWindow::ReadDatabaseClicked() {
    // Cleared first, so no entry of the old catalog stays on show while the new one loads.
    mEntryView.ClearEntryBoxes(true);
    mLoader.LoadCatalog();
}

void MainWindow::HelpDeclarationClicked() {
    mHelpPages.OpenDeclarationHelp();
}

void MainWindow::SearchClicked() {
    OpenSearchDialog(mUi, mState, mEntryView);
}

void MainWindow::AboutClicked() {
    // Without an open connection the box gets an empty list of catalog details instead of reading
    // through a null pointer.
    ShowAboutBox(this, mState.gAppTitle, mState.gVersion,
                 mState.gConnection ? DescribeOpenCatalog(*mState.gConnection, mState.gDatabasePath)
                                    : QStringList());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // A new scheme of the desktop: the category names take the variant of red that reads on it,
    // once the tree has the new palette.
    if (watched == mUi.TV && event->type() == QEvent::PaletteChange)
        QMetaObject::invokeMethod(
            this, [this] { RecolourCategoryNodes(mUi.TV); }, Qt::QueuedConnection);
    // Enter does what only the mouse did: on the tree's node the keyboard is on it shows that
    // node as a click does, in the box "DLL debuggen" it follows the box's link.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return is the key of the main block, Enter that of the number pad. Returning true keeps
        // the key from the widget; any other key goes on to it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == mUi.TV) {
                mEntryView.ShowSelected();
                return true;
            }
            if (watched == mUi.txtOver[2]) {
                mHelpPages.TextDoubleClicked(2);
                return true;
            }
        }
    }
    // Unlike the keys, a double click is not swallowed, so the text box still selects the word
    // under the mouse.
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int i = 0; i < 4; ++i) {
            if (watched == mUi.txtOver[size_t(i)]->viewport())
                mHelpPages.TextDoubleClicked(i);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // While busy, the close is refused and the window stays. A close that arrives when one is
    // already under way passes without repeating the cleanup below; the flag is never cleared.
    if (mState.gBusy || mClosing) {
        if (mState.gBusy)
            event->ignore();
        return;
    }
    mClosing = true;
    CloseObject(mState.gConnection);
    mState.gConnection.reset();
    mState.gRecordset.reset();
    // A window that was never shown has nothing to animate. The height is converted from pixels to
    // twips, so 600 pixels become 9000.
    if (isVisible())
        AnimateSize(this, frameGeometry().height() * 15, 0, 1, 100);
    event->accept();
}

} // namespace qh
