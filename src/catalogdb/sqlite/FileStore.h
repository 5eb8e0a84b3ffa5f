#pragma once

#include "catalogdb/CatalogStore.h"
#include "catalogdb/sqlite/FileLockWait.h"

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <sys/types.h>
#include <vector>

struct sqlite3;

namespace qh {

class SaveVersions;
class Statement;

// The catalog file Data.mdb, through SQLite. Never creates the file: Open probes it first and
// refuses anything that is not a readable SQLite database. Numbers of failures are SQLite's
// result codes.
//
// In files by what they do: opening, transactions and what the catalog is here; the tables and
// the reads in FileTables.cpp; the writes and the check for write access in FileWrites.cpp and
// WriteAccess.cpp; the failures' words in FileErrors.cpp and OpenFailure.cpp. A file tells of no
// change by another program, so there is no watch.
class FileStore final : public CatalogStore {
public:
    // For the handles of files beside the catalog, which wait for each call on its own.
    static constexpr int kDefaultBusyTimeoutMs = 2000;

    FileStore();
    ~FileStore() override;
    FileStore(const FileStore&) = delete;
    FileStore& operator=(const FileStore&) = delete;

    // Opens the file for reading and writing, shared with other processes; a failure's
    // sentence says why the file is no catalog. With Access::ReadOnly, for a reader that must
    // never write: SQLite refuses every change on this connection, and no journal or other
    // file is made beside the catalog.
    StoreError Open(const QString& path, Access access);
    // A new, empty database in memory, for a catalog being built.
    StoreError OpenInMemory();
    StoreError Close();

    sqlite3* handle() const { return mDb.get(); }
    // A statement kept prepared while the file is open, made at its first use: for queries
    // that run once per table. The caller resets it when done with it. Null when the statement
    // cannot be prepared (then nothing is kept).
    Statement* KeptStatement(const QString& sql) const;
    // Column names of the file's tables as read at one version of its schema; whoever reads
    // them checks the version first. Tables of the same shape (the same columns) share one
    // list, so ten thousand categories cost one list and a number each.
    struct KnownColumns {
        long long schemaVersion = -1;
        std::vector<QStringList> shapes;
        std::map<QStringList, int> shapeIndex;
        std::map<QString, int> shapeOf; // by table
        void Clear() {
            shapes.clear();
            shapeIndex.clear();
            shapeOf.clear();
        }
        const QStringList* Find(const QString& table) const {
            const auto found = shapeOf.find(table);
            return found == shapeOf.end() ? nullptr : &shapes[size_t(found->second)];
        }
        void Add(const QString& table, const QStringList& names) {
            auto [shape, added] = shapeIndex.emplace(names, int(shapes.size()));
            if (added)
                shapes.push_back(names);
            shapeOf[table] = shape->second;
        }
    };
    KnownColumns& knownColumns() const { return mKnownColumns; }
    // Which file the catalog's path names, as the change mark sees it.
    struct FileIdentity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        long long modified = 0;
    };

    StoreResult<std::vector<Relation>> ListRelations() override;
    StoreResult<TableRows> ReadRows(const QString& table, const QString& order,
                                    const QByteArrayList& named) override;
    StoreError ReadSnapshot(const QString& table, const QString& order,
                            const std::vector<int>& columns, TableKind kind,
                            TableSnapshot& snapshot) override;
    // A file tells of no change by another program: it is read anew at F5.
    void Watch(QObject* /*context*/, std::function<void(ServerEvent)> /*handler*/) override {}
    void ReadAhead(const QStringList& tables, const QString& order,
                   const std::vector<int>& columns) override;
    StoreResult<long long> InsertRow(const QString& table, const TableShape& shape,
                                     const std::vector<CellWrite>& writes, SaveNote& note) override;
    StoreResult<long long> UpdateRow(const QString& table, const TableShape& shape, long long key,
                                     const std::vector<CellWrite>& writes, SaveNote& note) override;
    // From the versions file beside the catalog, Data.mdb.versionen (FileVersions.cpp).
    StoreResult<VersionHistory> ReadVersions(const QString& table, const QString& name) override;
    StoreError CheckWritable(const QString& table) override;
    QStringList Describe(const QString& filePath) const override;
    QString ShownName() const override;
    // SQLite's data version, and which file the path names and how large and how old it is:
    // another file put in the catalog's place is opened instead of the old one.
    StoreResult<QString> ReadChangeMark() override;
    StoreResult<FoundRow> FindRowByName(const QString& table, int nameColumn, const QString& name,
                                        const std::vector<int>& columns) override;
    void ForgetFoundRows() override;
    std::function<void()> MakeInterrupt() override;
    // An action of the user: its calls wait for a lock at most LockWait's bound together. Its
    // start looks whether the catalog's path still names the open file (device and inode): a
    // file put in its place is opened by a Reload (the sentence says so); any other action, and
    // every action while the path names no file, fails every call with StaleFile.
    QString BeginAction(ActionKind kind) override;
    void EndAction() override;
    // No code while the path named the open file at the start of the last action; else
    // kCatalogReplaced or kCatalogRemoved, with a sentence that names the path.
    StoreError StaleFile() const;

    StoreError BeginTransaction() override;
    StoreError CommitTransaction() override;
    void RollbackTransaction() override;
    bool InTransaction() const override;

private:
    // What the catalog's path names now, compared with the open file.
    enum class PathState { Same, Replaced, Removed };
    PathState LookAtPath() const;

    int OpenFile(const QString& path, Access access);
    // The file at the catalog's path opened anew with the same access; the old handle stays
    // when that fails.
    int OpenAgain();
    // The row's key: the one given for an UPDATE, the new row's for an INSERT (no key). The
    // row's versions go with it (none for a catalog in memory).
    StoreResult<long long> Write(const QString& sql, const QString& table, const TableShape& shape,
                                 const long long* key, const std::vector<CellWrite>& writes,
                                 SaveNote& note);
    // The write in a transaction of its own, and the row's versions in it.
    StoreResult<long long> WriteRow(const QString& sql, const QString& table,
                                    const TableShape& shape, const long long* key,
                                    const std::vector<CellWrite>& writes, SaveVersions* versions);
    bool RowStillThere(const QString& table, const TableShape& shape, long long key) const;

    struct Closer {
        void operator()(sqlite3* db) const;
    };
    // Before the handle: SQLite holds on to it as the handle's busy handler.
    FileLockWait mLockWait;
    std::unique_ptr<sqlite3, Closer> mDb;
    QString mPath;
    Access mAccess = Access::ReadWrite;
    FileIdentity mIdentity;
    PathState mPathState = PathState::Same;
    QString mReopenFailure; // why the file put in the catalog's place could not be opened
    mutable KnownColumns mKnownColumns;
    // The look-up of a row by name in one table: the scan for the first row with the name, and
    // once a name's row is known, the read of that row by its id.
    struct RowFinds {
        std::unique_ptr<Statement> scan;
        std::unique_ptr<Statement> byRowid;
        std::map<QString, long long> rowids;
    };
    // The statements for `table`, made at its first look-up: SQLITE_OK, with no scan when the
    // table holds no such row (it does not fit the layout), or the failure of the store.
    int PrepareRowFinds(const QString& table, int nameColumn, RowFinds& finds) const;
    std::map<QString, RowFinds> mFinds;
    // Declared last: the statements are finalized before the database is closed.
    mutable std::map<QString, std::unique_ptr<Statement>> mKept;
};

} // namespace qh
