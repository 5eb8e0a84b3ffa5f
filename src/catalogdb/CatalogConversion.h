#pragma once

#include "JetImport.h"

#include <QString>

namespace qh {

struct CatalogConversion {
    bool ok = false;
    QString error;      // German, for the user
    QString backupPath; // where the Access file was kept
    ImportReport report;
};

// Turns the Access file at `databasePath` into an SQLite catalog under the same name. The
// Access file is kept as "<name>.jet" (or "<name>.jet.1", ".2", … when that exists), byte for
// byte. At every moment `databasePath` is either the untouched Access file or the whole new
// catalog: the new file is written and checked beside it and then renamed over it.
CatalogConversion ConvertAccessCatalogInPlace(const QString& databasePath);

// The first of "<name>.jet", "<name>.jet.1", "<name>.jet.2", … that does not exist.
QString NextBackupPath(const QString& databasePath);

} // namespace qh
