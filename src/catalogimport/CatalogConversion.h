#pragma once

#include <QString>
#include <QStringList>

namespace qh {

// How the Access file is read: by quandor-import in a process of its own, so that a damaged
// file that sends libmdb into a loop, through all memory or into a crash costs only that
// process. It gets a time and a memory limit.
struct ConversionOptions {
    QString importTool;          // empty: quandor-import beside this program
    int timeLimitSeconds = 0;    // 0: by the file's size
    long long memoryLimitMb = 0; // 0: by the file's size
};

// The bytes a file really keeps on disk: the holes of a sparse file hold none and take no time
// to read, so the limits below grow with these, not with its apparent size.
long long StoredBytes(const QString& path);

// The limits for an Access file of `fileSize` bytes when none are given.
int DefaultTimeLimitSeconds(long long fileSize);
long long DefaultMemoryLimitMb(long long fileSize);

struct CatalogConversion {
    bool ok = false;
    QString error;          // German, for the user
    QString backupPath;     // where the Access file was kept
    QString format;         // "Jet 3", "Jet 4" or "ACE"
    bool password = false;  // the Access file had a database password; the catalog has none
    QStringList movedAside; // SQLite's files of an earlier database, now beside the backup
    QStringList notices;    // what came over otherwise than it is stored, or not at all
};

// Turns the Access file at `databasePath` into an SQLite catalog under the same name. A link
// is followed: the file it points to is converted, and the link then points to the catalog.
// The Access file is kept as "<name>.jet" (or "<name>.jet.1", ".2", … when that exists), byte
// for byte; the "-journal", "-wal" and "-shm" files of an earlier database beside it, which
// SQLite would play into the new catalog, are moved aside with it. At every moment the file is
// either the untouched Access file or the whole new catalog: the new file is written and
// checked beside it and then renamed over it. A file that another program replaced or changed
// while it was read stays as that program left it, and the conversion ends with the reason.
CatalogConversion ConvertAccessCatalogInPlace(const QString& databasePath,
                                              const ConversionOptions& options = {});

} // namespace qh
