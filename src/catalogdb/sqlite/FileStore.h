#pragma once

#include "catalogdb/CatalogStore.h"

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

struct sqlite3;

namespace qh {

class SaveVersions;
class Statement;

// The catalog file Data.mdb, through SQLite. Never creates the file: Open probes it first and
// refuses anything that is not a readable SQLite database. Numbers of failures are SQLite's
// result codes.
class FileStore final : public CatalogStore {
public:
    static constexpr int kDefaultBusyTimeoutMs = 2000;

    FileStore();
    ~FileStore() override;
    FileStore(const FileStore&) = delete;
    FileStore& operator=(const FileStore&) = delete;

    // Opens the file for reading and writing, shared with other processes.
    int Open(const QString& path);
    // The same for a reader that must never write: SQLite refuses every change on this
    // connection, and no journal or other file is made beside the catalog.
    int OpenReadOnly(const QString& path);
    // A new, empty database in memory, for a catalog being built.
    int OpenInMemory();
    int Close();

    sqlite3* handle() const { return mDb.get(); }
    // A statement kept prepared while the file is open, made at its first use: for queries
    // that run once per table. The caller resets it when done with it. Null when the statement
    // cannot be prepared (then nothing is kept).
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

    StoreError ListRelations(std::vector<Relation>& relations) override;
    StoreError ReadRows(const QString& table, const QString& order, const QByteArrayList& named,
                        TableRows& rows) override;
    StoreError ReadSnapshot(const QString& table, const QString& order,
                            const std::vector<int>& columns, TableKind kind,
                            TableSnapshot& snapshot) override;
    // A file tells of no change by another program: it is read anew at F5.
    void Watch(QObject* /*context*/, std::function<void(ServerEvent)> /*handler*/) override {}
    void ReadAhead(const QStringList& tables, const QString& order,
                   const std::vector<int>& columns) override;
    StoreError InsertRow(const QString& table, const TableShape& shape,
                         const std::vector<CellWrite>& writes, long long& key,
                         SaveNote& note) override;
    StoreError UpdateRow(const QString& table, const TableShape& shape, long long& key,
                         const std::vector<CellWrite>& writes, SaveNote& note) override;
    // From the versions file beside the catalog (Data.mdb.versionen).
    StoreError ReadVersions(const QString& table, const QString& name,
                            VersionHistory& history) override;
    StoreError CheckWritable(const QString& table) override;
    QStringList Describe(const QString& filePath) const override;
    QString ShownName() const override;
    StoreError ReadChangeMark(QString& mark) override;
    StoreError FindRowByName(const QString& table, int nameColumn, const QString& name,
                             const std::vector<int>& columns, std::vector<QString>& texts,
                             bool& found) override;
    void ForgetFoundRows() override;

    int BeginTransaction() override;
    int CommitTransaction() override;
    void RollbackTransaction() override;
    bool InTransaction() const override;

private:
    int OpenFile(const QString& path, int flags);
    StoreError Write(const QString& sql, const QString& table, const TableShape& shape,
                     const long long* key, const std::vector<CellWrite>& writes, long long& added,
                     SaveNote& note);
    StoreError WriteRow(const QString& sql, const QString& table, const TableShape& shape,
                        const long long* key, const std::vector<CellWrite>& writes,
                        long long& added, SaveVersions* versions);
    bool RowStillThere(const QString& table, const TableShape& shape, long long key) const;

    struct Closer {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Closer> mDb;
    QString mPath;
    bool mReadOnly = false; // opened with OpenReadOnly: never changes a file
    mutable KnownColumns mKnownColumns;
    // The look-up of a row by name in one table: the scan for the first row with the name, and
    // once a name's row is known, the read of that row by its id.
    struct RowFinds {
        std::unique_ptr<Statement> scan;
        std::unique_ptr<Statement> byRowid;
        std::map<QString, long long> rowids;
    };
    std::map<QString, RowFinds> mFinds;
    // Declared last: the statements are finalized before the database is closed.
    mutable std::map<QString, std::unique_ptr<Statement>> mKept;
};

} // namespace qh
