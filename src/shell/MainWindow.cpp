#include "MainWindow.h"

#include "AboutBox.h"
#include "AccessCatalogPrompt.h"
#include "AppState.h"
#include "CatalogChoice.h"
#include "CatalogDb.h"
#include "Dialogs.h"
#include "KeyTracker.h"
#include "MainLayout.h"
#include "Pages.h"
#include "RandomEntry.h"
#include "SearchDialog.h"
#include "ServerCatalog.h"
#include "TreeNodes.h"
#include "WindowHelpers.h"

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

namespace {

constexpr int kF1 = 112;
constexpr int kF3 = 114;
constexpr int kF5 = 116;
constexpr int kF12 = 123;

bool CarriesCharacter(const QKeyEvent& event) {
    const QString text = event.text();
    return !text.isEmpty() && event.key() != Qt::Key_Delete;
}

} // namespace

MainWindow::MainWindow(StartupOptions options)
    : mOptions(std::move(options)), mLoader(mUi), mEntryView(mUi), mQuickFind(mUi, mEntryView),
      mHelpPages(mUi, mEntryView), mHistory(mUi), mEditMode(mUi, mEntryView),
      mSaver(mUi, mEditMode, mLoader, mEntryView) {
    setObjectName(QStringLiteral("frmMain"));
    setAttribute(Qt::WA_QuitOnClose, true);
    mUi.window = this;
    BuildMainLayout(mUi);
    WireEvents();
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
}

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
    gBusy = true;
    // Whatever happens below, the window must end up closable.
    const auto notBusy = qScopeGuard([] { gBusy = false; });

    gAppTitle = QStringLiteral("QuandorDLL Hilfesystem");
    gVersion = VersionText();
    gAppPath = QDir::cleanPath(mOptions.appDir);
    if (!gAppPath.endsWith(QLatin1Char('/')))
        gAppPath += QLatin1Char('/');
    gDatabasePath = gAppPath + QStringLiteral("Data.mdb");
    setWindowTitle(gAppTitle + QLatin1Char(' ') + gVersion);

    mStartTarget.clear();
    QString categoryPart;
    QString entryPart;
    ReadCommandLine(categoryPart, entryPart);
    RemoveSizingBorder(this);

    gConnection = std::make_unique<Connection>();
    gRecordset = std::make_unique<Recordset>();
    QString reason;
    if (!OpenCatalog(reason)) {
        QString text = QStringLiteral("Die Datenbank konnte nicht geöffnet werden !");
        if (!reason.isEmpty())
            text += QLatin1Char('\n') + reason;
        dialogs().Message(this, text, QStringLiteral("Schwerer Fehler"), Dialogs::Icon::Error);
        gBusy = false;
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
    gBusy = false;
    mUi.TV->setFocus();
    return true;
}

bool MainWindow::OpenCatalog(QString& reason) {
    const CatalogChoice choice = ChooseCatalog(gAppPath, mOptions.catalog);
    if (!choice.error.isEmpty()) {
        reason = choice.error;
        return false;
    }
    if (choice.IsServer()) {
        if (OpenServerConnection(gConnection, choice.server, &reason) != 0)
            return false;
        gConnection->WatchServer(this, [this](ServerEvent event) { ServerSaid(event); });
        return true;
    }
    // A catalog brought over from the old program is still an Access file.
    if (!OfferAccessConversion(this, gDatabasePath, &reason)) {
        if (!reason.isEmpty())
            reason.prepend(QLatin1Char('\n'));
        return false;
    }
    return OpenConnection(gConnection, gDatabasePath, QString(), QString()) == 0;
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
    const qsizetype dot = mStartTarget.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        categoryPart = mStartTarget.left(dot);
        entryPart = mStartTarget.mid(dot + 1);
    }
}

void MainWindow::CommandLineJump(const QString& categoryPart, const QString& entryPart) {
    if (!entryPart.isEmpty())
        mStartTarget = entryPart;
    QTreeWidgetItem* target = FindNode(mUi.TV, [&](QTreeWidgetItem* node) {
        QTreeWidgetItem* parent = node->parent();
        return parent && node->text(0).toLower() == mStartTarget &&
               (categoryPart.isEmpty() || parent->text(0).mid(1).toLower() == categoryPart);
    });
    if (target) {
        SelectNode(mUi.TV, target);
        mEntryView.ShowSelected();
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
    OpenSearchDialog(mUi, mEntryView);
}

void MainWindow::AboutClicked() {
    ShowAboutBox(this);
}

bool MainWindow::PreviewKeyPress(QKeyEvent* event) {
    if (gBusy)
        return false;
    switch (VirtualKeyOf(*event)) {
    case kF1: HelpDeclarationClicked(); break;
    case kF3: SearchClicked(); break;
    case kF5: ReadDatabaseClicked(); break;
    case kF12: AboutClicked(); break;
    default: break;
    }
    return !CarriesCharacter(*event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonDblClick) {
        for (int i = 0; i < 4; ++i) {
            if (watched == mUi.txtOver[size_t(i)]->viewport())
                mHelpPages.TextDoubleClicked(i);
        }
        return QMainWindow::eventFilter(watched, event);
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return QMainWindow::eventFilter(watched, event);
    // A key the receiver ignored travels on to its parents; look at it only where it arrived.
    if (event == mLastKeyEvent && mLastKeyReceiver && widget != mLastKeyReceiver &&
        widget->isAncestorOf(mLastKeyReceiver))
        return false;
    mLastKeyEvent = event;
    mLastKeyReceiver = widget;

    if (type == QEvent::KeyPress) {
        KeyTracker::instance().Press(VirtualKeyOf(*key));
        if (widget->window() != this)
            return false;
        if (PreviewKeyPress(key))
            return true;
        if (widget == mUi.cbSearch &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            mQuickFind.Jump();
            return true;
        }
        return false;
    }
    if (!key->isAutoRepeat())
        KeyTracker::instance().Release(VirtualKeyOf(*key));
    if (widget == mUi.cbSearch)
        mQuickFind.KeyUp(VirtualKeyOf(*key));
    return false;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (gBusy || mClosing) {
        if (gBusy)
            event->ignore();
        return;
    }
    mClosing = true;
    CloseObject(gConnection);
    gConnection.reset();
    gRecordset.reset();
    if (isVisible())
        AnimateSize(this, frameGeometry().height() * 15, 0, 1, 100);
    event->accept();
}

} // namespace qh
