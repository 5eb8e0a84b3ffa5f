#include "catalogdb/sqlite/FileErrors.h"

#include <cerrno>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace qh {

bool IsFileFailure(int error) {
    // The low byte is the primary code, so extended codes are sorted with it: SQLITE_IOERR_WRITE
    // is 778, and 778 & 0xff is 10, SQLITE_IOERR.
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

namespace {

// Whether a file of the connection (the catalog, an attached companion) has grown to within the
// largest page of this process's file size limit. After a commit over several files, SQLite's
// own calls that follow the failed write leave errno saying nothing.
bool AtFileSizeLimit(sqlite3* db) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return false;
    constexpr off_t kLargestPage = 65536;
    for (int i = 0; const char* name = sqlite3_db_name(db, i); ++i) {
        const char* file = sqlite3_db_filename(db, name);
        struct stat info {};
        if (file && *file && ::stat(file, &info) == 0 &&
            info.st_size + kLargestPage > off_t(limit.rlim_cur))
            return true;
    }
    return false;
}

} // namespace

int WithFileSizeLimitAsFull(sqlite3* db, int rc) {
    if (db && (rc & 0xff) == SQLITE_IOERR &&
        (sqlite3_system_errno(db) == EFBIG || AtFileSizeLimit(db)))
        return SQLITE_FULL;
    return rc;
}

} // namespace qh
