#pragma once

#include "catalogdb/CatalogStore.h"
#include "catalogdb/server/ChangeCounter.h"
#include "catalogdb/server/PgSession.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QObject;

namespace qh {

// The catalog on a PostgreSQL server: the same operations the program does on its SQLite file
// (list the tables, read all rows of one, add or change a row), every name quoted and every
// value bound. Each save is one transaction that also tells the other running copies
// (LISTEN/NOTIFY). A connection that broke is made again at the start of the next action of the
// user (BeginAction), not by the calls that follow the failure within the same action.
//
// As the file engine, in files by what they do: opening, the connection's upkeep, transactions
// and what the catalog is here; the tables and the reads in ServerTables.cpp; the writes and
// the check for write access in ServerWrites.cpp; the change notices in ServerWatch.cpp; the
// failures' numbers and words in ServerErrors.cpp.
class ServerStore final : public CatalogStore {
public:
    static constexpr const char* kChannel = "quandor_hilfe_katalog";

    ServerStore();
    ~ServerStore() override;
    ServerStore(const ServerStore&) = delete;
    ServerStore& operator=(const ServerStore&) = delete;

    // Connects to the server catalog a libpq connection string or URI names; a failure's
    // sentence names the server without its password. With Access::ReadOnly, every
    // transaction of the session is read-only, also after a new connection.
    StoreError Open(const QString& conninfo, Access access);
    void Close();
    bool IsOpen() const { return mSession.IsOpen(); }
    const QString& displayName() const { return mSession.displayName(); }

    // The relations the catalog can reach by their bare names.
    StoreResult<std::vector<Relation>> ListRelations() override;
    StoreResult<TableRows> ReadRows(const QString& table, const QString& order,
                                    const QByteArrayList& named) override;
    StoreError ReadSnapshot(const QString& table, const QString& order,
                            const std::vector<int>& columns, TableKind kind,
                            TableSnapshot& snapshot) override;
    // Reads the rows of many tables in one round trip, for the reads of a pass over them that
    // follow with the same order and columns (the load, the search): each table's rows go to
    // the first such read. The next read ahead, listing, write or new connection drops what
    // no read took. A table that cannot be read here is read by its own call, which then says
    // why.
    void ReadAhead(const QStringList& tables, const QString& order,
                   const std::vector<int>& columns) override;
    // Planned reads go with the next listing, in the same round trip: the pass over the tables
    // the last listing described (a table new since is read by ReadAhead), and the rows of one
    // entry, kept for the read that asks for them within the same action of the user.
    void PlanPass(const QString& order, const std::vector<int>& columns) override;
    void PlanNamedRead(const QString& table, const QByteArrayList& named) override;
    StoreResult<long long> InsertRow(const QString& table, const TableShape& shape,
                                     const std::vector<CellWrite>& writes, SaveNote& note) override;
    StoreResult<long long> UpdateRow(const QString& table, const TableShape& shape, long long key,
                                     const std::vector<CellWrite>& writes, SaveNote& note) override;
    // From the schema "versionen" (ServerStoreVersions.cpp).
    StoreResult<VersionHistory> ReadVersions(const QString& table, const QString& name) override;
    // UPDATE on `table`, or for an empty name INSERT on some category table; the server must
    // take writes at all.
    StoreError CheckWritable(const QString& table) override;
    // Nothing: every write is checked by the server, and a refused one is worded as
    // CheckWritable words it.
    StoreError PrepareWrite(const QString& /*table*/) override { return {}; }
    // The database, the server and the login, and whether the connection is encrypted.
    QStringList Describe(const QString& filePath) const override;
    QString ShownName() const override { return displayName(); }
    // The catalog's change counter where it has one (see ChangeCounter), else the server's
    // snapshot.
    StoreResult<QString> ReadChangeMark() override;
    // Whether the last mark read was the counter's, which moves only with the catalog.
    bool changeMarkCounts() const { return mChangeCounter.counting(); }
    StoreResult<FoundRow> FindRowByName(const QString& table, int nameColumn, const QString& name,
                                        const std::vector<int>& columns) override;
    std::function<void()> MakeInterrupt() override;

    StoreError BeginTransaction() override;
    StoreError CommitTransaction() override;
    void RollbackTransaction() override;
    bool InTransaction() const override { return mInTransaction; }

    // Calls `handler` while `context` lives, from the event loop.
    void Watch(QObject* context, std::function<void(ServerEvent)> handler) override;
    // An action of the user begins: a broken connection may be made again, once. The rows of an
    // entry read ahead belong to the action that planned them: none are left from before, and
    // none stay after it.
    QString BeginAction(ActionKind kind) override;
    void EndAction() override;

    PgSession& session() { return mSession; }

private:
    struct TableInfo;
    struct Tables;
    struct SaveStatements;
    class Watcher;

    // ServerStore.cpp: the code with the server's words about it.
    StoreError Reported(int rc) const;
    // Before a statement: the connection open, reconnected once per user action if it broke.
    int EnsureConnected();
    int AfterStatement(int rc);
    void Forget();
    // The change mark, from one statement on the connection, made again first if it broke.
    int ReadMarkOnce(QString& mark);

    // ServerTables.cpp.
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
    // The tables' columns from one answer of the columns query.
    void CollectColumns(const PgResult& result, std::map<QString, TableInfo>& tables) const;
    // The planned reads of the tables the last listing described, added to `queries` and kept
    // in Tables::sent until their answers come; the plan is used up.
    void SendPlannedReads(std::vector<PgQuery>& queries);
    // All rows of a table, ordered by a column name or number (or in key order when `order` is
    // empty). `columns` lists the positions wanted (all when empty); a position the table does
    // not have reads as null. With `named`, only the rows whose name column as text is one of
    // those bytes (compared bytewise).
    int ReadColumns(const QString& table, const QString& order, const std::vector<int>& columns,
                    bool withKeys, TableRows& rows, const QByteArrayList& named = {});
    static void TakeRows(const TableInfo& info, const SelectPlan& plan, const PgResult& result,
                         TableRows& rows);

    // ServerWrites.cpp.
    // The table to write into, as the last listing or read described it (or, `fresh`, as the
    // server has it now): a view or a gone table cannot be written.
    int WritableTable(const QString& table, TableInfo& info, bool fresh);
    // The words of a write the server refused for want of rights: those of CheckWritable.
    StoreError WriteRefused(const QString& table, int rc);
    // The words of a save the server refused: those of the versions check when a statement of
    // the versions failed and the server keeps none fit for saving, else WriteRefused's.
    StoreError SaveRefused(const QString& table, const SaveStatements& save, int rc);
    // Whether the server keeps versions this login can read, and with `askingToWrite` add to
    // (a save asks without: its own statements tell a login without rights so, as for the
    // catalog's tables); kVersionsNotKept with the reason in mVersionsRefusal when it does not
    // (ServerStoreVersions.cpp).
    int VersionsReady(bool askingToWrite);
    // The failure of VersionsReady as the store reports it.
    StoreError VersionsRefused(int rc) const;
    // After the connection broke with the COMMIT on its way: asks over a new connection whether
    // the row holds what was written.
    int CheckLanded(const TableInfo& info, const std::vector<QByteArray>& keys,
                    const std::vector<CellWrite>& writes, bool added);
    // An UPDATE that wrote no row: the row gone, changed by another program, or holding the
    // change already (this copy's own earlier save).
    int WhyNotUpdated(const TableInfo& info, const QByteArray& key,
                      const std::vector<CellWrite>& writes);

    // ServerSave.cpp.
    // The save's statements in one round trip, one transaction: 0 when it committed; the
    // code of a statement the server refused (SaveStatements says when that was the write
    // touching no row, or the table's columns having changed); or kServerUnsure when an answer
    // was lost once everything was sent.
    int RunSave(const TableInfo& info, const QString& table, SaveStatements& save);
    // The save `make` writes into `save` for `info` (0, or a code that ends the save), run for
    // the table as this copy knows it, and once more for the table as the server has it when
    // its columns changed. `info` and `save` are those of the last run.
    int RunSaveFor(const QString& table, TableInfo& info, SaveStatements& save,
                   const std::function<int()>& make);

    // ServerWatch.cpp.
    // Whether the catalog changed since the window last saw it (mSeenMark): a notice from
    // another copy is only a hint, which any login of the server can send. True where it
    // cannot be told.
    bool ChangedSinceSeen();
    // Stops watching the connection's socket (it is closed, or about to be made anew).
    void DropSocketWatch();
    void Listen();
    void WatchSocket();
    void CheckNotifications(bool deferred);
    void Deliver(ServerEvent event, bool deferred);
    void SocketReadable();

    PgSession mSession;
    bool mMayReconnect = true;
    bool mReconnected = false; // connected again; no statement answered on it yet
    bool mInTransaction = false;
    bool mReadOnly = false;
    ChangeCounter mChangeCounter;
    // The mark of the catalog as the window's view has it: read with the listing of its last
    // load and after each of its own saves; empty before.
    QString mSeenMark;
    std::unique_ptr<Watcher> mWatcher;
    std::unique_ptr<Tables> mTables;
    QString mVersionsRefusal; // why the last save could not keep its versions
};

} // namespace qh
