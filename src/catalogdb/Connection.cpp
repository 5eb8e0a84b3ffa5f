#include "catalogdb/Connection.h"

#include "catalogdb/CatalogDb.h"
#include "catalogdb/GermanOrder.h"
#include "catalogdb/server/ServerCatalog.h"
#include "catalogdb/sqlite/Statement.h"
#include "catalogdb/sqlite/WriteAccess.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace qh {

namespace {

// SQLite opens lazily and would happily treat an empty file as a new database, so look at the
// header before handing the file over.
int ProbeFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return SQLITE_CANTOPEN;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SQLITE_CANTOPEN;
    static constexpr char kMagic[] = "SQLite format 3";
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArray(kMagic, sizeof kMagic)))
        return SQLITE_NOTADB;
    return SQLITE_OK;
}

} // namespace

void Connection::Closer::operator()(sqlite3* db) const {
    sqlite3_close_v2(db);
}

Connection::Connection() = default;
Connection::~Connection() = default;

int Connection::OpenServer(const QString& conninfo, QString* reason) {
    if (IsOpen())
        return SQLITE_MISUSE;
    QString why;
    if (!CheckConnInfo(conninfo, &why)) {
        if (reason)
            *reason = why;
        return kServerUnreachable;
    }
    auto server = std::make_unique<ServerCatalog>();
    if (const int rc = server->Open(conninfo, reason); rc != 0)
        return rc;
    mServer = std::move(server);
    return SQLITE_OK;
}

void Connection::WatchServer(QObject* context, std::function<void(ServerEvent)> handler) {
    if (mServer)
        mServer->Watch(context, std::move(handler));
}

Statement* Connection::KeptStatement(const QString& sql) const {
    if (!mDb)
        return nullptr;
    if (const auto kept = mKept.find(sql); kept != mKept.end())
        return kept->second.get();
    auto statement = std::make_unique<Statement>(mDb.get(), sql);
    if (!statement->ok())
        return nullptr;
    return mKept.emplace(sql, std::move(statement)).first->second.get();
}

int Connection::Open(const QString& path) {
    if (IsOpen())
        return SQLITE_MISUSE;
    return OpenFile(path, SQLITE_OPEN_READWRITE);
}

int Connection::OpenReadOnly(const QString& path) {
    if (IsOpen())
        return SQLITE_MISUSE;
    if (const int rc = OpenFile(path, SQLITE_OPEN_READONLY); rc != SQLITE_OK)
        return rc;
    // A second guard beside the open mode: statements that would write fail as well.
    return sqlite3_exec(mDb.get(), "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
}

int Connection::OpenFile(const QString& path, int flags) {
    if (const int rc = ProbeFile(path); rc != SQLITE_OK)
        return rc;
    sqlite3* raw = nullptr;
    const QByteArray utf8 = path.toUtf8();
    const int rc = sqlite3_open_v2(utf8.constData(), &raw, flags, nullptr);
    std::unique_ptr<sqlite3, Closer> db(raw);
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_busy_timeout(db.get(), kDefaultBusyTimeoutMs);
    sqlite3_extended_result_codes(db.get(), 0);
    if (const int collation = RegisterGermanCollation(db.get()); collation != SQLITE_OK)
        return collation;
    // Reading the schema makes SQLite look at the whole header: a truncated or damaged file
    // fails here instead of at the first table.
    const int check =
        sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (check != SQLITE_OK)
        return check;
    mDb = std::move(db);
    mPath = path;
    return SQLITE_OK;
}

int Connection::CheckWritable(const QString& table, QString* why) {
    if (mServer)
        return mServer->CheckWritable(table, why);
    if (!mDb)
        return SQLITE_MISUSE;
    if (mPath.isEmpty())
        return SQLITE_OK; // a catalog being built in memory
    const int rc = CheckFileWritable(mPath, sqlite3_db_readonly(mDb.get(), "main") == 1, why);
    if (rc != kReopenForWriting)
        return rc;
    // Opened read-only at the start, writable now: a new handle, the same connection object,
    // so recordsets keep pointing at it.
    std::unique_ptr<sqlite3, Closer> old = std::move(mDb);
    const int reopened = OpenFile(mPath, SQLITE_OPEN_READWRITE);
    if (reopened == SQLITE_OK && sqlite3_db_readonly(mDb.get(), "main") != 1)
        return SQLITE_OK;
    mDb = std::move(old);
    if (why)
        *why = QStringLiteral("Der Katalog kann nicht geändert werden: die Datei ") + mPath +
               QStringLiteral(" ließ sich nicht zum Schreiben öffnen.\r\n") +
               DescribeStoreError(reopened == SQLITE_OK ? SQLITE_READONLY : reopened);
    return SQLITE_READONLY;
}

int Connection::OpenInMemory() {
    if (IsOpen())
        return SQLITE_MISUSE;
    sqlite3* raw = nullptr;
    const int rc =
        sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<sqlite3, Closer> db(raw);
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_extended_result_codes(db.get(), 0);
    if (const int collation = RegisterGermanCollation(db.get()); collation != SQLITE_OK)
        return collation;
    mDb = std::move(db);
    return SQLITE_OK;
}

int Connection::Close() {
    if (!IsOpen())
        return SQLITE_MISUSE;
    if (mServer) {
        mServer.reset();
        return SQLITE_OK;
    }
    mKept.clear();
    mKnownColumns = KnownColumns{};
    const int rc = sqlite3_close(mDb.get());
    if (rc != SQLITE_OK)
        return rc;
    (void)mDb.release();
    return SQLITE_OK;
}

} // namespace qh
