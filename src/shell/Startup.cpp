#include "Startup.h"

#include "CatalogChoice.h"
#include "Dialogs.h"
#include "MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QStringList>
#include <unistd.h>

namespace qh {

int Main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quandor-hilfe"));

    // One running copy per user.
    QLockFile instanceLock(QDir::tempPath() + QStringLiteral("/quandor-hilfe-") +
                           QString::number(getuid()) + QStringLiteral(".lock"));
    instanceLock.setStaleLockTime(0);
    if (!instanceLock.tryLock(0)) {
        dialogs().Beep();
        return 0;
    }

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    // --katalog=<connection string> names a server catalog for this run, over Katalog.conf.
    QString catalog; // stays null without the option
    TakeCatalogOption(arguments, catalog);
#ifdef QH_CATALOG_DIR
    // The system package keeps Data.mdb and History.txt in a folder its users can write.
    const QString programFolder = QStringLiteral(QH_CATALOG_DIR);
#else
    const QString programFolder = QCoreApplication::applicationDirPath();
#endif
    MainWindow window({programFolder, arguments.join(QLatin1Char(' ')), catalog});
    if (!window.Load())
        return 0;
    return QApplication::exec();
}

} // namespace qh
