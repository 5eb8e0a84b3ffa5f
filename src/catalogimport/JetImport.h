#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace qh {

struct SourceTable;

struct ImportedTable {
    QString name;
    long long rows = 0;
    int columns = 0;
    long long longestText = 0; // in characters
};

struct ImportReport {
    bool ok = false;
    QString error;         // German, for the user
    QString format;        // "Jet 3", "Jet 4" or "ACE"
    bool password = false; // the Access file had a database password; the new catalog has none
    // What came over otherwise than it is stored, or not at all (German, one sentence each).
    QStringList notices;
    std::vector<ImportedTable> tables;
    long long versions = 0; // entries' versions copied along (between a file and a server)
};

// Characters of a UTF-8 text, for the report's longest text.
long long CharacterCount(const QByteArray& utf8);
// Whether column 0 can stay the automatically numbered key: whole numbers, none missing, none
// twice.
bool CanBeRowKey(const SourceTable& table);

// Reads one table of a source by its name; false with a German reason.
using TableReader = std::function<bool(const QString& name, SourceTable& table, QString* error)>;

// A new SQLite catalog in memory from the `tables` of `source` (named in messages), read one
// after the other through `read`; returns the bytes of its file in `image`. The same table and
// column names in the same order, every value as text, NULL kept apart from the empty text;
// column 0 becomes an automatically numbered key when it holds distinct whole numbers. The
// catalog is checked against the report (tables, rows, columns) before it is handed out.
ImportReport BuildCatalogImage(const QString& source, const QStringList& tables,
                               const TableReader& read, QByteArray* image);

// Writes `image` as the new file `target`, which must not exist and must have no SQLite
// companion files of an earlier database beside it: into a work file first, named only once it
// is whole. A null `image` only checks the target.
bool WriteNewCatalogFile(const QString& target, const QByteArray& image, QString* error);

// Reads the user tables of the Access file `source` into a new SQLite catalog held in memory
// and returns the bytes of its file in `image`: the same table and column names in the same
// order, every value as text, NULL kept apart from the empty text. Column 0 becomes an
// automatically numbered key when it holds distinct whole numbers, so new rows can be added.
// The catalog is checked against the report before it is handed out.
ImportReport ImportAccessImage(const QString& source, QByteArray* image);

// Imports into the new file `target`, which must not exist yet and is never replaced: the
// catalog is written into a work file beside it and gets the name only once it is whole.
// `sourceRead`, when given, is called once the Access file is read, before the file is written.
ImportReport ImportAccessCatalog(const QString& source, const QString& target,
                                 const std::function<void()>& sourceRead = {});

// Checks that `target` holds every table of the report with its row count and column count.
bool VerifyImportedCatalog(const QString& target, const ImportReport& report, QString* error);

} // namespace qh
