#pragma once

#include <QString>
#include <QStringList>

namespace qh {

// The file in the program folder that may name a catalog on a server.
inline const QString kCatalogConfName = QStringLiteral("Katalog.conf");

// Where the catalog lives for this run.
struct CatalogChoice {
    QString server; // a libpq connection string or URI; empty: Data.mdb in the program folder
    QString error;  // German, when Katalog.conf or the option cannot be used
    bool IsServer() const { return !server.isEmpty(); }
};

// The option --katalog=<connection string> wins; else Katalog.conf in `programFolder` with one
// line "postgresql=<connection string>" (blank lines and lines starting with "#" aside); else
// the file. A connection string that names a password is refused: the program never keeps one.
CatalogChoice ChooseCatalog(const QString& programFolder, const QString& option);

// Takes every "--katalog=..." out of the program's arguments; the last one counts. Returns
// whether one was there, with its value in `value`.
bool TakeCatalogOption(QStringList& arguments, QString& value);

} // namespace qh
