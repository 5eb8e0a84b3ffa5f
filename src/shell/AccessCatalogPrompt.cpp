#include "AccessCatalogPrompt.h"

#include "CatalogConversion.h"
#include "Dialogs.h"
#include "JetReader.h"

#include <QApplication>
#include <QFileInfo>

namespace qh {

bool OfferAccessConversion(QWidget* parent, const QString& databasePath, QString* reason) {
    if (!IsAccessFile(databasePath))
        return true;
    const QString name = QFileInfo(databasePath).fileName();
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
    dialogs().Message(parent,
                      QStringLiteral("Die Datenbank wurde umgewandelt.\n\nDie Access-Datei "
                                     "ist gesichert als „%1“.")
                          .arg(QFileInfo(conversion.backupPath).fileName()),
                      QStringLiteral("Hinweis"), Dialogs::Icon::Information);
    return true;
}

} // namespace qh
