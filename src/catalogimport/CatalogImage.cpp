/*
 * Holds a catalog as an SQLite database in memory, turns it into bytes and back, and checks and
 * counts its contents. OpenEmpty or OpenBytes has to succeed before Serialize can use the
 * connection; CheckCatalog works on the handle it is given. The companion functions deal with the
 * files SQLite keeps beside a database on disk.
 */
#include "catalogimport/CatalogImage.h"

#include "catalogdb/SqlText.h"
#include "catalogdb/sqlite/Statement.h"

#include <QFileInfo>
#include <QStringList>
#include <sqlite3.h>

namespace qh {

bool CatalogImage::OpenEmpty(QString* error) {
    if (!mConnection.OpenInMemory().failed())
        return true;
    *error = QStringLiteral("Der Arbeitsspeicher reicht nicht für die neue Datenbank.");
    return false;
}

bool CatalogImage::OpenBytes(const QByteArray& bytes, QString* error) {
    if (!OpenEmpty(error))
        return false;
    // SQLite reads from the caller's array without copying it, so the array must stay alive and
    // unchanged as long as this image is open. The read-only flag is what makes casting away const
    // acceptable.
    auto* data = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.constData()));
    if (sqlite3_deserialize(handle(), "main", data, bytes.size(), bytes.size(),
                            SQLITE_DESERIALIZE_READONLY) == SQLITE_OK)
        return true;
    *error = QStringLiteral("Die neue Datenbank lässt sich nicht öffnen.");
    return false;
}

bool CatalogImage::Serialize(QByteArray* bytes, QString* error) const {
    sqlite3_int64 size = 0;
    unsigned char* data = sqlite3_serialize(handle(), "main", &size, 0);
    if (!data) {
        *error = QStringLiteral("Der Arbeitsspeicher reicht nicht für die neue Datenbank.");
        return false;
    }
    *bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    // The flags value 0 makes SQLite hand over an allocated copy, which belongs to this method;
    // the QByteArray has its own copy by now.
    sqlite3_free(data);
    return true;
}

bool CheckCatalog(sqlite3* db, CatalogCounts* counts, QString* error) {
    const auto damaged = [&](const QString& detail) {
        *error =
            QStringLiteral("Die neue Datenbank ist beschädigt. Die Datenbank meldet: ") + detail;
        return false;
    };
    Statement check(db, QStringLiteral("PRAGMA quick_check"));
    if (check.Step() != SQLITE_ROW)
        return damaged(QString::fromUtf8(sqlite3_errmsg(db)));
    // An intact database gives the single row "ok"; otherwise the first row describes damage and
    // goes into the message.
    if (check.ColumnText(0) != QLatin1String("ok"))
        return damaged(check.ColumnText(0));
    QStringList tables;
    Statement list(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
    while (list.Step() == SQLITE_ROW)
        tables.append(list.ColumnText(0));
    *counts = CatalogCounts{tables.size(), 0};
    for (const QString& table : tables) {
        Statement count(db, QStringLiteral("SELECT count(*) FROM ") + QuoteIdentifier(table));
        if (count.Step() != SQLITE_ROW)
            return damaged(QString::fromUtf8(sqlite3_errmsg(db)));
        counts->rows += count.ColumnInt64(0);
    }
    return true;
}

QStringList DatabaseCompanions(const QString& database) {
    return {database + QStringLiteral("-journal"), database + QStringLiteral("-wal"),
            database + QStringLiteral("-shm")};
}

QStringList ExistingCompanions(const QString& database) {
    QStringList existing;
    for (const QString& companion : DatabaseCompanions(database)) {
        // exists() follows links and is false for one whose target is gone, so such a link is
        // asked for separately.
        if (QFileInfo::exists(companion) || QFileInfo(companion).isSymLink())
            existing.append(companion);
    }
    return existing;
}

} // namespace qh
