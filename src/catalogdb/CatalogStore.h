#pragma once

#include "catalogdb/EntryVersion.h"
#include "catalogdb/StoreError.h"
#include "catalogdb/Transaction.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QObject;

namespace qh {

class TableSnapshot;

// What a catalog tells the window between statements.
enum class ServerEvent {
    ChangedElsewhere, // another running copy saved an entry
    ConnectionLost,   // the server went away; the next action connects again
    Reconnected,      // a statement ran on a new connection: the catalog is there again
};

// How a catalog is opened: to read and write, or for a reader that must never write.
enum class Access { ReadWrite, ReadOnly };

// What an action of the user asks of the catalog (see CatalogAction).
enum class ActionKind {
    Use,    // a show, a search, a save: works on the catalog as the last load read it
    Reload, // F5 and the start: reads the catalog anew, also a file put in the catalog's place
};

// What a caller knows of a table's kind from a listing it has read. Unknown makes the engine
// look the table up, which on a file scans the schema entry of every table.
enum class TableKind { Unknown, Table, View };

// One table or view of the listing: its type ("TABLE", "VIEW" or "SYSTEM TABLE") and name.
struct Relation {
    QString type;
    QString name;
};

// How the rows of a table read are found again for a write: the table's columns in their
// order and, for an ordinary table, the engine's name for the key of a row.
struct TableShape {
    QStringList columns;
    bool hasKeys = false;
    QString keyColumn; // the file's name for the row id; the server finds rows by its own
};

// Rows of one table as an engine read them: by position, and a key per row when the table has
// keys.
struct TableRows {
    TableShape shape;
    std::vector<long long> keys;
    int width = 0; // cells per row
    std::vector<std::optional<QByteArray>> cells;
    int rowCount() const { return width == 0 ? int(keys.size()) : int(cells.size()) / width; }
};

// The texts of a row found by its name, or nullopt when there is none.
using FoundRow = std::optional<std::vector<QString>>;

// One column of a row to write: its position, the new text, and what the row held when it
// was read (for an edit; a row that no longer holds it is not written).
struct CellWrite {
    int column = 0;
    QString value;
    std::optional<QByteArray> before;
};

// The catalog as the program uses it, whichever engine holds it: the SQLite file Data.mdb
// (sqlite/FileStore) or a catalog on a PostgreSQL server (server/ServerStore). The connection
// makes one of them at the start; everything above talks to this. Every operation that can
// fail returns a StoreError (no code, or the engine's number with the database's own words and
// its German sentence), or a StoreResult where a value comes back.
class CatalogStore : public Transactional {
public:
    ~CatalogStore() override = default;

    // The tables and views the catalog holds, in any order.
    virtual StoreResult<std::vector<Relation>> ListRelations() = 0;
    // Every column of all rows of a table, ordered by a column name or number (or in key order
    // when `order` is empty), with the keys that find each row again. With `named`, only the
    // rows whose name column as text is one of those bytes (compared bytewise), in the table's
    // own order; a table without a name column of its own gives kStoreNoSuchRow.
    virtual StoreResult<TableRows> ReadRows(const QString& table, const QString& order,
                                            const QByteArrayList& named) = 0;
    // Some columns of all rows of a table into the caller's snapshot, which keeps what a pass
    // over many tables learns (see TableSnapshot).
    virtual StoreError ReadSnapshot(const QString& table, const QString& order,
                                    const std::vector<int>& columns, TableKind kind,
                                    TableSnapshot& snapshot) = 0;
    // Says that these tables are about to be read one after another with the same order and
    // columns; an engine whose reads cost a round trip each fetches them all at once.
    virtual void ReadAhead(const QStringList& /*tables*/, const QString& /*order*/,
                           const std::vector<int>& /*columns*/) {}
    // Says which reads follow the next listing: a pass over every table it lists with this order
    // and these columns (as ReadAhead), and the rows of `table` that may be one entry (as
    // ReadRows with `named`). An engine whose reads cost a round trip each sends them with the
    // listing; a read that does not match what was planned is made as usual.
    virtual void PlanPass(const QString& /*order*/, const std::vector<int>& /*columns*/) {}
    virtual void PlanNamedRead(const QString& /*table*/, const QByteArrayList& /*named*/) {}
    // Adds a row; the new row's key. The row is kept as the entry's first version in the same
    // transaction.
    virtual StoreResult<long long> InsertRow(const QString& table, const TableShape& shape,
                                             const std::vector<CellWrite>& writes,
                                             SaveNote& note) = 0;
    // Changes the row with `key` only while every written column still holds what was read:
    // kRowChanged or kRowGone otherwise. The row's key after the change. In the same
    // transaction the row is kept as it was, unless it is the entry's newest version already,
    // and as the change left it.
    virtual StoreResult<long long> UpdateRow(const QString& table, const TableShape& shape,
                                             long long key, const std::vector<CellWrite>& writes,
                                             SaveNote& note) = 0;
    // The versions kept of the entry `name` of `table` (its rows' name column), newest first.
    virtual StoreResult<VersionHistory> ReadVersions(const QString& table, const QString& name) = 0;
    // Whether this program can write the catalog (`table`, or any category table when empty):
    // no code, or one whose sentence says what stops it and what gives write access.
    virtual StoreError CheckWritable(const QString& table) = 0;
    // Before a save: what the engine needs to take the write (a file opened read-only at the
    // start is opened for writing once it can be), and the check of CheckWritable where the
    // write itself would not tell. A server checks every write itself and words a refused one
    // as CheckWritable does, so its save needs no round trip for this.
    virtual StoreError PrepareWrite(const QString& table) { return CheckWritable(table); }
    // Calls `handler` from the event loop while `context` lives, when another copy of the
    // program saved into the same catalog or the catalog went away. Nothing for a file.
    virtual void Watch(QObject* context, std::function<void(ServerEvent)> handler) = 0;
    // The start and the end of an action of the user (see CatalogAction): a connection that
    // broke may be made again once, at the action's first call; the waits for a lock another
    // program holds share one bound; a catalog file that another file replaced, or that is
    // gone, is noticed. The start gives a sentence for the user where it did something the user
    // should know of (the file put in the catalog's place opened), else nothing.
    virtual QString BeginAction(ActionKind /*kind*/) { return {}; }
    virtual void EndAction() {}
    // What the catalog is, for the about box; `filePath` names the file the user chose.
    virtual QStringList Describe(const QString& filePath) const = 0;
    // The catalog's name for the user: the file's path, or the server without its password.
    virtual QString ShownName() const = 0;

    // For a reader that keeps what it read while the catalog stays as it was (the web view): a
    // text that is the same as long as what the catalog holds is. A broken connection is made
    // again here; every call is an action of its own.
    virtual StoreResult<QString> ReadChangeMark() = 0;
    // The first row (in the table's own order) whose column `nameColumn` holds exactly `name`,
    // letter for letter: the texts of `columns` (empty for null or a column the table does not
    // have), or nullopt when there is none. A table that does not fit the catalog's layout holds
    // no such row; only a failure of the store is one.
    virtual StoreResult<FoundRow> FindRowByName(const QString& table, int nameColumn,
                                                const QString& name,
                                                const std::vector<int>& columns) = 0;
    // Drops what FindRowByName keeps from one call to the next: for a catalog that changed.
    virtual void ForgetFoundRows() {}
    // What another thread may call to stop the statement this store runs (a search nobody
    // waits for any more; see StopSignal). It may block for a moment; it may be called until
    // the operation it was made for ends, and does nothing once its statement is done. Made
    // anew for each operation: a new connection needs another.
    virtual std::function<void()> MakeInterrupt() { return {}; }
};

} // namespace qh
