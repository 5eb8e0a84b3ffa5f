#pragma once

#include "catalogdb/Connection.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct sqlite3;

namespace qh {

// An SQLite database held in memory, opened from the bytes of a database file or made empty.
// Closed when it goes out of scope.
class CatalogImage {
public:
    CatalogImage() = default;
    CatalogImage(const CatalogImage&) = delete;
    CatalogImage& operator=(const CatalogImage&) = delete;

    // An empty database to fill.
    bool OpenEmpty(QString* error);
    // The database in `bytes`, read only; `bytes` must outlive the image.
    bool OpenBytes(const QByteArray& bytes, QString* error);
    sqlite3* handle() const { return mConnection.handle(); }
    // For a transaction over the image.
    Transactional& transactions() const { return *mConnection.store(); }
    // The bytes of the database file, ready to be written.
    bool Serialize(QByteArray* bytes, QString* error) const;

private:
    Connection mConnection;
};

struct CatalogCounts {
    long long tables = 0;
    long long rows = 0;
};

// Checks the structure of a whole database (SQLite's quick_check) and counts its tables and
// their rows; false with a German reason when it is damaged.
bool CheckCatalog(sqlite3* db, CatalogCounts* counts, QString* error);

// The files SQLite keeps beside a database: "-journal", "-wal" and "-shm". A hot journal
// left there is played into whatever file later has the database's name.
QStringList DatabaseCompanions(const QString& database);
// Those of them that exist (as anything, a link included).
QStringList ExistingCompanions(const QString& database);

} // namespace qh
