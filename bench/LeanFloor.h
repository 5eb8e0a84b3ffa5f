#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class QStringListModel;
class QTreeWidgetItem;

namespace qh::bench {

// What the floors share: the least work a result of the program needs, done with bare SQLite
// calls and bare widgets. Only the columns used are selected, texts are looked at in place
// (a QStringView of sqlite3_column_text16), nothing is sorted that the result does not need.

// The catalog file opened as the program opens it, with the German collation.
class FloorDb {
public:
    explicit FloorDb(const QString& path);
    ~FloorDb();
    FloorDb(const FloorDb&) = delete;
    FloorDb& operator=(const FloorDb&) = delete;
    sqlite3* handle() const { return mDb; }
    // The category tables by name, from one statement.
    QStringList Tables() const;

private:
    sqlite3* mDb = nullptr;
};

// One prepared statement, finalized at the end of its scope.
class FloorStatement {
public:
    FloorStatement(sqlite3* db, const QString& sql);
    ~FloorStatement();
    FloorStatement(const FloorStatement&) = delete;
    FloorStatement& operator=(const FloorStatement&) = delete;
    bool Step();
    void Reset();
    void Bind(int index, const QString& text);
    QStringView Text(int column) const;
    sqlite3_stmt* get() const { return mSt; }

private:
    sqlite3_stmt* mSt = nullptr;
};

// The tree and the quick-find list of a catalog, as the load leaves them: `captions` in the
// German order with `nodes` beside them (the generated tables' runs follow each other in that
// order, so they are put together without a sort).
// The least a save of an entry's description and stamp writes: one UPDATE by the entry's name
// in a transaction of its own, round `round` telling the texts apart.
void FloorSave(const FloorDb& db, const QString& table, const QString& name, int round);

struct FloorTree {
    QStringList captions;
    std::vector<QTreeWidgetItem*> nodes;
};
void FillFloorTree(const FloorDb& db, QTreeWidget& tree, FloorTree& list);
// Bare widgets set up as the window's own: uniform rows, a combo box that neither completes nor
// measures its items. The tree is shown.
void PrepareFloorWidgets(QTreeWidget& tree, QComboBox& combo);

// The floor's window after a start: the bare widgets filled once from the catalog. Refill
// empties and fills them again, as a reload does.
struct FloorWindow {
    explicit FloorWindow(const FloorDb& db);
    void Refill(const FloorDb& db);

    QTreeWidget tree;
    QComboBox combo;
    FloorTree list;
    QStringListModel* model = nullptr; // owned by combo
};

// Bytes this process has written so far (/proc/self/io wchar), for the spill check.
long long WrittenBytes();
// Sets the counter to the bytes written per iteration, in MB.
void CountWrites(benchmark::State& state, long long before);

} // namespace qh::bench
