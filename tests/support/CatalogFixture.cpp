/*
 * Builds small function catalogs for tests, either as the file Data.mdb in a temporary folder or
 * as a PostgreSQL database of their own, and gives tests the means to read, lock and disturb them.
 * Nearly every fixture method branches on the engine: the file side opens a short-lived SQLite
 * connection per call, the server side goes through the process's one shared server or its own
 * libpq connection. Tables are created and filled through Exec and AddEntries, and read back
 * through Rows, on which Column and the server's Snapshot rest. The lock classes keep a second
 * connection with an open transaction, and that transaction is the lock. The remaining helpers
 * change a file, a process limit or a wait bound in their constructor and set it back in their
 * destructor.
 */
#include "CatalogFixture.h"

#include "LocalPgServer.h"
#include "catalogdb/CatalogColumns.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/CatalogStore.h"
#include "catalogdb/Connection.h"
#include "catalogdb/LockWait.h"
#include "catalogdb/Recordset.h"
#include "catalogdb/SqlText.h"

#include <QFile>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace qh::test {

namespace {

// A SQLite connection that lasts for one scope, so no fixture call leaves a lock on the file
// behind. Statements must be finalized before the scope ends, because sqlite3_close refuses a
// connection that still has some. The default flags create a missing file; Rows passes flags that
// do not.
struct Db {
    explicit Db(const QString& path, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {
        sqlite3_open_v2(path.toUtf8().constData(), &handle, flags, nullptr);
    }
    ~Db() { sqlite3_close(handle); }
    sqlite3* handle = nullptr;
};

// Binds one value to a parameter, counted from 1. An optional without a value becomes NULL, while
// one that holds an empty text stays a text.
void Bind(sqlite3_stmt* st, int index, const std::optional<QString>& value) {
    if (!value) {
        sqlite3_bind_null(st, index);
        return;
    }
    const QByteArray utf8 = value->toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, which it needs since utf8 is gone when this
    // function returns, before the statement is stepped.
    sqlite3_bind_text(st, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

} // namespace

// A further engine has to be added here for the tests to run against it, and also in EngineName,
// which calls everything but Postgres "SQLite".
std::vector<Engine> AllEngines() {
    return {Engine::Sqlite, Engine::Postgres};
}

// GoogleTest builds test case names from these, so they may hold letters and digits but no spaces
// or hyphens.
std::string EngineName(Engine engine) {
    return engine == Engine::Postgres ? "PostgreSQL" : "SQLite";
}

namespace {
// Holds the server in a function-local static, so that it comes into being on first use and
// SharedPgServer and StopSharedPgServer work on the same pointer.
std::unique_ptr<LocalPgServer>& SharedServerSlot() {
    static std::unique_ptr<LocalPgServer> server;
    return server;
}
} // namespace

// Tries three sources in order: the server already in the slot, the one in the folder
// QH_TEST_PGDIR names, and last a new one. Later calls return whatever the first call left in the
// slot.
LocalPgServer& SharedPgServer() {
    std::unique_ptr<LocalPgServer>& server = SharedServerSlot();
    if (server)
        return *server;
    // ctest starts one server per test program and names its folder.
    const QString shared = qEnvironmentVariable("QH_TEST_PGDIR");
    if (!shared.isEmpty()) {
        server = std::make_unique<LocalPgServer>(shared);
        // The server in that folder serves others too, so destroying this object must leave it
        // running.
        server->StopOnDestruction(false);
        if (server->IsRunning())
            return *server;
    }
    // Also reached when the named folder has no running server; the assignment then destroys the
    // object that was attached to it.
    server = std::make_unique<LocalPgServer>();
    QString error;
    // A failed start is recorded against the current test, but the object stays in the slot. Later
    // calls return it without a second attempt, and their own SQL then reports the errors.
    if (!server->Create(&error) || !server->Start(&error))
        ADD_FAILURE() << "no PostgreSQL server for the tests: " << error.toStdString();
    return *server;
}

// Destroying the object is what stops a server of the process's own; one attached through
// QH_TEST_PGDIR was told to stay up. A call of SharedPgServer after this would set up a server
// again.
void StopSharedPgServer() {
    SharedServerSlot().reset();
}

// Derives each text from the name, so a test can tell from a value which entry and which field it
// came from: for "Trim" the notes are "Hinweise zu Trim". A stamp left out is still a set
// optional, so it is stored as a text and not as NULL.
Entry Entry::Full(const QString& name, const QString& stamp) {
    Entry e;
    e.name = name;
    e.description = QStringLiteral("Beschreibung von ") + name;
    e.declaration = QStringLiteral("Public Function ") + name + QStringLiteral("() As String");
    e.arguments = QStringLiteral("Argumente von ") + name;
    e.returnValue = QStringLiteral("Rückgabe von ") + name;
    e.notes = QStringLiteral("Hinweise zu ") + name;
    e.example = QStringLiteral("Dim s As String\r\ns = ") + name + QStringLiteral("()");
    e.stamp = stamp;
    return e;
}

// For SQLite only the folder exists after this; Data.mdb appears with the first Exec. For
// PostgreSQL the database is made first, because the configuration file written next has to name
// it.
CatalogFixture::CatalogFixture(Engine engine) : mEngine(engine) {
    EXPECT_TRUE(mDir.isValid());
    if (mEngine != Engine::Postgres)
        return;
    QString error;
    mDatabase = SharedPgServer().CreateDatabase(&error);
    EXPECT_FALSE(mDatabase.isEmpty()) << error.toStdString();
    WriteFile(mDir.filePath(QStringLiteral("Katalog.conf")),
              (QStringLiteral("# the test's own server catalog\npostgresql=") + conninfo() +
               QLatin1Char('\n'))
                  .toUtf8());
}

// The database goes before the roles: PostgreSQL refuses to drop a role that still has grants in a
// database, and dropping the database removes those grants. An empty name means the file engine or
// a failed creation, with nothing on the server to remove.
CatalogFixture::~CatalogFixture() {
    if (mDatabase.isEmpty())
        return;
    SharedPgServer().DropDatabase(mDatabase);
    for (const QString& role : mRoles)
        SharedPgServer().Exec(QStringLiteral("postgres"),
                              QStringLiteral("DROP ROLE IF EXISTS ") + QuoteIdentifier(role));
}

// Call this after the tables have been added, since GRANT ... ON ALL TABLES covers only those that
// exist at that moment; versionen.fassungen must exist too. Roles belong to the whole server and
// not to one database, so the database's name in the role's name keeps fixtures apart.
QString CatalogFixture::AddReader() {
    QString role = QStringLiteral("leser_") + mDatabase;
    Exec(QStringLiteral("DROP ROLE IF EXISTS ") + role + QStringLiteral("; CREATE ROLE ") + role +
         QStringLiteral(" LOGIN; GRANT CONNECT ON DATABASE ") + mDatabase + QStringLiteral(" TO ") +
         role + QStringLiteral("; GRANT USAGE ON SCHEMA public TO ") + role +
         QStringLiteral("; GRANT SELECT ON ALL TABLES IN SCHEMA public TO ") + role +
         QStringLiteral("; GRANT USAGE ON SCHEMA versionen TO ") + role +
         QStringLiteral("; GRANT SELECT ON versionen.fassungen TO ") + role);
    mRoles << role;
    return role;
}

QString CatalogFixture::conninfo(const QString& user) const {
    return SharedPgServer().ConnInfo(mDatabase, user);
}

// Returns the code of OpenConnection, where 0 means success. The server is chosen by its
// connection string directly, without reading Katalog.conf.
int CatalogFixture::Open(std::unique_ptr<Connection>& connection) const {
    if (mEngine == Engine::Postgres)
        return OpenConnection(connection, CatalogChoice::Server(conninfo())).code;
    return OpenConnection(connection, CatalogChoice::File(dbPath())).code;
}

// Each call uses a connection of its own on the file and closes it on return, so a BEGIN in one
// call does not carry over to the next.
void CatalogFixture::Exec(const QString& sql) const {
    if (mEngine == Engine::Postgres) {
        QString error;
        EXPECT_TRUE(SharedPgServer().Exec(mDatabase, sql, &error))
            << error.toStdString() << " in " << sql.toStdString();
        return;
    }
    Db db(dbPath());
    char* error = nullptr;
    // The text may hold several statements separated by semicolons; sqlite3_exec stops at the
    // first that fails and puts its message into error, which the caller must free.
    const int rc = sqlite3_exec(db.handle, sql.toUtf8().constData(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "") << " in " << sql.toStdString();
    sqlite3_free(error);
}

void CatalogFixture::AddCategory(const QString& table, const std::vector<Entry>& entries) const {
    // The key numbers the rows in the order they are added, which Rows relies on. "ID" is quoted
    // for PostgreSQL because it would fold the bare name to id, and Rows looks for 'ID'. In SQLite
    // an INTEGER PRIMARY KEY is the rowid itself.
    const QString key = mEngine == Engine::Postgres
                            ? QStringLiteral("\"ID\" bigint GENERATED BY DEFAULT AS IDENTITY "
                                             "PRIMARY KEY")
                            : QStringLiteral("ID INTEGER PRIMARY KEY AUTOINCREMENT");
    Exec(QStringLiteral("CREATE TABLE ") + QuoteIdentifier(table) + QStringLiteral(" (") + key +
         QStringLiteral(", \"Function\" TEXT, \"Beschreibung\" TEXT, \"Deklaration\" TEXT, "
                        "\"Argumente\" TEXT, \"Rueckgabe\" TEXT, \"Hinweise\" TEXT, "
                        "\"Beispiel\" TEXT, \"Stand\" TEXT)"));
    AddEntries(table, entries);
}

// The column list leaves out ID so that the table assigns it. The order of the columns here must
// match the order of the literals and of the Bind calls below.
void CatalogFixture::AddEntries(const QString& table, const std::vector<Entry>& entries) const {
    const QString columns = QStringLiteral(" (\"Function\", \"Beschreibung\", \"Deklaration\", "
                                           "\"Argumente\", \"Rueckgabe\", \"Hinweise\", "
                                           "\"Beispiel\", \"Stand\") VALUES ");
    if (mEngine == Engine::Postgres) {
        // Values go in as literals of the server's own quoting: E'' strings keep every byte.
        const auto literal = [](const std::optional<QString>& value) -> QString {
            if (!value)
                return QStringLiteral("NULL");
            QString text = *value;
            // Backslashes are doubled before quotes are escaped; the other way round, the
            // backslash put before a quote would be doubled as well and the quote would end the
            // string. The text a'b\c becomes E'a\'b\\c'.
            text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
            text.replace(QLatin1Char('\''), QLatin1String("\\'"));
            return QStringLiteral("E'") + text + QLatin1Char('\'');
        };
        for (const Entry& e : entries) {
            Exec(QStringLiteral("INSERT INTO ") + QuoteIdentifier(table) + columns +
                 QLatin1Char('(') +
                 QStringList{literal(e.name), literal(e.description), literal(e.declaration),
                             literal(e.arguments), literal(e.returnValue), literal(e.notes),
                             literal(e.example), literal(e.stamp)}
                     .join(QLatin1Char(',')) +
                 QLatin1Char(')'));
        }
        return;
    }
    Db db(dbPath());
    // One transaction for all rows, so SQLite syncs the file once at COMMIT instead of after every
    // insert.
    sqlite3_exec(db.handle, "BEGIN", nullptr, nullptr, nullptr);
    const QByteArray sql = (QStringLiteral("INSERT INTO ") + QuoteIdentifier(table) + columns +
                            QStringLiteral("(?,?,?,?,?,?,?,?)"))
                               .toUtf8();
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.handle, sql.constData(), -1, &st, nullptr), SQLITE_OK);
    for (const Entry& e : entries) {
        Bind(st, 1, e.name);
        Bind(st, 2, e.description);
        Bind(st, 3, e.declaration);
        Bind(st, 4, e.arguments);
        Bind(st, 5, e.returnValue);
        Bind(st, 6, e.notes);
        Bind(st, 7, e.example);
        Bind(st, 8, e.stamp);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        // A stepped statement must be reset before new values can be bound to it for the next
        // entry.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db.handle, "COMMIT", nullptr, nullptr, nullptr);
}

// Creates the log table and puts a single row into it, one text per column; texts past the fourth
// are ignored. It can run once per catalog, as a second CREATE TABLE fails the test.
void CatalogFixture::AddLog(const QStringList& texts) const {
    Exec(QStringLiteral("CREATE TABLE \"_Log_\" (\"A\" TEXT, \"B\" TEXT, \"C\" TEXT, \"D\" TEXT)"));
    if (mEngine == Engine::Postgres) {
        QStringList values;
        for (int i = 0; i < 4; ++i) {
            QString text = texts.value(i);
            text.replace(QLatin1Char('\''), QLatin1String("''"));
            // Columns without a text become NULL: with two texts the row is ('x','y',NULL,NULL).
            values << (i < texts.size() ? QLatin1Char('\'') + text + QLatin1Char('\'')
                                        : QStringLiteral("NULL"));
        }
        Exec(QStringLiteral("INSERT INTO \"_Log_\" VALUES (") + values.join(QLatin1Char(',')) +
             QLatin1Char(')'));
        return;
    }
    Db db(dbPath());
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db.handle, "INSERT INTO \"_Log_\" VALUES (?,?,?,?)", -1, &st, nullptr);
    for (int i = 0; i < 4; ++i)
        Bind(st, i + 1, texts.value(i));
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
}

// The entries of _Strings are added out of alphabetical order, so Trim, Left and Mid get the IDs
// 1, 2 and 3 and a test can tell sorting by name from the order of adding.
void CatalogFixture::AddStandardCatalog() const {
    AddCategory(QStringLiteral("_Strings"),
                {Entry::Full(QStringLiteral("Trim"), QStringLiteral("05.03.2008/E")),
                 Entry::Full(QStringLiteral("Left"), QStringLiteral("05.03.2008/A")),
                 Entry::Full(QStringLiteral("Mid"))});
    AddCategory(QStringLiteral("_Datum"), {Entry::Full(QStringLiteral("AddDays"))});
    AddCategory(QStringLiteral("_Debug"), {Entry::Full(QStringLiteral("SetDebugInfo"))});
    AddLog({QStringLiteral("Deklaration eins"), QStringLiteral("Deklaration zwei"),
            QStringLiteral("Debuggen mit SetDebugInfo"), QStringLiteral("Logging-Stufen")});
}

// Runs one query on a new connection as the superuser. A failed connection or query gives an empty
// list, just as a query without rows does, and does not fail the test.
std::vector<QStringList> CatalogFixture::ServerQuery(const QString& sql) const {
    std::vector<QStringList> rows;
    PGconn* conn = PQconnectdb(conninfo().toUtf8().constData());
    PGresult* result = PQexec(conn, sql.toUtf8().constData());
    if (PQresultStatus(result) == PGRES_TUPLES_OK) {
        for (int r = 0; r < PQntuples(result); ++r) {
            QStringList row;
            for (int c = 0; c < PQnfields(result); ++c)
                row << (PQgetisnull(result, r, c) ? QStringLiteral("<NULL>")
                                                  : QString::fromUtf8(PQgetvalue(result, r, c)));
            rows.push_back(row);
        }
    }
    PQclear(result);
    PQfinish(conn);
    return rows;
}

// Columns count from 0, so in a category table 0 is the ID and 1 the entry's name. A column past
// the end gives an empty list.
QStringList CatalogFixture::Column(const QString& table, int column) const {
    QStringList values;
    for (const QStringList& row : Rows(table)) {
        if (column < row.size())
            values << row.at(column);
    }
    return values;
}

// A table that does not exist reads as one without rows, on either engine.
std::vector<QStringList> CatalogFixture::Rows(const QString& table, const QString& file) const {
    if (mEngine == Engine::Postgres) {
        // In the order the rows were added: by the key where the table has one.
        const bool keyed =
            !ServerQuery(QStringLiteral("SELECT 1 FROM pg_attribute WHERE attrelid "
                                        "= to_regclass(quote_ident('") +
                         QString(table).replace(QLatin1Char('\''), QLatin1String("''")) +
                         QStringLiteral("')) AND attname = 'ID'"))
                 .empty();
        return ServerQuery(
            QStringLiteral("SELECT * FROM ") + QuoteIdentifier(table) +
            (keyed ? QStringLiteral(" ORDER BY \"ID\"") : QStringLiteral(" ORDER BY ctid")));
    }
    // Reading never makes a file where there is none.
    Db db(file.isEmpty() ? dbPath() : file, SQLITE_OPEN_READWRITE);
    std::vector<QStringList> rows;
    const QByteArray sql = (QStringLiteral("SELECT * FROM ") + QuoteIdentifier(table) +
                            QStringLiteral(" ORDER BY rowid"))
                               .toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.handle, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
        return rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            row << (sqlite3_column_type(st, c) == SQLITE_NULL
                        ? QStringLiteral("<NULL>")
                        : QString::fromUtf8(
                              reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
        }
        rows.push_back(row);
    }
    sqlite3_finalize(st);
    return rows;
}

// Two snapshots are compared byte for byte, so the server's tables are listed by name and their
// rows in the fixed order of Rows. A table reads as its name and a colon, then a line per row such
// as "1|AddDays|Beschreibung von AddDays|...". On the server it covers the schema public.
QByteArray CatalogFixture::Snapshot() const {
    if (mEngine != Engine::Postgres)
        return FileBytes();
    QByteArray snapshot;
    for (const QStringList& table : ServerQuery(QStringLiteral(
             "SELECT relname FROM pg_class WHERE relnamespace = 'public'::regnamespace AND "
             "relkind IN ('r', 'v') ORDER BY relname"))) {
        snapshot += table.at(0).toUtf8() + ":\n";
        for (const QStringList& row : Rows(table.at(0)))
            snapshot += row.join(QLatin1Char('|')).toUtf8() + '\n';
    }
    return snapshot;
}

QByteArray CatalogFixture::FileBytes() const {
    return ReadFile(dbPath());
}

} // namespace qh::test

#include <QFileInfo>
#include <QProcess>
#include <sys/resource.h>
#include <unistd.h>

namespace qh::test {

// A null store is reported as a test failure and gives an empty history, so that the test program
// goes on to its other tests.
VersionHistory VersionsOf(CatalogStore* store, const QString& table, const QString& name) {
    if (!store) {
        ADD_FAILURE() << "no catalog open";
        return {};
    }
    const StoreResult<VersionHistory> read = store->ReadVersions(table, name);
    EXPECT_TRUE(read) << read.error().words().toStdString();
    return *read;
}

// The ASSERT leaves only this function, so the calling test goes on after a failure unless it
// checks for one. The bytes are flushed when file is closed at the end of the scope.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString AccessSample(const QString& name) {
    return QStringLiteral(QH_ACCESS_SAMPLES "/") + name;
}

// The old target is removed first because QFile::copy never overwrites. The copy takes over the
// sample's permissions, which may be read-only, so the owner's write permission is set explicitly.
void CopyAccessSample(const QString& name, const QString& target) {
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(AccessSample(name), target)) << name.toStdString();
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// For users other than root the mode bits are enough and mEffective keeps its default of true.
// Root ignores them, so there the result depends on whether chattr succeeds.
ReadOnlyFile::ReadOnlyFile(const QString& path) : mPath(path) {
    QFile::setPermissions(path,
                          QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (geteuid() == 0) {
        mImmutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
        mEffective = mImmutable;
    }
}

// The immutable attribute has to go first, since no permissions can be changed while it is set. A
// directory also gets its execute bit back, without which it could not be entered or removed with
// its contents.
ReadOnlyFile::~ReadOnlyFile() {
    if (mImmutable)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), mPath});
    const QFileDevice::Permissions exec =
        QFileInfo(mPath).isDir() ? QFileDevice::ExeOwner : QFileDevice::Permissions();
    QFile::setPermissions(mPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | exec);
}

ShortLockWait::ShortLockWait(int ms) {
    LockWait::SetBoundMs(ms);
}

// Sets the bound to 0 and not to an earlier value, which is not kept, so of two overlapping
// objects the first to end cancels the other's bound too.
ShortLockWait::~ShortLockWait() {
    LockWait::SetBoundMs(0);
}

// Only the soft limit changes. The hard limit stays, because a process without privileges may
// raise its soft limit again only up to the hard one. A size above the hard limit makes setrlimit
// fail, which ok() reports. A write past the limit also raises SIGXFSZ, which ends a process that
// neither ignores nor handles it.
FileSizeLimit::FileSizeLimit(long long bytes) {
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    mSavedSoft = saved.rlim_cur;
    mSavedHard = saved.rlim_max;
    const rlimit limit{rlim_t(bytes), saved.rlim_max};
    mSet = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit() {
    const rlimit saved{rlim_t(mSavedSoft), rlim_t(mSavedHard)};
    ::setrlimit(RLIMIT_FSIZE, &saved);
}

// The file must already exist, as the flags do not create it. BEGIN EXCLUSIVE takes the lock at
// once, where a plain BEGIN would wait for the first statement that needs one.
WriteLock::WriteLock(const QString& dbPath) {
    sqlite3_open_v2(dbPath.toUtf8().constData(), &mDb, SQLITE_OPEN_READWRITE, nullptr);
    EXPECT_EQ(sqlite3_exec(mDb, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
}

WriteLock::~WriteLock() {
    Release();
}

// Clearing mDb lets the destructor call this again after a test has released the lock early.
void WriteLock::Release() {
    if (!mDb)
        return;
    sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(mDb);
    mDb = nullptr;
}

// On the file the table's name plays no part, because SQLite locks the whole database.
TableLock::TableLock(const CatalogFixture& catalog, const QString& table) {
    if (catalog.engine() == Engine::Sqlite) {
        sqlite3_open_v2(catalog.dbPath().toUtf8().constData(), &mDb, SQLITE_OPEN_READWRITE,
                        nullptr);
        EXPECT_EQ(sqlite3_exec(mDb, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        return;
    }
    PGconn* conn = PQconnectdb(catalog.conninfo().toUtf8().constData());
    mConn = conn;
    // LOCK TABLE lasts only as long as its transaction, so the BEGIN without a COMMIT is what
    // keeps it. PQexec returns the result of the last command, so the check below sees the outcome
    // of the LOCK.
    const QByteArray sql =
        "BEGIN; LOCK TABLE " + QuoteIdentifier(table).toUtf8() + " IN ACCESS EXCLUSIVE MODE";
    PGresult* result = PQexec(conn, sql.constData());
    EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQerrorMessage(conn);
    PQclear(result);
}

TableLock::~TableLock() {
    Release();
}

// The server needs no ROLLBACK: closing the session ends its open transaction and with it the
// lock.
void TableLock::Release() {
    if (mDb) {
        sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(mDb);
        mDb = nullptr;
    }
    if (mConn) {
        PQfinish(static_cast<PGconn*>(mConn));
        mConn = nullptr;
    }
}

// Keeps a reference to the catalog, which must therefore outlive this object, and connects to
// nothing until TryTake is called.
LockOnDemand::LockOnDemand(const CatalogFixture& catalog, QString table)
    : mCatalog(catalog), mTable(std::move(table)) {}

LockOnDemand::~LockOnDemand() {
    Release();
    if (mConn)
        PQfinish(static_cast<PGconn*>(mConn));
}

// Can be called again and again: a held lock is reported at once, and after a failure the next
// call tries anew on the same connection.
bool LockOnDemand::TryTake() {
    if (mHeld)
        return true;
    if (mCatalog.engine() == Engine::Sqlite) {
        if (!mDb)
            sqlite3_open_v2(mCatalog.dbPath().toUtf8().constData(), &mDb, SQLITE_OPEN_READWRITE,
                            nullptr);
        mHeld = sqlite3_exec(mDb, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!mHeld)
            sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
        return mHeld;
    }
    if (!mConn)
        mConn = PQconnectdb(mCatalog.conninfo().toUtf8().constData());
    auto* conn = static_cast<PGconn*>(mConn);
    const QByteArray sql = "BEGIN; LOCK TABLE " + QuoteIdentifier(mTable).toUtf8() +
                           " IN ACCESS EXCLUSIVE MODE NOWAIT";
    PGresult* result = PQexec(conn, sql.constData());
    mHeld = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    // A refused LOCK leaves the server's transaction in a failed state, in which every command but
    // its end is rejected; without this ROLLBACK the next attempt could not succeed.
    if (!mHeld)
        PQclear(PQexec(conn, "ROLLBACK"));
    return mHeld;
}

// The two engines differ here: the file's connection is closed and TryTake opens a new one, while
// the server's session is only rolled back and kept for the next attempt until the destructor
// finishes it.
void LockOnDemand::Release() {
    // The file's connection goes also when it never got the lock, which leaves it open.
    if (mDb) {
        sqlite3_exec(mDb, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(mDb);
        mDb = nullptr;
    }
    if (mHeld && mConn)
        PQclear(PQexec(static_cast<PGconn*>(mConn), "ROLLBACK"));
    mHeld = false;
}

// Uses the program's own connection and record classes instead of plain SQL, so the save takes the
// same path as a real one. It walks the rows to the first with that name and fails the test if
// there is none. The recordset is declared after the connection and is thus destroyed before it.
void CatalogFixture::SaveAsAnotherCopy(const QString& table, const QString& name,
                                       const QString& description) const {
    std::unique_ptr<Connection> connection;
    ASSERT_EQ(Open(connection), 0);
    auto rows = std::make_unique<Recordset>();
    ASSERT_EQ(OpenTable(connection.get(), rows, table, QString()), 0);
    while (!rows->AtEnd() && rows->CellText(kNameColumn) != name)
        rows->MoveNext();
    ASSERT_FALSE(rows->AtEnd());
    ASSERT_EQ(rows->SetCell(kDescriptionColumn, description), 0);
    ASSERT_EQ(rows->Update(), 0);
}

} // namespace qh::test
