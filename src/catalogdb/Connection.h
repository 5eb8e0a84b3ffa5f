#pragma once

#include <QString>
#include <functional>
#include <memory>

struct sqlite3;
class QObject;

namespace qh {

class ServerCatalog;
enum class ServerEvent;

// The one connection to the catalog: the file Data.mdb (SQLite), or a catalog on a PostgreSQL
// server. Never creates the file: Open probes it first and refuses anything that is not a
// readable SQLite database.
class Connection {
public:
    static constexpr int kDefaultBusyTimeoutMs = 2000;

    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // 0 on success, else an SQLite result code.
    int Open(const QString& path);
    // The same for a reader that must never write: SQLite refuses every change on this
    // connection, and no journal or other file is made beside the catalog.
    int OpenReadOnly(const QString& path);
    // The create mode, for a catalog being built: a new, empty database in memory. 0 on success,
    // else an SQLite result code.
    int OpenInMemory();
    // Connects to a server catalog named by a libpq connection string or URI. 0 on success;
    // else a server number and, in `reason`, a German sentence naming the server without its
    // password.
    int OpenServer(const QString& conninfo, QString* reason);
    // 0 on success; SQLITE_MISUSE when the connection is not open.
    int Close();

    bool IsOpen() const { return mDb != nullptr || mServer != nullptr; }
    // The SQLite handle; null for a server catalog.
    sqlite3* handle() const { return mDb.get(); }
    // The server catalog; null for the file.
    ServerCatalog* server() const { return mServer.get(); }
    // Whether the catalog can be written by this program, asked before any text is typed: 0,
    // or SQLITE_READONLY (kServerReadOnly, kServerDenied on a server) with a German sentence in
    // `why` that says what stops it and what gives write access. A file opened read-only because
    // it could not be written at the start is opened again for writing once it can be. `table`
    // names the table to be written; empty: any category table.
    int CheckWritable(const QString& table, QString* why);
    // Calls `handler` from the event loop while `context` lives, when another copy of the
    // program saved into the same server catalog or the server went away. Nothing for a file.
    void WatchServer(QObject* context, std::function<void(ServerEvent)> handler);

private:
    int OpenFile(const QString& path, int flags);

    struct Closer {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Closer> mDb;
    QString mPath;
    std::unique_ptr<ServerCatalog> mServer;
};

} // namespace qh
