#include "shell/Startup.h"

#include "browser/TreeNodes.h"
#include "catalogdb/CatalogChoice.h"
#include "catalogdb/CatalogColumns.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/CatalogStore.h"
#include "core/AppState.h"
#include "core/Dialogs.h"
#include "core/RuntimeFolder.h"
#include "core/VersionText.h"
#include "shell/AccessCatalogPrompt.h"
#include "shell/ApplicationSetup.h"
#include "shell/CommandLine.h"
#include "shell/DisplayCheck.h"
#include "shell/InstanceCall.h"
#include "shell/InstanceLock.h"
#include "shell/MainWindow.h"
#include "uikit/MainUi.h"
#include "uikit/ScreenFit.h"
#include "uikit/WindowHelpers.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QStringList>
#include <QTextStream>
#include <QTreeWidget>
#include <memory>

namespace qh {
namespace {

// Where Data.mdb and History.txt lie. Needs an application object.
QString ProgramFolder() {
#ifdef QH_CATALOG_DIR
    // The system package keeps them in a folder its users can write.
    return QStringLiteral(QH_CATALOG_DIR);
#else
    return QCoreApplication::applicationDirPath();
#endif
}

// --help and --version: printed without a window, so they work without a display too, and
// naming the catalog the other arguments would have the start open.
int Answer(CommandLineRequest request, QStringList arguments, int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    QString catalog; // stays null without the option
    TakeCatalogOption(arguments, catalog);
    QString folder;
    QString error;
    if (!TakeFolderOption(arguments, folder, error) || folder.isNull())
        folder = ProgramFolder();
    QTextStream out(stdout);
    out << (request == CommandLineRequest::Help ? HelpText(folder, catalog)
                                                : VersionLine(folder, catalog));
    return 0;
}

void SayOnStandardError(const QString& text) {
    QTextStream err(stderr);
    err << text;
    if (!text.endsWith(QLatin1Char('\n')))
        err << '\n';
}

// A copy runs for this folder already: it is asked to bring its window to the front.
int RaiseRunningCopy(const QString& programFolder) {
    dialogs().Beep();
    const QString folder = QDir::toNativeSeparators(programFolder);
    const InstanceCall::Answer answer = InstanceCall::AskToRaise(
        InstanceCall::SocketPathFor(InstanceLockPath(programFolder)), 5000);
    SayOnStandardError(
        answer == InstanceCall::Answer::Raised
            ? QStringLiteral("quandor-hilfe läuft schon für den Ordner ") + folder +
                  QStringLiteral("; sein Fenster ist jetzt vorn.")
            : QStringLiteral("quandor-hilfe läuft schon für den Ordner ") + folder +
                  QStringLiteral(", antwortet aber nicht: sein Fenster lässt sich nicht nach "
                                 "vorn holen."));
    return kNoWindowStatus;
}

// Opens Data.mdb or the server catalog that Katalog.conf or --katalog names; lookedFor is the
// file looked for, empty for a server.
bool OpenCatalog(MainWindow& window, QString& reason, QString& lookedFor) {
    AppState& state = window.state();
    const CatalogChoice choice = ChooseCatalog(state.gAppPath, window.options().catalog);
    if (!choice.error.isEmpty()) {
        reason = choice.error;
        return false;
    }
    if (!choice.IsServer()) {
        lookedFor = QDir::toNativeSeparators(choice.file);
        // A catalog brought over from the old program is still an Access file.
        if (!OfferAccessConversion(&window, choice.file, &reason))
            return false;
    }
    if (const StoreError refused = OpenConnection(state.gConnection, choice); refused.failed()) {
        reason = refused.words();
        return false;
    }
    state.gConnection->Watch(&window,
                             [&window](ServerEvent event) { window.ShowServerNotice(event); });
    return true;
}

void ReadCommandLine(MainWindow& window, QString& startTarget, QString& categoryPart,
                     QString& entryPart) {
    MainUi& ui = window.ui();
    const QString& commandLine = window.options().commandLine;
    const bool work = window.options().work();
    // „Versionen…“ stays, below the editor's items, for readers too.
    for (QAction* item : {ui.mnuNew, ui.mnuSep, ui.mnuEdit})
        item->setVisible(work);
    if (work || commandLine.isEmpty())
        return;
    startTarget = commandLine.toLower();
    if (startTarget.contains(QLatin1Char('.'))) {
        const CaptionParts parts = SplitCaption(startTarget);
        categoryPart = CategoryOfTable(parts.table);
        entryPart = parts.name;
    }
}

// Compares in lower case, because ReadCommandLine lowered the target. Nodes without a parent are
// skipped, so a top-level node is never the target. With an empty categoryPart, "left" fits an
// entry "Left" under any parent; otherwise the parent's category must match as well. For dotted
// input the entry name replaces the whole text, in the search, the stored start target and the
// message.
void CommandLineJump(MainWindow& window, QString startTarget, const QString& categoryPart,
                     const QString& entryPart) {
    if (!entryPart.isEmpty())
        startTarget = entryPart;
    window.SetStartTarget(startTarget);
    QTreeWidgetItem* target = FindNode(window.ui().TV, [&](QTreeWidgetItem* node) {
        QTreeWidgetItem* parent = node->parent();
        return parent && node->text(0).toLower() == startTarget &&
               (categoryPart.isEmpty() ||
                CategoryOfTable(parent->text(0)).toLower() == categoryPart);
    });
    if (target) {
        window.entryView().ShowNode(target);
        return;
    }
    dialogs().Message(&window,
                      QStringLiteral("Die Funktion '") + startTarget +
                          QStringLiteral("' wurde nicht gefunden-"),
                      QStringLiteral("Hinweis"), Dialogs::Icon::Warning);
}

} // namespace

bool LoadMainWindow(MainWindow& window) {
    AppState& state = window.state();
    MainUi& ui = window.ui();
    // closeEvent ignores a close while this is set; otherwise it would drop the connection and
    // recordset in the middle of the load.
    state.gBusy = true;
    // Whatever happens below, the window must end up closable.
    const auto notBusy = qScopeGuard([&state] { state.gBusy = false; });

    state.gAppTitle = QStringLiteral("QuandorDLL Hilfesystem");
    state.gVersion = VersionText();
    // cleanPath removes a trailing slash except from the root, so "/opt/qh/" becomes "/opt/qh" and
    // gets its slash back below, while "/" is not doubled. File names can then simply be appended.
    state.gAppPath = QDir::cleanPath(window.options().appDir);
    if (!state.gAppPath.endsWith(QLatin1Char('/')))
        state.gAppPath += QLatin1Char('/');
    state.gDatabasePath = state.gAppPath + QStringLiteral("Data.mdb");
    window.setWindowTitle(state.gAppTitle + QLatin1Char(' ') + state.gVersion);

    QString startTarget;
    QString categoryPart;
    QString entryPart;
    ReadCommandLine(window, startTarget, categoryPart, entryPart);
    window.SetStartTarget(startTarget);
    RemoveSizingBorder(&window);

    state.gConnection = std::make_unique<Connection>();
    state.gRecordset = std::make_unique<Recordset>();
    QString reason;
    QString lookedFor;
    if (!OpenCatalog(window, reason, lookedFor)) {
        // For a file the message has the headline, the path, an empty line and the reason. For a
        // server, or a failed choice of catalog, lookedFor is empty and the reason follows
        // directly on the next line.
        QString text = QStringLiteral("Die Datenbank konnte nicht geöffnet werden !");
        if (!lookedFor.isEmpty())
            text += QLatin1Char('\n') + lookedFor;
        if (!reason.isEmpty())
            text += (lookedFor.isEmpty() ? QStringLiteral("\n") : QStringLiteral("\n\n")) + reason;
        // The window was never shown: the box stands on its own, in the middle of the screen.
        dialogs().Message(nullptr, text, QStringLiteral("Schwerer Fehler"), Dialogs::Icon::Error);
        // The scope guard would clear the flag only on return, too late for close(): closeEvent
        // would still see the program as busy and ignore the event.
        state.gBusy = false;
        window.close();
        return false;
    }
    window.entryView().ClearEntryBoxes(true);
    ui.frame[1]->raise();
    ScreenFit::FitWindow(&window);
    window.show();
    window.loader().LoadCatalog();
    // The jump searches the tree, so it has to wait until LoadCatalog has filled it.
    if (!startTarget.isEmpty())
        CommandLineJump(window, startTarget, categoryPart, entryPart);
    state.gBusy = false;
    ui.TV->setFocus();
    return true;
}

int Main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const CommandLineRequest request = RequestOf(arguments);
        request != CommandLineRequest::Start)
        return Answer(request, arguments, argc, argv);
    if (const QString reason = NoDisplayReason(); !reason.isEmpty()) {
        SayOnStandardError(reason);
        return kNoWindowStatus;
    }

    PrepareRuntimeFolder();
    auto platformStart = std::make_unique<PlatformStartGuard>();
    QApplication app(argc, argv);
    platformStart.reset();
    SetUpApplication(app);

    arguments = QApplication::arguments();
    arguments.removeFirst();
    // --katalog=<connection string> names a server catalog for this run, over Katalog.conf.
    QString catalog; // stays null without the option
    TakeCatalogOption(arguments, catalog);
    QString folder;
    QString error;
    if (!TakeFolderOption(arguments, folder, error)) {
        SayOnStandardError(QStringLiteral("quandor-hilfe: ") + error);
        return kWrongArgumentsStatus;
    }
    const QString programFolder = folder.isNull() ? ProgramFolder() : folder;

    // One running copy per user and program folder; a second start brings its window forward.
    InstanceLock instanceLock;
    const InstanceLock::Result lock = instanceLock.TryLock(programFolder);
    if (lock == InstanceLock::Result::HeldElsewhere)
        return RaiseRunningCopy(programFolder);

    MainWindow window({programFolder, arguments.join(QLatin1Char(' ')), catalog});
    InstanceCall call;
    if (lock == InstanceLock::Result::Locked)
        call.Listen(InstanceCall::SocketPathFor(InstanceLockPath(programFolder)),
                    [&window] { BringToFront(&window); });
    if (!window.Load())
        return kNoWindowStatus;
    return QApplication::exec();
}

} // namespace qh
