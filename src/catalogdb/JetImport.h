#pragma once

#include <QString>
#include <vector>

namespace qh {

struct ImportedTable {
    QString name;
    long long rows = 0;
    int columns = 0;
    long long longestText = 0; // in characters
};

struct ImportReport {
    bool ok = false;
    QString error;  // German, for the user
    QString format; // "Jet 3", "Jet 4" or "ACE"
    std::vector<ImportedTable> tables;
};

// Writes the user tables of the Access file `source` into a new SQLite catalog `target`, which
// must not exist yet: the same table and column names in the same order, every value as text,
// NULL kept apart from the empty text. Column 0 becomes an automatically numbered key when it
// holds distinct whole numbers, so new rows can be added. On failure `target` is removed.
ImportReport ImportAccessCatalog(const QString& source, const QString& target);

// Checks that `target` holds every table of the report with its row count and column count.
bool VerifyImportedCatalog(const QString& target, const ImportReport& report, QString* error);

// Imports into a work file beside `target` (removing one left by an interrupted run), checks it
// and returns it still under the work file's name; the caller moves it into place.
ImportReport ImportIntoWorkFile(const QString& source, const QString& workFile);

// The work file used for `target`.
QString ImportWorkFileFor(const QString& target);

// Forces a file's or folder's contents to the disk, so a rename that follows cannot reach
// the disk before them.
bool SyncToDisk(const QString& path);

} // namespace qh
