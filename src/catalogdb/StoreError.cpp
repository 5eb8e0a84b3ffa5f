#include "catalogdb/StoreError.h"

#include "catalogdb/server/PgSession.h"
#include "catalogdb/sqlite/FileErrors.h"

namespace qh {

QString StoreError::words() const {
    return sentence.isEmpty() ? DescribeStoreError(code, databaseWords) : sentence;
}

bool IsStoreFailure(int error) {
    if (error == kVersionsNotKept || error == kVersionsUnfit)
        return true;
    return IsServerError(error) ? IsServerFailure(error) : IsFileFailure(error);
}

bool MayHaveLanded(int error) {
    return error == kServerUnsure;
}

QString DescribeStoreError(int error, const QString& databaseWords) {
    if (error == kRowChanged)
        return QStringLiteral("Der Eintrag wurde inzwischen von einem anderen Programm geändert.");
    if (error == kRowGone)
        return QStringLiteral("Der Eintrag ist nicht mehr in der Tabelle; ein anderes Programm hat "
                              "sie geändert.");
    if (error == kVersionsNotKept)
        return QStringLiteral("Die Versionen des Eintrags lassen sich nicht aufbewahren.");
    if (error == kVersionsUnfit)
        return QStringLiteral("Die Versionsdatei passt nicht zum Katalog.");
    if (IsServerError(error))
        return DescribeServerError(error, databaseWords);
    return DescribeFileError(error, databaseWords);
}

} // namespace qh
