#pragma once

#include "catalogdb/SearchIndexFormat.h"

#include <QString>
#include <cstdint>

struct sqlite3;

namespace qh {

// What the header of the catalog file says about its last change: SQLite counts every committed
// write in the header (in the usual rollback journal mode; in WAL mode it may not, so there the
// count says nothing).
struct FileState {
    std::uint32_t changeCounter = 0;
    bool wal = false;
    std::int32_t catalogNumber = 0; // the header's user version (CompanionFile.h)
};

// Reads it through SQLite's own handle of the file (a second descriptor of this process on the
// file would drop SQLite's locks when closed). With `locked`, the caller holds a transaction;
// otherwise a read takes the file's shared lock while the header is read, so no write can be
// half through. SQLITE_OK or the failure.
int ReadFileState(sqlite3* db, FileState& state, bool locked = false);

// The same with the file's place and its last write as the system tells (the file at `path`,
// which `db` has open), all read while the shared lock is held: where the catalog stands, as an
// index made now records it. Stamp::flags has kStampWal set in WAL mode.
inline constexpr std::uint32_t kStampWal = 1;
int ReadFileStamp(sqlite3* db, const QString& path, searchindex::Stamp& stamp);

} // namespace qh
