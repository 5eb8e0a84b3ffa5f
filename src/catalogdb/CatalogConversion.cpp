#include "CatalogConversion.h"

#include "JetImport.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace qh {

namespace {

bool Exists(const QString& path) {
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

// Keeps the original under `backup` without touching it: a second name for the same file
// where the file system allows that, else a copy.
bool KeepOriginal(const QString& original, const QString& backup) {
    if (::link(QFile::encodeName(original).constData(), QFile::encodeName(backup).constData()) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    return QFile::copy(original, backup) && SyncToDisk(backup);
}

// The first of "<name>.jet", "<name>.jet.1", "<name>.jet.2", … that does not exist.
QString NextBackupPath(const QString& databasePath) {
    const QString first = databasePath + QStringLiteral(".jet");
    if (!Exists(first))
        return first;
    for (int number = 1;; ++number) {
        const QString candidate = first + QLatin1Char('.') + QString::number(number);
        if (!Exists(candidate))
            return candidate;
    }
}

} // namespace

CatalogConversion ConvertAccessCatalogInPlace(const QString& databasePath) {
    CatalogConversion result;
    const QString workFile = ImportWorkFileFor(databasePath);
    const ImportReport report = ImportIntoWorkFile(databasePath, workFile);
    if (!report.ok) {
        result.error = report.error;
        return result;
    }
    const auto fail = [&](const QString& why) {
        QFile::remove(workFile);
        result.error = why;
        return result;
    };

    // The catalog may be shared through its file's permissions; the new file gets the same.
    QFile::setPermissions(workFile, QFile::permissions(databasePath));

    QString backup;
    for (int attempt = 0; attempt < 100 && backup.isEmpty(); ++attempt) {
        const QString candidate = NextBackupPath(databasePath);
        if (KeepOriginal(databasePath, candidate))
            backup = candidate;
        else if (errno != EEXIST)
            return fail(
                QStringLiteral("Die Sicherung %1 kann nicht angelegt werden.").arg(candidate));
    }
    if (backup.isEmpty())
        return fail(QStringLiteral("Es kann keine Sicherung der Access-Datei angelegt werden."));

    if (std::rename(QFile::encodeName(workFile).constData(),
                    QFile::encodeName(databasePath).constData()) != 0) {
        QFile::remove(backup);
        return fail(QStringLiteral("%1 kann nicht ersetzt werden.").arg(databasePath));
    }
    SyncToDisk(QFileInfo(databasePath).absolutePath());
    result.ok = true;
    result.backupPath = backup;
    return result;
}

} // namespace qh
