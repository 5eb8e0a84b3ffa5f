#include "shell/AccessCatalogPrompt.h"

#include "catalogimport/AccessFile.h"
#include "catalogimport/CatalogConversion.h"
#include "core/Dialogs.h"

#include <QApplication>
#include <QFileInfo>

namespace qh {

bool OfferAccessConversion(QWidget* parent, const QString& databasePath, QString* reason) {
    const QString name = QFileInfo(databasePath).fileName();
    // A pipe or a device in place of the catalog would let the start wait for ever.
    const QFileInfo info(databasePath);
    if (info.exists() && !info.isDir() && !OpenRegularFile(databasePath, reason).IsValid())
        return false;
    if (!IsAccessFile(databasePath))
        return true;
    const bool convert = dialogs().Question(
        parent,
        QStringLiteral("%1 ist eine Access-Datenbank. Dieses Programm liest seinen Katalog in "
                       "einem eigenen Format.\n\nSoll die Datenbank jetzt umgewandelt werden? "
                       "Die Access-Datei bleibt als Sicherung erhalten.")
            .arg(name),
        QStringLiteral("Access-Datenbank umwandeln"));
    if (!convert) {
        *reason =
            QStringLiteral("%1 ist eine Access-Datenbank und wurde nicht umgewandelt.").arg(name);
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
    dialogs().Message(parent, text, QStringLiteral("Hinweis"), Dialogs::Icon::Information);
    return true;
}

} // namespace qh
