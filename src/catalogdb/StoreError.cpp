#include "catalogdb/StoreError.h"

#include "catalogdb/server/PgSession.h"
#include "catalogdb/sqlite/FileErrors.h"

namespace qh {

QString StoreError::words() const {
    return sentence.isEmpty() ? DescribeStoreError(code, databaseWords) : sentence;
}

bool IsStoreFailure(int error) {
    return IsServerError(error) ? IsServerFailure(error) : IsFileFailure(error);
}

bool MayHaveLanded(int error) {
    return error == kServerUnsure;
}

QString DescribeStoreError(int error, const QString& databaseWords) {
    if (error == kStoreStopped)
        return QStringLiteral("Die Suche wurde abgebrochen.");
    if (error == kRowChanged)
        return QStringLiteral("Der Eintrag wurde inzwischen von einem anderen Programm geändert.");
    if (error == kRowGone)
        return QStringLiteral("Der Eintrag ist nicht mehr in der Tabelle; ein anderes Programm hat "
                              "sie geändert.");
    if (IsServerError(error))
        return DescribeServerError(error, databaseWords);
    return DescribeFileError(error, databaseWords);
}

} // namespace qh
