#pragma once

#include "catalogdb/StoreError.h"

#include <QString>
#include <QStringList>
#include <memory>

struct sqlite3;

namespace qh {

// A companion file is an SQLite database of the program's own beside the catalog file, for what
// the catalog must not hold (every table there is a category): the entries' versions, the search
// index. It is named after the catalog ("Data.mdb.versionen"), and it knows what it is and whose
// it is: its header carries its kind (SQLite's application id) and the format version of its
// tables (SQLite's user version), and its table "begleitdatei" the number of the catalog it
// belongs to, which the catalog file carries in its own header (its user version; given at the
// first companion made, never changed). A companion that is no database or damaged, of another
// kind, another format version or another catalog is never read: it is set aside under a name
// of its own (with the journal SQLite may keep beside it) and a new one is begun, with a message.
// A failed read is no proof of damage: only what a read found, or SQLite's codes for a damaged
// file, set a companion aside.

// One kind of companion file.
struct CompanionKind {
    // The file's name is the catalog file's, ".", and this: "versionen" gives Data.mdb.versionen.
    QString suffix;
    // SQLite's application id of the kind; the program's kinds are 0x5148xxxx (versions
    // 0x51480001, search index 0x51480002).
    int applicationId = 0;
    // The format version of its tables, from 1; a file of another one is never read.
    int formatVersion = 0;
    // What it is, as a message begins its sentence: "Die Versionsdatei".
    QString title;
    // The statements that make its tables in a new file; "%1" stands for the name the file is
    // attached as ("main" when it is opened on its own).
    QStringList tablesSql;
    // The tables a file of this kind holds; a file without one of them is damaged.
    QStringList tables;
};

// What a look at a companion found.
enum class CompanionState {
    Fits,         // of this kind, format version and catalog: to be used
    Empty,        // nothing in it yet (a new file, or none at all): to be begun
    Damaged,      // no SQLite database, damaged, or without the tables of its kind
    OtherKind,    // an SQLite database of something else
    OtherFormat,  // of another format version (an older or newer program's)
    OtherCatalog, // the companion of another catalog
    NotAFile,     // a folder, a link or anything else that is no plain file has its name
};

// Whether an SQLite result code says that a file is no database or damaged.
bool IsDamageCode(int rc);

// The companion's path: beside the catalog file itself (beside the file a link leads to, where
// SQLite keeps its journal too), its name followed by "." and the kind's suffix.
QString CompanionPath(const QString& catalogPath, const CompanionKind& kind);

// The catalog's number from the header of the database attached as `schema` ("main" for the
// catalog itself): 0 while it has none.
int ReadCatalogNumber(sqlite3* db, const QString& schema, int& number);
// The number of the catalog opened on `db` as "main"; one is given (at random, written into its
// header) when it has none yet. Inside the caller's transaction, or in one of its own.
int EnsureCatalogNumber(sqlite3* db, int& number);

// Looks at the companion attached (or opened) on `db` as `schema`, for the catalog numbered
// `catalogNumber` (0: a catalog that has no number, to which no companion belongs yet). SQLITE_OK
// with what it found in `state`, or the code of a read that failed for another reason than
// damage (then `state` says nothing).
int CheckCompanion(sqlite3* db, const QString& schema, const CompanionKind& kind, int catalogNumber,
                   CompanionState& state);
// Begins a companion in the empty database attached on `db` as `schema`, in the caller's
// transaction: its kind and format version in the header, the catalog's number and the kind's
// tables.
int BeginCompanion(sqlite3* db, const QString& schema, const CompanionKind& kind,
                   int catalogNumber);

// What has the companion's name, without following a link: nothing (Empty), a plain file
// (Fits: to be looked into) or something else (NotAFile).
CompanionState LookAtName(const QString& path);
// Makes the companion file, empty, never over anything that has its name and never through a
// link: with the mode of the catalog file, so that whoever may write the catalog may write its
// companion (the group of a shared folder), and when run as root with the catalog file's owner.
// 0, or the system's error number.
int CreateCompanionFile(const QString& catalogPath, const QString& path);
// Renames the companion, and the journal files SQLite keeps beside it, to the first free one of
// "<path>.beiseite", "<path>.beiseite.1", … ; `aside` receives that name. False with the German
// reason in `why` when it could not be moved (then it stays as it was).
bool SetCompanionAside(const QString& path, QString& aside, QString& why);
// The message for a companion that was not used: what it was, why, where it went (empty
// `aside`: it could not be moved, `why` says why), and what happens now (`next`).
QString NotUsedNotice(const CompanionKind& kind, CompanionState state, const QString& path,
                      const QString& aside, const QString& why, const QString& next);

// A companion opened on its own, with a connection of its own: for reading it, and for a kind
// that is written apart from the catalog.
class CompanionFile {
public:
    enum class Mode {
        ReadOnly, // never changes a file: one that does not fit is only named (a write cut
                  // off is played back, where the file may be written)
        Read,     // sets aside one that does not fit, and opens nothing then; plays back a
                  // write cut off, where the file may be written
        Write,    // sets aside one that does not fit, and makes and begins a new one
    };

    CompanionFile();
    ~CompanionFile();
    CompanionFile(const CompanionFile&) = delete;
    CompanionFile& operator=(const CompanionFile&) = delete;

    // Opens the companion of the catalog file `catalogPath`, whose own connection is `catalog`
    // (for its number). A missing or empty companion opens nothing in the read modes (and is no
    // failure). `notice` receives the message about a companion that was not used. A failure
    // to read or make it is the store's error: the caller's action failed, nothing is set aside.
    StoreError Open(sqlite3* catalog, const QString& catalogPath, const CompanionKind& kind,
                    Mode mode, QString& notice);
    void Close();

    bool IsOpen() const { return mDb != nullptr; }
    sqlite3* handle() const { return mDb.get(); }
    const QString& path() const { return mPath; }

private:
    // Opens the file and looks into it; an empty one is begun when writing.
    int OpenAndCheck(const CompanionKind& kind, int number, Mode mode, CompanionState& state);

    struct Closer {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Closer> mDb;
    QString mPath;
};

} // namespace qh
