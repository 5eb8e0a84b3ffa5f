/*
 * Prepares the application object for its first window and works out the path of the single-copy
 * lock file. The set-up runs once on an existing application and goes on when Qt's translations
 * are missing. The lock path depends only on the user's environment and the program folder, so
 * each start from the same folder arrives at the same name.
 */
#include "shell/ApplicationSetup.h"

#include "base/UserCacheFolder.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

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
    // installTranslator does not take ownership, so the application becomes the parent and deletes
    // the translator; after a failed load the unique_ptr does.
    translator->setParent(&app);
    return QCoreApplication::installTranslator(translator.release());
}

QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : {48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/quandor-hilfe-%1.png").arg(size), QSize(size, size));
    return icon;
}

namespace {

// $XDG_RUNTIME_DIR when it is private to the user; else quandor-hilfe in the user's cache
// folder.
QString LockFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (IsPrivateFolder(runtime))
        return QFile::decodeName(runtime);
    return UserCacheFolder();
}

} // namespace

QString InstanceLockPath(const QString& programFolder) {
    const QString lockFolder = LockFolder();
    if (lockFolder.isEmpty())
        return {};
    // Links are resolved so that two ways to one folder give one key. canonicalFilePath is empty
    // for a folder that does not exist, hence the absolute path instead.
    const QFileInfo folder(programFolder);
    const QString canonical = folder.canonicalFilePath();
    const QString path = canonical.isEmpty() ? folder.absoluteFilePath() : canonical;
    const QByteArray key =
        QCryptographicHash::hash(QFile::encodeName(path), QCryptographicHash::Sha1).toHex();
    // 16 of the 40 hex digits keep the name short.
    return lockFolder + QStringLiteral("/quandor-hilfe-") + QString::fromLatin1(key.left(16)) +
           QStringLiteral(".lock");
}

} // namespace qh
