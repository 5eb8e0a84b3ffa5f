/*
 * Puts into German lines which catalog is open, or which one a start would open. The first comes
 * from the live store; the second runs ChooseCatalog, which may read Katalog.conf but opens no
 * catalog, and then follows its order of precedence to name the source.
 */
#include "catalogdb/CatalogDescription.h"

#include "catalogdb/CatalogChoice.h"
#include "catalogdb/Connection.h"

#include <QDir>

namespace qh {

QStringList DescribeOpenCatalog(const Connection& connection, const QString& filePath) {
    // Without a store there is nothing live to ask, so the path is all that can be told.
    if (const CatalogStore* store = connection.store())
        return store->Describe(filePath);
    return {QStringLiteral("Katalog: ") + QDir::toNativeSeparators(filePath)};
}

QStringList DescribeCatalogChoice(const QString& programFolder, const QString& option) {
    const QString folder = QDir::toNativeSeparators(QDir::cleanPath(programFolder));
    const QString conf = folder + QLatin1Char('/') + kCatalogConfName;
    const CatalogChoice choice = ChooseCatalog(programFolder, option);
    // The same null test as in ChooseCatalog, so an option that was given is always reported as
    // the source.
    if (!option.isNull()) {
        if (!choice.error.isEmpty())
            return {QStringLiteral("Katalog: keiner, ") + choice.error};
        return {QStringLiteral("Katalog: Server ") + ConnInfoForDisplay(choice.server),
                QStringLiteral("         (aus --katalog=)")};
    }
    // No option was given from here on, so an error can only stem from Katalog.conf, and the
    // second line names that file.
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
