#pragma once

#include "catalogdb/StoreError.h"

#include <QString>
#include <QStringList>

namespace qh {

// The file in the program folder that may name a catalog on a server.
inline const QString kCatalogConfName = QStringLiteral("Katalog.conf");
// The catalog file in the program folder.
inline const QString kDataMdbName = QStringLiteral("Data.mdb");

// Where the catalog lives for this run: a file, or a server (Connection::Open opens either).
struct CatalogChoice {
    QString file;   // the catalog file; empty for a server
    QString server; // a libpq connection string or URI; empty for the file
    QString error;  // German, when Katalog.conf or the option cannot be used
    bool IsServer() const { return !server.isEmpty(); }
    // The catalog's name for the user: the file's path, or the server without its password.
    QString ShownName() const;

    static CatalogChoice File(const QString& path);
    static CatalogChoice Server(const QString& conninfo);
};

// The option --katalog=<connection string> wins; else Katalog.conf in `programFolder` with one
// line "postgresql=<connection string>" (blank lines and lines starting with "#" aside); else
// the file Data.mdb in `programFolder`. A connection string that names a password is refused:
// the program never keeps one.
CatalogChoice ChooseCatalog(const QString& programFolder, const QString& option);

// A libpq connection string as it may be shown: every setting but the passwords.
QString ConnInfoForDisplay(const QString& conninfo);
// Whether the text is a connection string or URI that libpq can read, and names no password
// (passwords belong in ~/.pgpass or a service file, not in a file or on a command line): no
// error, or kServerUnreachable whose sentence is the German reason. (libpq reads the text: both
// live in the server engine, server/ConnInfo.cpp.)
StoreError CheckConnInfo(const QString& conninfo);

// Takes every "--katalog=..." out of the program's arguments; the last one counts. Returns
// whether one was there, with its value in `value`.
bool TakeCatalogOption(QStringList& arguments, QString& value);

} // namespace qh
