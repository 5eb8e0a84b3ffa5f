/*
 * Reads a catalog with bare SQLite calls into bare Qt widgets, as the lower bound the benchmarks
 * are compared with. A FloorDb holds the connection and FloorStatement objects run on it.
 * FillFloorTree reads the names table by table, builds the tree and fills the two lists beside it;
 * FloorWindow does this once when made and again on each Refill. FloorSave changes one row, while
 * WrittenBytes and CountWrites turn two readings of a process counter into a figure per iteration.
 */
#include "LeanFloor.h"

#include "catalogdb/GermanOrder.h"
#include "catalogdb/sqlite/GermanCollation.h"

#include <QComboBox>
#include <QFile>
#include <QListView>
#include <QStringListModel>
#include <QTreeWidget>
#include <algorithm>
#include <sqlite3.h>

namespace qh::bench {

FloorDb::FloorDb(const QString& path) {
    sqlite3_open_v2(path.toUtf8().constData(), &mDb, SQLITE_OPEN_READWRITE, nullptr);
    RegisterGermanCollation(mDb);
}

FloorDb::~FloorDb() {
    // SQLite refuses to close a connection with unfinalized statements, so each FloorStatement has
    // to be destroyed before its FloorDb.
    sqlite3_close(mDb);
}

QStringList FloorDb::Tables() const {
    // A bare underscore in LIKE stands for any character, hence the escape; _Log_ fits the pattern
    // too and is excluded by name.
    FloorStatement st(mDb, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                          "AND name LIKE '\\_%' ESCAPE '\\' AND name <> '_Log_' "
                                          "ORDER BY name"));
    QStringList tables;
    while (st.Step())
        tables << st.Text(0).toString();
    return tables;
}

FloorStatement::FloorStatement(sqlite3* db, const QString& sql) {
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &mSt, nullptr);
}

FloorStatement::~FloorStatement() {
    sqlite3_finalize(mSt);
}

// An error gives false just as the end of the rows does.
bool FloorStatement::Step() {
    return sqlite3_step(mSt) == SQLITE_ROW;
}

// The bindings stay, so the next Step runs the same query again.
void FloorStatement::Reset() {
    sqlite3_reset(mSt);
}

void FloorStatement::Bind(int index, const QString& text) {
    // The length is in bytes, two per UTF-16 unit: 10 units give 20. SQLITE_TRANSIENT makes SQLite
    // copy the text, so a temporary may be passed.
    sqlite3_bind_text16(mSt, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
}

// The view points into SQLite's own memory and is valid only until the next Step, Reset or
// finalize; toString keeps the text.
QStringView FloorStatement::Text(int column) const {
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(mSt, column));
    return QStringView(text, sqlite3_column_bytes16(mSt, column) / 2);
}

// Adds to the tree without emptying it, so a refill clears it first. The tree owns the items, and
// list.nodes only points to them.
void FillFloorTree(const FloorDb& db, QTreeWidget& tree, FloorTree& list) {
    list.captions.clear();
    list.nodes.clear();
    QList<QTreeWidgetItem*> categories;
    // Categories are shown bold and red, as in the window.
    QFont bold = tree.font();
    bold.setBold(true);
    const QBrush red(QColor(0xFF, 0x00, 0x00));
    for (const QString& table : db.Tables()) {
        auto* category = new QTreeWidgetItem(QStringList{table});
        category->setFont(0, bold);
        category->setForeground(0, red);
        categories.append(category);
        // The names sorted in memory: SQLite's sorter would write a large table's names to a
        // temporary file.
        FloorStatement st(db.handle(),
                          QStringLiteral("SELECT \"Function\" FROM \"") + table + QLatin1Char('"'));
        QStringList names;
        while (st.Step()) {
            const auto* utf8 = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
            names << QString::fromUtf8(utf8, sqlite3_column_bytes(st.get(), 0));
        }
        std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
            return GermanCompare(a, b) < 0;
        });
        // Table _Abc with the entry Foo gives the caption Abc.Foo.
        const QString prefix = table.mid(1) + QLatin1Char('.');
        QList<QTreeWidgetItem*> entries;
        for (const QString& name : names) {
            auto* node = new QTreeWidgetItem(QStringList{name});
            entries.append(node);
            // Both lists grow together, so one index gives a caption and its node.
            list.captions.append(prefix + name);
            list.nodes.push_back(node);
        }
        category->addChildren(entries);
    }
    tree.addTopLevelItems(categories);
}

void PrepareFloorWidgets(QTreeWidget& tree, QComboBox& combo) {
    tree.setHeaderHidden(true);
    tree.setUniformRowHeights(true);
    tree.show();
    combo.setEditable(true);
    // An editable combo box makes its own completer, so this has to follow setEditable.
    combo.setCompleter(nullptr);
    combo.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    if (auto* view = qobject_cast<QListView*>(combo.view()))
        view->setUniformItemSizes(true);
}

FloorWindow::FloorWindow(const FloorDb& db) : model(new QStringListModel(&combo)) {
    PrepareFloorWidgets(tree, combo);
    FillFloorTree(db, tree, list);
    model->setStringList(list.captions);
    combo.setModel(model);
}

void FloorWindow::Refill(const FloorDb& db) {
    tree.clear();
    FillFloorTree(db, tree, list);
    model->setStringList(list.captions);
}

long long WrittenBytes() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return 0;
}

void CountWrites(benchmark::State& state, long long before) {
    const double iterations = state.iterations() > 0 ? double(state.iterations()) : 1.0;
    // 30,000,000 bytes over 10 iterations give 3.
    state.counters["wchar_MB"] = double(WrittenBytes() - before) / 1e6 / iterations;
}

void FloorSave(const FloorDb& db, const QString& table, const QString& name, int round) {
    sqlite3_exec(db.handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    {
        // The block finalizes the statement before the COMMIT.
        FloorStatement st(db.handle(), QStringLiteral("UPDATE \"") + table +
                                           QStringLiteral("\" SET Beschreibung = ?1, Stand = ?2 "
                                                          "WHERE \"Function\" = ?3"));
        st.Bind(1, QStringLiteral("Geändert ") + QString::number(round));
        st.Bind(2, QStringLiteral("25.12.2026/E"));
        st.Bind(3, name);
        st.Step();
    }
    sqlite3_exec(db.handle(), "COMMIT", nullptr, nullptr, nullptr);
}

} // namespace qh::bench
