#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

struct sqlite3;

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace qh {
class CatalogStore;
class Connection;
struct VersionHistory;
} // namespace qh

namespace qh::test {

class LocalPgServer;

// Where a fixture catalog lives: the file Data.mdb, or a database on a PostgreSQL server.
enum class Engine { Sqlite, Postgres };

// The one table of engines that tests of the store and of the window run against, and names for
// the cases it makes ("SQLite", "PostgreSQL").
std::vector<Engine> AllEngines();
std::string EngineName(Engine engine);
struct EngineCaseName {
    template <class Info> std::string operator()(const Info& info) const {
        return EngineName(info.param);
    }
};
inline void PrintTo(Engine engine, std::ostream* out) {
    *out << EngineName(engine);
}

// The server the tests of this process share: the one the test run started (ctest starts one
// per test program), or else one of the process's own, made on first use.
LocalPgServer& SharedPgServer();
// Stops a server the process started itself; run once all tests are done.
void StopSharedPgServer();

// One row of a category table: the entry name and the six texts, each may be null.
struct Entry {
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<QString> declaration;
    std::optional<QString> arguments;
    std::optional<QString> returnValue;
    std::optional<QString> notes;
    std::optional<QString> example;
    std::optional<QString> stamp;

    // An entry with every text filled from its name.
    static Entry Full(const QString& name, const QString& stamp = QString());
};

// A program folder in a temporary directory with a catalog built in code: Data.mdb in the
// folder, or for PostgreSQL a database of its own on the shared server and a Katalog.conf in
// the folder that names it, so the program finds it the way a team's copies do.
class CatalogFixture {
public:
    explicit CatalogFixture(Engine engine = Engine::Sqlite);
    ~CatalogFixture();
    CatalogFixture(const CatalogFixture&) = delete;
    CatalogFixture& operator=(const CatalogFixture&) = delete;

    Engine engine() const { return mEngine; }
    QString dir() const { return mDir.path(); }
    QString dbPath() const { return mDir.filePath(QStringLiteral("Data.mdb")); }
    // The server catalog's database and a connection string to it, as `user` (the superuser
    // when empty).
    QString database() const { return mDatabase; }
    QString conninfo(const QString& user = QString()) const;
    // Opens the catalog as the program does.
    int Open(std::unique_ptr<Connection>& connection) const;
    // Another copy of the program, with a connection of its own, saves a new description for
    // the entry `name` of `table` the way the editor does.
    void SaveAsAnotherCopy(const QString& table, const QString& name,
                           const QString& description) const;
    // A login role of the server catalog that may only read (SELECT on every table and on the
    // versions, as pg-setup.sh gives readers); it goes with the fixture.
    QString AddReader();
    // Roles made for the test in other ways, dropped with the fixture.
    void DropRoleAtEnd(const QString& role) { mRoles << role; }

    // Runs SQL on the catalog (for SQLite creating Data.mdb first if needed). Fails the test on
    // an error. SQL meant for both engines quotes its names and gives its columns types.
    void Exec(const QString& sql) const;
    // A category table with the usual nine columns (ID, Function, six texts, stamp).
    void AddCategory(const QString& table, const std::vector<Entry>& entries) const;
    void AddEntries(const QString& table, const std::vector<Entry>& entries) const;
    void AddLog(const QStringList& texts) const;
    // The standard small catalog: _Strings (Left, Mid, Trim), _Datum (AddDays), _Debug
    // (SetDebugInfo) and "_Log_".
    void AddStandardCatalog() const;

    // Reads one column of all rows of a table, in rowid order; null reads as "<NULL>".
    QStringList Column(const QString& table, int column) const;
    // Every column of all rows of a table, in rowid order; null reads as "<NULL>". On the file,
    // `file` names another file than Data.mdb to read (one moved away from its place).
    std::vector<QStringList> Rows(const QString& table, const QString& file = QString()) const;
    QByteArray FileBytes() const;
    // Everything the catalog holds, to tell whether anything was written: the file's bytes, or
    // every table of the server catalog with its rows.
    QByteArray Snapshot() const;

private:
    std::vector<QStringList> ServerQuery(const QString& sql) const;

    Engine mEngine;
    QTemporaryDir mDir;
    QString mDatabase;
    QStringList mRoles;
};

// Another program that holds a table locked until released: on the file the whole catalog
// (BEGIN EXCLUSIVE), on the server the table (LOCK TABLE ... IN ACCESS EXCLUSIVE MODE), so that
// neither reads nor writes of it get through.
class TableLock {
public:
    TableLock(const CatalogFixture& catalog, const QString& table);
    ~TableLock();
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
    void Release();

private:
    ::sqlite3* mDb = nullptr;
    void* mConn = nullptr; // the server connection (PGconn)
};

} // namespace qh::test

namespace qh::test {

// The versions of the entry `name` of `table` as `store` reads them; fails the test when the
// read fails.
VersionHistory VersionsOf(CatalogStore* store, const QString& table, const QString& name);

// Writes bytes to a file, replacing it; fails the test when that is not possible.
void WriteFile(const QString& path, const QByteArray& bytes);
// The bytes of a file; empty when it cannot be read.
QByteArray ReadFile(const QString& path);

// The real Access files of tests/data/mdb (made outside this project): where one lies, and a
// writable copy of one at `target`.
QString AccessSample(const QString& name);
void CopyAccessSample(const QString& name, const QString& target);

// Makes a file read-only for as long as it lives: by its mode bits, and for root (whom mode
// bits do not stop) by the immutable attribute.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const QString& path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    // False where root's file system offers no immutable attribute (tmpfs, say): then the file
    // is not read-only for this process and the test should be skipped.
    bool IsEffective() const { return mEffective; }
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

private:
    QString mPath;
    bool mImmutable = false;
    bool mEffective = true;
};

// Another program that takes a lock when asked, without waiting for one the catalog's own
// connection holds: on the file the whole catalog (BEGIN EXCLUSIVE), on the server the table
// (LOCK TABLE ... IN ACCESS EXCLUSIVE MODE NOWAIT). For CallFaults' Locked fault.
class LockOnDemand {
public:
    LockOnDemand(const CatalogFixture& catalog, QString table);
    ~LockOnDemand();
    LockOnDemand(const LockOnDemand&) = delete;
    LockOnDemand& operator=(const LockOnDemand&) = delete;
    // True when the lock is held, now or from before.
    bool TryTake();
    bool held() const { return mHeld; }
    void Release();

private:
    const CatalogFixture& mCatalog;
    QString mTable;
    ::sqlite3* mDb = nullptr;
    void* mConn = nullptr; // the server connection (PGconn)
    bool mHeld = false;
};

// The wait for a lock another program holds, short while the object lives (on a server for the
// sessions made meanwhile), so that tests which hold locks at every call need not wait two
// seconds each time.
class ShortLockWait {
public:
    explicit ShortLockWait(int ms);
    ~ShortLockWait();
    ShortLockWait(const ShortLockWait&) = delete;
    ShortLockWait& operator=(const ShortLockWait&) = delete;
};

// Sets the file size limit of this process (as `ulimit -f` or prlimit would for a program) for
// its lifetime: a write past it fails as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return mSet; }

private:
    unsigned long long mSavedSoft = 0;
    unsigned long long mSavedHard = 0;
    bool mSet = false;
};

// A second connection that holds the write lock of a catalog until it is released.
class WriteLock {
public:
    explicit WriteLock(const QString& dbPath);
    ~WriteLock();
    void Release();

private:
    ::sqlite3* mDb = nullptr;
};

} // namespace qh::test
