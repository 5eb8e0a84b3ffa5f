#include "shell/Startup.h"

#include "catalogdb/CatalogChoice.h"
#include "core/Dialogs.h"
#include "shell/ApplicationSetup.h"
#include "shell/CommandLine.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QLockFile>
#include <QStringList>
#include <QTextStream>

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

// --help and --version: printed without a window, so they work without a display too.
int Answer(CommandLineRequest request, int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << (request == CommandLineRequest::Help ? HelpText(ProgramFolder()) : VersionLine());
    return 0;
}

} // namespace

int Main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const CommandLineRequest request = RequestOf(arguments);
        request != CommandLineRequest::Start)
        return Answer(request, argc, argv);

    QApplication app(argc, argv);
    SetUpApplication(app);
    const QString programFolder = ProgramFolder();

    // One running copy per user and program folder.
    QLockFile instanceLock(InstanceLockPath(programFolder));
    instanceLock.setStaleLockTime(0);
    if (!instanceLock.tryLock(0)) {
        dialogs().Beep();
        return 0;
    }

    arguments = QApplication::arguments();
    arguments.removeFirst();
    // --katalog=<connection string> names a server catalog for this run, over Katalog.conf.
    QString catalog; // stays null without the option
    TakeCatalogOption(arguments, catalog);
    MainWindow window({programFolder, arguments.join(QLatin1Char(' ')), catalog});
    if (!window.Load())
        return 0;
    return QApplication::exec();
}

} // namespace qh
