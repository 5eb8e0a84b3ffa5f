#pragma once

#include "catalogdb/CatalogChoice.h"
#include "catalogdb/CatalogStore.h"

#include <QString>
#include <functional>
#include <memory>

struct sqlite3;
class QObject;

namespace qh {

class FileStore;
class ServerStore;

// The one connection to the catalog: the file Data.mdb (SQLite), or a catalog on a PostgreSQL
// server. Which of the two is chosen once, when it is opened; from then on every read and
// write goes through its store.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the catalog the choice names. A file is never created: it is probed first, and
    // anything that is not a readable SQLite database is refused. A server is named by a libpq
    // connection string or URI without a password. With Access::ReadOnly, for a reader that
    // must never write: the file refuses every change and gets no journal or other file beside
    // it; the server runs every transaction of this connection read-only. A failure's sentence
    // is the engine's: why the file is no catalog, or the server without its password.
    StoreError Open(const CatalogChoice& choice, Access access = Access::ReadWrite);
    // The create mode, for a catalog being built: a new, empty database in memory.
    StoreError OpenInMemory();
    // kStoreMisuse when the connection is not open.
    StoreError Close();

    // The name every later connection of this process shows on a catalog server
    // (pg_stat_activity); "quandor-hilfe" unless a program sets its own. `name` must live as
    // long as the process.
    static void SetProgramName(const char* name);

    bool IsOpen() const { return mStore != nullptr; }
    // The catalog's store; null while the connection is not open.
    CatalogStore* store() const { return mStore.get(); }
    // The SQLite handle; null for a server catalog. For the import, which builds files.
    sqlite3* handle() const;
    // The file's store; null for a server catalog.
    FileStore* file() const { return mFile; }
    // The server catalog; null for the file.
    ServerStore* server() const { return mServer; }
    // Whether the catalog can be written by this program, asked before any text is typed: no
    // code, or one whose sentence says what stops it and what gives write access. A file
    // opened read-only because it could not be written at the start is opened again for
    // writing once it can be. `table` names the table to be written; empty: any category table.
    StoreError CheckWritable(const QString& table);
    // Before a save: what the catalog needs to take the write (CatalogStore::PrepareWrite).
    StoreError PrepareWrite(const QString& table);
    // Calls `handler` from the event loop while `context` lives, when another copy of the
    // program saved into the same server catalog or the server went away. Nothing for a file.
    void Watch(QObject* context, std::function<void(ServerEvent)> handler);
    // What CatalogAction does: the store's action begins with the outermost one and ends with
    // it; one begun within another (the load after a save) belongs to the outer one.
    QString BeginAction(ActionKind kind);
    void EndAction();

private:
    std::unique_ptr<CatalogStore> mStore;
    FileStore* mFile = nullptr;
    ServerStore* mServer = nullptr;
    int mActions = 0; // the actions begun and not yet ended
};

} // namespace qh
