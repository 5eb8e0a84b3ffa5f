#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

struct sqlite3;
class QObject;

namespace qh {

class ServerCatalog;
class Statement;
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
    // A statement of the file kept prepared while the connection is open, made at its first
    // use: for queries that run once per table, so that a catalog of many tables does not
    // prepare them anew for each. The caller resets it when done with it. Null for a server, or
    // when the statement cannot be prepared (then nothing is kept).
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

private:
    int OpenFile(const QString& path, int flags);

    struct Closer {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Closer> mDb;
    QString mPath;
    std::unique_ptr<ServerCatalog> mServer;
    mutable KnownColumns mKnownColumns;
    // Declared last: the statements are finalized before the database is closed.
    mutable std::map<QString, std::unique_ptr<Statement>> mKept;
};

} // namespace qh
