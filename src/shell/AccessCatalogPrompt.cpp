#include "shell/AccessCatalogPrompt.h"

#include "catalogimport/AccessFile.h"
#include "catalogimport/CatalogConversion.h"
#include "core/Dialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace qh {

namespace {

// Whether the link `path` may lead the conversion to the file it points to. The conversion
// writes that file, as the user who starts the program: in a folder others may write (the
// package's shared folder), a link another user put there could point into a private folder
// of the user's. Trusted are the user's own links, and links of the folder's owner that stay
// inside the folder. Empty, or the German reason for refusing.
QString UntrustedLink(const QString& path, const QString& target) {
    struct stat link {};
    struct stat folder {};
    const QString folderPath = QFileInfo(path).absolutePath();
    if (::lstat(QFile::encodeName(path).constData(), &link) != 0 ||
        ::stat(QFile::encodeName(folderPath).constData(), &folder) != 0)
        return QStringLiteral("Die Verknüpfung %1 lässt sich nicht prüfen.").arg(path);
    if (link.st_uid == ::getuid())
        return {};
    const QString canonicalFolder = QFileInfo(folderPath).canonicalFilePath();
    const bool inside = QFileInfo(target).absolutePath() == canonicalFolder;
    if (link.st_uid == folder.st_uid && inside)
        return {};
    const QString owner = link.st_uid == folder.st_uid ? QStringLiteral("dem Besitzer des Ordners")
                                                       : QStringLiteral("einem anderen Benutzer");
    return QStringLiteral("%1 ist eine Verknüpfung von %2 auf „%3“%4. Sie wird nicht "
                          "umgewandelt, denn dabei würde diese Datei mit Ihren Rechten "
                          "überschrieben.")
        .arg(QFileInfo(path).fileName(), owner, target,
             inside ? QString() : QStringLiteral(" außerhalb des Ordners"));
}

} // namespace

bool OfferAccessConversion(QWidget* parent, const QString& databasePath, QString* reason) {
    const QString name = QFileInfo(databasePath).fileName();
    // A pipe or a device in place of the catalog would let the start wait for ever.
    const QFileInfo info(databasePath);
    if (info.exists() && !info.isDir() && !OpenRegularFile(databasePath, reason).IsValid())
        return false;
    if (!IsAccessFile(databasePath))
        return true;
    // The question names the file that would be converted: for a link, the file it leads to.
    QString subject = name;
    QString target;
    if (info.isSymLink()) {
        target = info.canonicalFilePath();
        if (const QString why = UntrustedLink(databasePath, target); !why.isEmpty()) {
            *reason = why;
            return false;
        }
        subject = QStringLiteral("%1 ist eine Verknüpfung auf „%2“; diese Datei").arg(name, target);
    }
    const bool convert = dialogs().Question(
        parent,
        QStringLiteral("%1 ist eine Access-Datenbank. Dieses Programm liest seinen Katalog in "
                       "einem eigenen Format.\n\nSoll die Datenbank jetzt umgewandelt werden? "
                       "Die Access-Datei bleibt als Sicherung erhalten.")
            .arg(subject),
        QStringLiteral("Access-Datenbank umwandeln"));
    if (!convert) {
        *reason =
            QStringLiteral("%1 ist eine Access-Datenbank und wurde nicht umgewandelt.").arg(name);
        return false;
    }
    // The link may have been changed while the question stood.
    if (info.isSymLink() && QFileInfo(databasePath).canonicalFilePath() != target) {
        *reason = QStringLiteral("%1 führt inzwischen auf eine andere Datei; nichts wurde "
                                 "umgewandelt.")
                      .arg(name);
        return false;
    }

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const CatalogConversion conversion = ConvertAccessCatalogInPlace(databasePath);
    QApplication::restoreOverrideCursor();
    if (!conversion.ok) {
        *reason = QStringLiteral("Die Umwandlung ist fehlgeschlagen: %1\n%2 ist unverändert.")
                      .arg(conversion.error, name);
        return false;
    }
    // The backup lies beside the Access file, which is elsewhere when Data.mdb is a link.
    const QString backup =
        QFileInfo(conversion.backupPath).absolutePath() == QFileInfo(databasePath).absolutePath()
            ? QFileInfo(conversion.backupPath).fileName()
            : conversion.backupPath;
    QString text = QStringLiteral("Die Datenbank wurde umgewandelt.\n\nDie Access-Datei ist "
                                  "gesichert als „%1“.")
                       .arg(backup);
    for (const QString& moved : conversion.movedAside) {
        text += QStringLiteral("\n\n„%1“ einer früheren Datenbank lag noch daneben und liegt "
                               "jetzt bei der Sicherung.")
                    .arg(QFileInfo(moved).fileName());
    }
    if (conversion.password)
        text += QStringLiteral("\n\nDie Access-Datei war mit einem Datenbankkennwort "
                               "geschützt. Der neue Katalog hat kein Kennwort: wer die Datei "
                               "lesen kann, sieht alle Einträge.");
    for (const QString& notice : conversion.notices)
        text += QStringLiteral("\n\n") + notice;
    dialogs().Message(parent, text, QStringLiteral("Hinweis"), Dialogs::Icon::Information);
    return true;
}

} // namespace qh
