#pragma once

#include <QString>

namespace qh {

struct CatalogConversion {
    bool ok = false;
    QString error;      // German, for the user
    QString backupPath; // where the Access file was kept
};

// Turns the Access file at `databasePath` into an SQLite catalog under the same name. The
// Access file is kept as "<name>.jet" (or "<name>.jet.1", ".2", … when that exists), byte for
// byte. At every moment `databasePath` is either the untouched Access file or the whole new
// catalog: the new file is written and checked beside it and then renamed over it.
CatalogConversion ConvertAccessCatalogInPlace(const QString& databasePath);

} // namespace qh
