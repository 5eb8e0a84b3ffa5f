#include "catalogdb/sqlite/FileErrors.h"

#include <cerrno>
#include <sqlite3.h>

namespace qh {

bool IsFileFailure(int error) {
    switch (error & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
    case SQLITE_PERM: return true;
    default: return false;
    }
}

QString DescribeFileError(int error, const QString& databaseWords) {
    // The database's own text after the German sentence: a trigger's refusal says why there.
    const QString own = databaseWords.isEmpty() || databaseWords == QLatin1String("not an error")
                            ? QString::fromUtf8(sqlite3_errstr(error))
                            : databaseWords;
    switch (error & 0xff) {
    case SQLITE_READONLY: return QStringLiteral("Die Datenbank ist schreibgeschützt.");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("Die Datenbank wird gerade von einem anderen Programm benutzt.");
    case SQLITE_FULL: return QStringLiteral("Auf dem Datenträger ist kein Platz mehr.");
    case SQLITE_IOERR:
        return QStringLiteral("Die Datenbank konnte nicht gelesen oder geschrieben werden.");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return QStringLiteral("Die Datenbank ist beschädigt.");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("Die Datenbank hat die Änderung abgewiesen. Sie meldet: ") + own;
    default: return QStringLiteral("Die Datenbank meldet den Fehler %1: ").arg(error) + own;
    }
}

StoreError FileError(int rc, const QString& databaseWords) {
    if (rc == SQLITE_OK)
        return {};
    StoreError error = StoreError::OfEngine(rc, databaseWords, DescribeFileError(rc, databaseWords),
                                            IsFileFailure(rc));
    error.mayPass = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
    return error;
}

int WithFileSizeLimitAsFull(sqlite3* db, int rc) {
    if (db && (rc & 0xff) == SQLITE_IOERR && sqlite3_system_errno(db) == EFBIG)
        return SQLITE_FULL;
    return rc;
}

} // namespace qh
