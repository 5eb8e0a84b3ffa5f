#pragma once

#include "catalogdb/CatalogStore.h"

#include <QString>
#include <functional>
#include <memory>

struct sqlite3;
class QObject;

namespace qh {

class FileStore;
class ServerCatalog;

// The one connection to the catalog: the file Data.mdb (SQLite), or a catalog on a PostgreSQL
// server. Which of the two is chosen once, when it is opened; from then on every read and
// write goes through its store.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The file. 0 on success, else an SQLite result code. Never creates the file: it is probed
    // first, and anything that is not a readable SQLite database is refused.
    int Open(const QString& path);
    // The same for a reader that must never write: SQLite refuses every change on this
    // connection, and no journal or other file is made beside the catalog.
    int OpenReadOnly(const QString& path);
    // The create mode, for a catalog being built: a new, empty database in memory. 0 on success,
    // else an SQLite result code.
    int OpenInMemory();
    // Connects to a server catalog named by a libpq connection string or URI: no code, or a
    // server number whose sentence names the server without its password.
    StoreError OpenServer(const QString& conninfo);
    // The same for a reader that must never write: the server runs every transaction of this
    // connection read-only.
    StoreError OpenServerReadOnly(const QString& conninfo);
    // 0 on success; kStoreMisuse when the connection is not open.
    int Close();

    bool IsOpen() const { return mStore != nullptr; }
    // The catalog's store; null while the connection is not open.
    CatalogStore* store() const { return mStore.get(); }
    // The SQLite handle; null for a server catalog. For the import, which builds files.
    sqlite3* handle() const;
    // The file's store; null for a server catalog.
    FileStore* file() const { return mFile; }
    // The server catalog; null for the file.
    ServerCatalog* server() const { return mServer; }
    // Whether the catalog can be written by this program, asked before any text is typed: no
    // code, or one whose sentence says what stops it and what gives write access. A file
    // opened read-only because it could not be written at the start is opened again for
    // writing once it can be. `table` names the table to be written; empty: any category table.
    StoreError CheckWritable(const QString& table);
    // Calls `handler` from the event loop while `context` lives, when another copy of the
    // program saved into the same server catalog or the server went away. Nothing for a file.
    void WatchServer(QObject* context, std::function<void(ServerEvent)> handler);

private:
    int OpenFile(const std::function<int(FileStore&)>& open);
    StoreError OpenServerWith(const QString& conninfo, bool readOnly);

    std::unique_ptr<CatalogStore> mStore;
    FileStore* mFile = nullptr;
    ServerCatalog* mServer = nullptr;
};

} // namespace qh
