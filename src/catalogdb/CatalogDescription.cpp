#include "catalogdb/CatalogDescription.h"

#include "catalogdb/CatalogChoice.h"
#include "catalogdb/Connection.h"
#include "catalogdb/server/PgSession.h"
#include "catalogdb/server/ServerCatalog.h"

#include <QDir>
#include <libpq-fe.h>

namespace qh {

namespace {

QString Text(const char* value) {
    return QString::fromUtf8(value ? value : "");
}

} // namespace

QStringList DescribeOpenCatalog(const Connection& connection, const QString& filePath) {
    if (!connection.server())
        return {QStringLiteral("Katalog: ") + QDir::toNativeSeparators(filePath)};
    pg_conn* conn = connection.server()->session().handle();
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return {QStringLiteral("Katalog: ") + connection.server()->displayName(),
                QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen.")};
    const QString host = Text(PQhost(conn));
    // libpq names a Unix socket by its folder, which starts with "/" (or "@" for Linux's
    // abstract name space).
    const bool socket = host.startsWith(QLatin1Char('/')) || host.startsWith(QLatin1Char('@'));
    const QString where =
        socket ? QString(QStringLiteral("über den Socket in ") + host)
               : QString(QStringLiteral("auf ") + host + QLatin1Char(':') + Text(PQport(conn)));
    QStringList lines{QStringLiteral("Katalog: Datenbank „") + Text(PQdb(conn)) +
                      QStringLiteral("“ ") + where + QStringLiteral(", angemeldet als „") +
                      Text(PQuser(conn)) + QStringLiteral("“")};
    if (PQsslInUse(conn)) {
        lines << QStringLiteral("Verbindung verschlüsselt (") +
                     Text(PQsslAttribute(conn, "protocol")) + QStringLiteral(", ") +
                     Text(PQsslAttribute(conn, "cipher")) + QLatin1Char(')');
    } else {
        lines << QStringLiteral("Verbindung unverschlüsselt");
    }
    return lines;
}

QStringList DescribeCatalogChoice(const QString& programFolder) {
    const QString folder = QDir::toNativeSeparators(QDir::cleanPath(programFolder));
    const QString conf = folder + QLatin1Char('/') + kCatalogConfName;
    const CatalogChoice choice = ChooseCatalog(programFolder, QString());
    if (!choice.error.isEmpty())
        return {QStringLiteral("Katalog: keiner, ") + choice.error,
                QStringLiteral("         (") + conf +
                    QStringLiteral(" ist zu berichtigen; --katalog=VERBINDUNG geht vor)")};
    if (choice.IsServer())
        return {QStringLiteral("Katalog: Server ") + ConnInfoForDisplay(choice.server),
                QStringLiteral("         (aus ") + conf +
                    QStringLiteral("; --katalog=VERBINDUNG wählt einen anderen)")};
    return {QStringLiteral("Katalog: ") + folder + QStringLiteral("/Data.mdb"),
            QStringLiteral("         (einen Server nennt ") + conf +
                QStringLiteral(" oder --katalog=VERBINDUNG)")};
}

} // namespace qh
