#pragma once

#include "catalogdb/CatalogStore.h"
#include "catalogdb/EntryVersion.h"
#include "catalogdb/sqlite/CompanionFile.h"

#include <QString>
#include <functional>

struct sqlite3;

namespace qh {

// The versions of a file catalog live in its companion "Data.mdb.versionen": one row per
// version in the table "fassungen", with the category table, the entry's columns from the name
// to the stamp as they were stored, when (UTC), who (the Linux user), the kind and the version
// a restore saved again.
const CompanionKind& VersionsKind();

// The versions of one save, kept in the save's own transaction: the versions file is attached to
// the catalog's connection as "versionen" while this lives, so the row and its versions are
// committed together or not at all.
class SaveVersions {
public:
    SaveVersions(sqlite3* db, QString catalogPath, long long restoredFrom);
    ~SaveVersions();
    SaveVersions(const SaveVersions&) = delete;
    SaveVersions& operator=(const SaveVersions&) = delete;

    // In the save's transaction, before the row is written: the catalog's number, and the
    // versions file checked, or begun when it is new. kVersionsUnfit when the file is not this
    // catalog's versions file (the save is then rolled back and made again with a new one).
    StoreError Prepare();
    // Before an edit: keeps the row with `key` as it is, unless it is the entry's newest version
    // already (it is not when another program changed it).
    StoreError KeepBefore(const QString& table, const TableShape& shape, long long key);
    // After the write: keeps the row with `key` as the save left it.
    StoreError KeepAfter(const QString& table, const TableShape& shape, long long key, bool added);

private:
    friend StoreError KeepingVersions(sqlite3* db, const QString& catalogPath, SaveNote& note,
                                      const std::function<StoreError(SaveVersions&)>& write);
    StoreError Attach(QString& notice);
    void Detach();
    StoreError Failed(int rc) const;
    // After a save that failed for damage: whether the versions file is what is damaged.
    bool FileDamaged();

    sqlite3* mDb;
    QString mCatalogPath;
    QString mPath;
    long long mRestoredFrom;
    bool mAttached = false;
    CompanionState mUnfit = CompanionState::Fits;
};

// Runs `write`, the save of one row in a transaction of its own that calls Prepare, KeepBefore
// and KeepAfter, with the versions file attached; one that does not fit, or turns out damaged
// in the save, is set aside (`note.notice` says so) and the save made once more with a new one.
// A versions file that cannot be made, attached or written refuses the save.
StoreError KeepingVersions(sqlite3* db, const QString& catalogPath, SaveNote& note,
                           const std::function<StoreError(SaveVersions&)>& write);

// Whether the versions file beside the catalog file can be written, where there is one: 0, or
// SQLITE_READONLY with the German reason and what gives write access in `why`.
int CheckVersionsWritable(const QString& catalogPath, QString* why);

// The versions of the entry `name` of `table`, newest first, for the catalog open on `db`. With
// `readOnly`, a versions file that does not fit is only named, else it is set aside.
StoreError ReadFileVersions(sqlite3* db, const QString& catalogPath, const QString& table,
                            const QString& name, bool readOnly, VersionHistory& history);

} // namespace qh
