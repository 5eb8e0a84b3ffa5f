#include "shell/MainWindow.h"

#include "browser/TreeNodes.h"
#include "catalogdb/CatalogChoice.h"
#include "catalogdb/CatalogColumns.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/ServerCatalog.h"
#include "core/AppState.h"
#include "core/Dialogs.h"
#include "core/KeyTracker.h"
#include "core/VirtualKeys.h"
#include "info/AboutBox.h"
#include "search/RandomEntry.h"
#include "search/SearchDialog.h"
#include "shell/AccessCatalogPrompt.h"
#include "shell/KeyPreview.h"
#include "shell/MainLayout.h"
#include "uikit/Pages.h"
#include "uikit/WindowHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>

namespace qh {

MainWindow::MainWindow(StartupOptions options)
    : mOptions(std::move(options)), mLoader(mUi, mState), mEntryView(mUi, mState),
      mQuickFind(mUi, mState, mEntryView), mHelpPages(mUi, mState, mEntryView),
      mHistory(mUi, mState), mEditMode(mUi, mState, mEntryView),
      mSaver(mUi, mState, mEditMode, mLoader, mEntryView) {
    setObjectName(QStringLiteral("frmMain"));
    setAttribute(Qt::WA_QuitOnClose, true);
    mUi.window = this;
    BuildMainLayout(mUi);
    WireEvents();
    for (QPlainTextEdit* box : mUi.txtOver)
        box->viewport()->installEventFilter(this);
    mKeyPreview = std::make_unique<KeyPreview>(
        this, mUi, mState, mQuickFind,
        KeyPreview::FunctionKeys{[this] { HelpDeclarationClicked(); }, [this] { SearchClicked(); },
                                 [this] { ReadDatabaseClicked(); }, [this] { AboutClicked(); }});
}

MainWindow::~MainWindow() = default;

void MainWindow::WireEvents() {
    connect(mUi.TS, &QTabBar::currentChanged, this, [this] { SwitchPages(mUi); });
    connect(mUi.TS, &QTabBar::tabBarClicked, this, [this](int index) {
        // A click on the selected tab changes nothing, yet still shows its page.
        if (index == mUi.TS->currentIndex())
            SwitchPages(mUi);
    });
    connect(mUi.TV, &QTreeWidget::itemClicked, this, [this] { mEntryView.ShowSelected(); });
    connect(mUi.cbSearch, &QComboBox::editTextChanged, this, [this] { mQuickFind.TextChanged(); });
    connect(mUi.cbSearch, &QComboBox::activated, this, [this] { mQuickFind.Jump(); });
    for (int i = 0; i < 6; ++i) {
        connect(mUi.txt[size_t(i)], &QPlainTextEdit::textChanged, this, [this, i] {
            mEntryView.TextChanged(i);
            mEditMode.TextChanged(i);
        });
    }
    connect(mUi.butDeclareCopy, &QPushButton::clicked, this,
            [this] { mEntryView.CopyDeclaration(); });
    connect(mUi.butCopy, &QPushButton::clicked, this, [this] { mEntryView.CopyExample(); });
    connect(mUi.chkStayTop, &QCheckBox::clicked, this,
            [this] { SetTopMost(this, mUi.chkStayTop->checkState() != Qt::Unchecked); });

    connect(mUi.mnuReadDatabase, &QAction::triggered, this, [this] { ReadDatabaseClicked(); });
    connect(mUi.mnuEnd, &QAction::triggered, this, [this] { close(); });
    connect(mUi.mnuSearch1, &QAction::triggered, this, [this] { SearchClicked(); });
    connect(mUi.mnuRandomSearch, &QAction::triggered, this,
            [this] { ShowRandomEntry(mUi, mEntryView); });
    connect(mUi.mnuHelp1, &QAction::triggered, this, [this] { HelpDeclarationClicked(); });
    connect(mUi.mnuAbout, &QAction::triggered, this, [this] { AboutClicked(); });
    connect(mUi.mnuNew, &QAction::triggered, this, [this] { mEditMode.NewClicked(); });
    connect(mUi.mnuEdit, &QAction::triggered, this, [this] { mEditMode.EditClicked(); });
    connect(mUi.mnuFile, &QMenu::aboutToShow, this, [this] { mEditMode.FileMenuOpened(); });
    connect(mUi.butCancel, &QPushButton::clicked, this, [this] { mEditMode.CancelClicked(); });
    connect(mUi.butOK, &QPushButton::clicked, this, [this] { mSaver.Save(); });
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
    mState.gBusy = true;
    // Whatever happens below, the window must end up closable.
    const auto notBusy = qScopeGuard([this] { mState.gBusy = false; });

    mState.gAppTitle = QStringLiteral("QuandorDLL Hilfesystem");
    mState.gVersion = VersionText();
    mState.gAppPath = QDir::cleanPath(mOptions.appDir);
    if (!mState.gAppPath.endsWith(QLatin1Char('/')))
        mState.gAppPath += QLatin1Char('/');
    mState.gDatabasePath = mState.gAppPath + QStringLiteral("Data.mdb");
    setWindowTitle(mState.gAppTitle + QLatin1Char(' ') + mState.gVersion);

    mStartTarget.clear();
    QString categoryPart;
    QString entryPart;
    ReadCommandLine(categoryPart, entryPart);
    RemoveSizingBorder(this);

    mState.gConnection = std::make_unique<Connection>();
    mState.gRecordset = std::make_unique<Recordset>();
    QString reason;
    QString lookedFor;
    if (!OpenCatalog(reason, lookedFor)) {
        QString text = QStringLiteral("Die Datenbank konnte nicht geöffnet werden !");
        if (!lookedFor.isEmpty())
            text += QLatin1Char('\n') + lookedFor;
        if (!reason.isEmpty())
            text += (lookedFor.isEmpty() ? QStringLiteral("\n") : QStringLiteral("\n\n")) + reason;
        // The window was never shown: the box stands on its own, in the middle of the screen.
        dialogs().Message(nullptr, text, QStringLiteral("Schwerer Fehler"), Dialogs::Icon::Error);
        mState.gBusy = false;
        close();
        return false;
    }
    mEntryView.ClearEntryBoxes(true);
    mUi.frame[1]->raise();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    mLoader.LoadCatalog();
    if (!mStartTarget.isEmpty())
        CommandLineJump(categoryPart, entryPart);
    mState.gBusy = false;
    mUi.TV->setFocus();
    return true;
}

bool MainWindow::OpenCatalog(QString& reason, QString& lookedFor) {
    const CatalogChoice choice = ChooseCatalog(mState.gAppPath, mOptions.catalog);
    if (!choice.error.isEmpty()) {
        reason = choice.error;
        return false;
    }
    if (choice.IsServer()) {
        if (OpenServerConnection(mState.gConnection, choice.server, &reason) != 0)
            return false;
        mState.gConnection->WatchServer(this, [this](ServerEvent event) { ServerSaid(event); });
        return true;
    }
    lookedFor = QDir::toNativeSeparators(mState.gDatabasePath);
    // A catalog brought over from the old program is still an Access file.
    if (!OfferAccessConversion(this, mState.gDatabasePath, &reason))
        return false;
    return OpenConnection(mState.gConnection, mState.gDatabasePath, QString(), QString()) == 0;
}

void MainWindow::ServerSaid(ServerEvent event) {
    // The status line tells until the next load, which writes its counts there again; nothing
    // reloads by itself while the user reads or edits.
    if (mLoader.IsLoading()) {
        QTimer::singleShot(100, this, [this, event] { ServerSaid(event); });
        return;
    }
    mUi.lblOver->setText(event == ServerEvent::ChangedElsewhere
                             ? QStringLiteral("Der Katalog wurde geändert – F5 lädt neu.")
                             : QStringLiteral("Die Verbindung zum Datenbankserver ist "
                                              "unterbrochen – F5 verbindet neu."));
}

void MainWindow::ReadCommandLine(QString& categoryPart, QString& entryPart) {
    const QString& commandLine = mOptions.commandLine;
    const bool work = commandLine.toLower() == QLatin1String("work");
    for (QAction* item : {mUi.mnuNew, mUi.mnuSep, mUi.mnuEdit, mUi.mnuSep3})
        item->setVisible(work);
    if (work || commandLine.isEmpty())
        return;
    mStartTarget = commandLine.toLower();
    if (mStartTarget.contains(QLatin1Char('.'))) {
        const CaptionParts parts = SplitCaption(mStartTarget);
        categoryPart = CategoryOfTable(parts.table);
        entryPart = parts.name;
    }
}

void MainWindow::CommandLineJump(const QString& categoryPart, const QString& entryPart) {
    if (!entryPart.isEmpty())
        mStartTarget = entryPart;
    QTreeWidgetItem* target = FindNode(mUi.TV, [&](QTreeWidgetItem* node) {
        QTreeWidgetItem* parent = node->parent();
        return parent && node->text(0).toLower() == mStartTarget &&
               (categoryPart.isEmpty() ||
                CategoryOfTable(parent->text(0)).toLower() == categoryPart);
    });
    if (target) {
        mEntryView.ShowNode(target);
        return;
    }
    dialogs().Message(this,
                      QStringLiteral("Die Funktion '") + mStartTarget +
                          QStringLiteral("' wurde nicht gefunden-"),
                      QStringLiteral("Hinweis"), Dialogs::Icon::Warning);
}

void MainWindow::ReadDatabaseClicked() {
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
    ShowAboutBox(this, mState.gAppTitle, mState.gVersion);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int i = 0; i < 4; ++i) {
            if (watched == mUi.txtOver[size_t(i)]->viewport())
                mHelpPages.TextDoubleClicked(i);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (mState.gBusy || mClosing) {
        if (mState.gBusy)
            event->ignore();
        return;
    }
    mClosing = true;
    CloseObject(mState.gConnection);
    mState.gConnection.reset();
    mState.gRecordset.reset();
    if (isVisible())
        AnimateSize(this, frameGeometry().height() * 15, 0, 1, 100);
    event->accept();
}

} // namespace qh
