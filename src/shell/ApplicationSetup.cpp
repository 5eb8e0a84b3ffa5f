#include "shell/ApplicationSetup.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>
#include <sys/stat.h>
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

namespace {

// A folder only this user can reach: a folder (not a link) of the user's own that nobody
// else may write.
bool IsPrivateFolder(const QByteArray& path) {
    struct stat st {};
    return !path.isEmpty() && path.startsWith('/') && ::lstat(path.constData(), &st) == 0 &&
           S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0077) == 0;
}

// $XDG_RUNTIME_DIR when it is private to the user; else quandor-hilfe in the user's cache
// folder, made private if need be. Read from the environment, not from Qt, which would make a
// folder in /tmp of its own and warn about it.
QString LockFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (IsPrivateFolder(runtime))
        return QFile::decodeName(runtime);
    QByteArray cache = qgetenv("XDG_CACHE_HOME");
    if (!cache.startsWith('/')) {
        const QByteArray home = qgetenv("HOME");
        if (!home.startsWith('/'))
            return {};
        cache = home + "/.cache";
    }
    ::mkdir(cache.constData(), 0700);
    const QByteArray folder = cache + "/quandor-hilfe";
    ::mkdir(folder.constData(), 0700);
    struct stat st {};
    // A folder of the user's own that came with wider rights is narrowed; anybody else's is
    // not used.
    if (::lstat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
        (st.st_mode & 0077) != 0)
        ::chmod(folder.constData(), 0700);
    return IsPrivateFolder(folder) ? QFile::decodeName(folder) : QString();
}

} // namespace

QString InstanceLockPath(const QString& programFolder) {
    const QString lockFolder = LockFolder();
    if (lockFolder.isEmpty())
        return {};
    const QFileInfo folder(programFolder);
    const QString canonical = folder.canonicalFilePath();
    const QString path = canonical.isEmpty() ? folder.absoluteFilePath() : canonical;
    const QByteArray key =
        QCryptographicHash::hash(QFile::encodeName(path), QCryptographicHash::Sha1).toHex();
    return lockFolder + QStringLiteral("/quandor-hilfe-") + QString::fromLatin1(key.left(16)) +
           QStringLiteral(".lock");
}

} // namespace qh
