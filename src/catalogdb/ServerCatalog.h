#pragma once

#include "catalogdb/PgSession.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace qh {

// What a server catalog tells the window between statements.
enum class ServerEvent {
    ChangedElsewhere, // another running copy saved an entry
    ConnectionLost,   // the server went away; the next action connects again
};

// Rows of one table as the server sent them: the columns asked for, by position, and for an
// ordinary table a key per row that finds the row again.
struct ServerRows {
    QStringList columns; // every column of the table, in its order
    bool hasKeys = false;
    std::vector<long long> keys;
    int width = 0; // cells per row
    std::vector<std::optional<QByteArray>> cells;
    int rowCount() const { return width == 0 ? int(keys.size()) : int(cells.size()) / width; }
};

// One column of a row to write: its position, the new text, and what the row held when it
// was read (for an edit; a row that no longer holds it is not written).
struct ServerWrite {
    int column = 0;
    QString value;
    std::optional<QByteArray> before;
};

// The catalog on a PostgreSQL server: the same operations the program does on its SQLite file
// (list the tables, read all rows of one, add or change a row), every name quoted and every
// value bound. Each save is one transaction that also tells the other running copies
// (LISTEN/NOTIFY). A connection that broke is made again by the next action of the user, not
// by the calls that follow the failure within the same action.
class ServerCatalog {
public:
    static constexpr const char* kChannel = "quandor_hilfe_katalog";

    ServerCatalog();
    ~ServerCatalog();
    ServerCatalog(const ServerCatalog&) = delete;
    ServerCatalog& operator=(const ServerCatalog&) = delete;

    // 0, or a server number with a German `reason` that names the server without password.
    int Open(const QString& conninfo, QString* reason);
    void Close();
    bool IsOpen() const { return mSession.IsOpen(); }
    const QString& displayName() const { return mSession.displayName(); }

    // The relations the catalog can reach by their bare names, as (type, name): "TABLE",
    // "VIEW" or "SYSTEM TABLE".
    int ListRelations(std::vector<std::pair<QString, QString>>& relations);
    // All rows of a table, ordered by a column name or number (or in key order when `order` is
    // empty). `columns` lists the positions wanted (all when empty); a position the table does
    // not have reads as null. With `named`, only the rows whose name column as text is one of
    // those bytes (compared bytewise).
    int ReadRows(const QString& table, const QString& order, const std::vector<int>& columns,
                 bool withKeys, ServerRows& rows, const QByteArrayList& named = {});
    // Reads the rows of many tables in one round trip, for the ReadRows calls of a pass over them
    // that follow with the same order and columns (the load, the search): each table's rows go
    // to the first such call. The next read ahead, listing, write or new connection drops what
    // no call took. A table that cannot be read here is read by its own call, which then says why.
    int ReadAhead(const QStringList& tables, const QString& order, const std::vector<int>& columns,
                  bool withKeys);
    // Adds a row; `key` receives the new row's key.
    int InsertRow(const QString& table, const std::vector<ServerWrite>& writes, long long& key);
    // Changes the row with `key` only while every written column still holds `before`:
    // kRowChanged or kRowGone otherwise. `key` receives the row's key after the change.
    int UpdateRow(const QString& table, long long& key, const std::vector<ServerWrite>& writes);

    // Whether this login may write the catalog: UPDATE on `table`, or for an empty name INSERT on
    // some category table; the server must take writes at all. 0, or a number with the German
    // reason and what gives write access in `why`.
    int CheckWritable(const QString& table, QString* why);

    // Calls `handler` while `context` lives, from the event loop.
    void Watch(QObject* context, std::function<void(ServerEvent)> handler);
    // A key or a click of the user: a broken connection may be made again.
    void NoteUserAction() { mMayReconnect = true; }

    PgSession& session() { return mSession; }

private:
    struct TableInfo;
    struct Tables;
    class Watcher;

    int Ready();
    int Settle(int rc);
    int Describe(const QString& table, TableInfo& info);
    struct SelectPlan {
        QString sql;
        std::vector<int> wanted;
        bool keys = false;
        // The text column the rows are put in the German order by, as its place in the result
        // after the key (-1: the server's order stands); it follows the wanted columns when
        // they do not hold it.
        int germanOrder = -1;
        PgParams params;
    };
    int BuildSelect(const TableInfo& info, const QString& order, const std::vector<int>& columns,
                    bool withKeys, SelectPlan& plan, const QByteArrayList& named = {}) const;
    void Learn(const PgResult& result, std::map<QString, TableInfo>& tables) const;
    // The table to write into, ready: a view or a gone table cannot be written.
    int WritableTable(const QString& table, TableInfo& info);
    int Commit(const QString& table);
    // After the connection broke with the COMMIT on its way: asks over a new connection whether
    // the row holds what was written.
    int CheckLanded(const TableInfo& info, const std::vector<QByteArray>& keys,
                    const std::vector<ServerWrite>& writes, bool added);
    static void TakeRows(const TableInfo& info, const SelectPlan& plan, const PgResult& result,
                         ServerRows& rows);
    void Forget();
    void Rollback();
    void Listen();
    void WatchSocket();
    void CheckNotifications(bool deferred);
    void Deliver(ServerEvent event, bool deferred);
    void SocketReadable();

    PgSession mSession;
    bool mMayReconnect = true;
    std::unique_ptr<Watcher> mWatcher;
    std::unique_ptr<Tables> mTables;
};

} // namespace qh
