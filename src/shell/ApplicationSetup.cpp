#include "shell/ApplicationSetup.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>
#include <unistd.h>

namespace qh {

void SetUpApplication(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("quandor-hilfe"));
    QGuiApplication::setDesktopFileName(QStringLiteral("de.quandor.hilfe"));
    InstallQtTranslations(app);
    QApplication::setWindowIcon(ProgramIcon());
}

bool InstallQtTranslations(QCoreApplication& app) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_de"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    translator->setParent(&app);
    return QCoreApplication::installTranslator(translator.release());
}

QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : {48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/quandor-hilfe-%1.png").arg(size), QSize(size, size));
    return icon;
}

QString InstanceLockPath(const QString& programFolder) {
    const QFileInfo folder(programFolder);
    const QString canonical = folder.canonicalFilePath();
    const QString path = canonical.isEmpty() ? folder.absoluteFilePath() : canonical;
    const QByteArray key =
        QCryptographicHash::hash(QFile::encodeName(path), QCryptographicHash::Sha1).toHex();
    return QDir::tempPath() + QStringLiteral("/quandor-hilfe-") + QString::number(getuid()) +
           QLatin1Char('-') + QString::fromLatin1(key.left(16)) + QStringLiteral(".lock");
}

} // namespace qh
