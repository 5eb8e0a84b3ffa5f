/*
 * Exercises the catalog layer against real databases: opening, listing category tables, reading a
 * table through a Recordset or a TableSnapshot, and captions. CatalogFixture builds the catalog,
 * then a Connection is opened on it, and the results are compared with literal lists or with
 * SQLite's own answer. Calls to catalog.Exec after the opening play the part of another program,
 * so they show whether the connection relies on something it learned too early. The StoreTest
 * cases run once per engine, while the snapshot tests open a catalog file. Zero from an open or a
 * read means success throughout.
 */
#include "catalogdb/CatalogDb.h"
#include "TestSupport.h"
#include "catalogdb/Connection.h"
#include "catalogdb/Recordset.h"
#include "catalogdb/TableSnapshot.h"
#include "catalogdb/sqlite/Statement.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdexcept>

namespace qh {
namespace {

// The pointer goes in empty, so a successful open must also create the Connection. ASSERT_TRUE
// stops the test before a null pointer would be dereferenced.
TEST(OpenConnection, OpensAnSqliteCatalog) {
    CatalogFixture catalog;
    catalog.AddStandardCatalog();
    std::unique_ptr<Connection> connection;
    EXPECT_EQ(OpenConnection(connection, CatalogChoice::File(catalog.dbPath())), 0);
    ASSERT_TRUE(connection);
    EXPECT_TRUE(connection->IsOpen());
}

TEST(OpenConnection, RefusesWhatIsNoCatalogAndCreatesNothing) {
    CatalogFixture good;
    good.AddStandardCatalog();
    const QByteArray valid = good.FileBytes();
    // The cuts below only mean something for a file of some size: 100 bytes are just the SQLite
    // file header, and half of more than 4096 bytes keeps that header whole while content behind
    // it is lost.
    ASSERT_GT(valid.size(), 4096);

    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
    };
    // Some makers hold a reference to valid, which is declared earlier and so outlives them.
    const std::vector<Case> cases = {
        {"missing", [](const QString&) {}},
        {"empty", [](const QString& p) { WriteFile(p, QByteArray()); }},
        {"random bytes", [](const QString& p) { WriteFile(p, QByteArray(8192, '\x5a')); }},
        {"header only", [&](const QString& p) { WriteFile(p, valid.left(100)); }},
        {"truncated", [&](const QString& p) { WriteFile(p, valid.left(valid.size() / 2)); }},
        {"directory", [](const QString& p) { QDir().mkpath(p); }},
    };
    for (const Case& c : cases) {
        // A folder of its own per case, so nothing left by one case can show up in the next one's
        // listing.
        CatalogFixture folder;
        c.make(folder.dbPath());
        // Taken after make and before the open: the case's own file or directory belongs to the
        // expected state, and anything added by the refused open, such as a new database or a
        // journal beside it, makes the lists differ.
        const QStringList before =
            QDir(folder.dir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        // Starts with a Connection object because IsOpen is asked after the refusal; a failed open
        // has to leave an object in the pointer.
        std::unique_ptr<Connection> connection = std::make_unique<Connection>();
        EXPECT_NE(OpenConnection(connection, CatalogChoice::File(folder.dbPath())), 0) << c.what;
        EXPECT_FALSE(connection->IsOpen()) << c.what;
        EXPECT_EQ(QDir(folder.dir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), before)
            << c.what;
    }
}

// The listing and the recordsets behave alike on the file and on a server catalog.
class StoreTest : public testing::TestWithParam<Engine> {
protected:
    // GoogleTest sets the parameter before it constructs the fixture, so GetParam() already works
    // in a member initializer. The connection is declared after the catalog and therefore
    // destroyed before it, which closes it while the database still exists.
    CatalogFixture catalog{GetParam()};
    std::unique_ptr<Connection> connection;
};

// A category without rows is still listed, and the list is sorted: _Strings is made first but
// comes second.
TEST_P(StoreTest, CategoriesAreOrdinaryTablesButLogByName) {
    catalog.AddCategory(QStringLiteral("_Strings"), {Entry::Full(QStringLiteral("Left"))});
    catalog.AddCategory(QStringLiteral("_Datum"), {});
    catalog.AddLog({});
    // The view's name starts with an underscore like a category's, so only its kind can keep it
    // out of the list.
    catalog.Exec(QStringLiteral("CREATE VIEW \"_Sicht\" AS SELECT * FROM \"_Strings\";"
                                "CREATE INDEX idx ON \"_Strings\"(\"Function\")"));
    ASSERT_EQ(catalog.Open(connection), 0);
    // AUTOINCREMENT made sqlite_sequence, a system table: left out like the view; the server's
    // identity column made a sequence, which is no table at all.
    EXPECT_EQ(GetCategoryTables(connection.get()).value(),
              (QStringList{QStringLiteral("_Datum"), QStringLiteral("_Strings")}));
}

TEST_P(StoreTest, CategoriesComeInOneOrderOnBothEngines) {
    // Made in a mixed order so that neither creation order nor byte order passes: by bytes _Beta
    // would stand before _alpha, and the umlaut behind _Zeit.
    for (const char* name : {"_Zeit", "_alpha", "_Beta", "_\u00c4rger", "_beta2", "_Alpha2"})
        catalog.AddCategory(QString::fromUtf8(name), {});
    ASSERT_EQ(catalog.Open(connection), 0);
    // The German order: case ignored, Ä among the A.
    EXPECT_EQ(GetCategoryTables(connection.get()).value(),
              (QStringList{QStringLiteral("_alpha"), QStringLiteral("_Alpha2"),
                           QString::fromUtf8("_\u00c4rger"), QStringLiteral("_Beta"),
                           QStringLiteral("_beta2"), QStringLiteral("_Zeit")}));
}

// Only the exact spelling "_Log_" is left out of the listing; a table differing in case alone is a
// category like the others.
TEST_P(StoreTest, KeepsLogInOtherLetterCase) {
    // SQLite names ignore letter case, so "_log_" can only stand in a catalog without "_Log_".
    catalog.AddCategory(QStringLiteral("_log_"), {});
    ASSERT_EQ(catalog.Open(connection), 0);
    EXPECT_EQ(GetCategoryTables(connection.get()).value(), QStringList{QStringLiteral("_log_")});
}

// A null pointer and a never opened Connection give the same empty list as a catalog holding
// nothing but the log, so an empty list does not tell a caller which of them it met.
TEST_P(StoreTest, EmptyForOnlyLogAndForNoConnection) {
    catalog.AddLog({});
    ASSERT_EQ(catalog.Open(connection), 0);
    EXPECT_TRUE(GetCategoryTables(connection.get()).value().isEmpty());
    EXPECT_TRUE(GetCategoryTables(nullptr).value().isEmpty());
    const Connection closed;
    EXPECT_TRUE(GetCategoryTables(&closed).value().isEmpty());
}

// CloseObject resets the caller's pointer only when closing succeeded. On a non-zero result the
// object stays, and here the very same one is opened afterwards. Recordsets follow the same
// contract.
TEST_P(StoreTest, CloseObjectReleasesOnlyWhatClosed) {
    catalog.AddStandardCatalog();
    connection = std::make_unique<Connection>();
    EXPECT_NE(CloseObject(connection), 0);
    EXPECT_TRUE(connection) << "a connection that was never open stays";
    ASSERT_EQ(catalog.Open(connection), 0);
    EXPECT_EQ(CloseObject(connection), 0);
    EXPECT_FALSE(connection);

    std::unique_ptr<Recordset> recordset = std::make_unique<Recordset>();
    EXPECT_NE(CloseObject(recordset), 0);
    EXPECT_TRUE(recordset);
}

TEST_P(StoreTest, ATableChangedAfterTheListingIsReadAsItIsNow) {
    catalog.AddStandardCatalog();
    ASSERT_EQ(catalog.Open(connection), 0);
    // The listing and the first read come before the change on purpose: whatever the connection
    // remembers from them is out of date afterwards.
    ASSERT_EQ(GetCategoryTables(connection.get()).value().size(), 3);
    auto rows = std::make_unique<Recordset>();
    ASSERT_EQ(OpenTable(connection.get(), rows, QStringLiteral("_Datum"), QString()), 0);
    ASSERT_EQ(rows->CellText(2), QStringLiteral("Beschreibung von AddDays"));
    catalog.Exec(QStringLiteral("ALTER TABLE \"_Datum\" DROP COLUMN \"Beschreibung\";"
                                "ALTER TABLE \"_Datum\" ADD COLUMN \"Beschreibung\" TEXT;"
                                "UPDATE \"_Datum\" SET \"Beschreibung\" = 'hinten'"));
    // Dropping column 2 of nine moves the declaration from place 3 to 2, and the column added
    // again lands at the end, place 8. Both the unordered and the ordered open must see this, with
    // the recordset still in use from the read before.
    for (const char* order : {"", "Function"}) {
        ASSERT_EQ(
            OpenTable(connection.get(), rows, QStringLiteral("_Datum"), QString::fromLatin1(order)),
            0);
        EXPECT_EQ(rows->ColumnCount(), 9);
        EXPECT_EQ(rows->CellText(2), QStringLiteral("Public Function AddDays() As String"))
            << "column 2 is the declaration now";
        EXPECT_EQ(rows->CellText(8), QStringLiteral("hinten"));
    }
    // An order by a vanished column has to be an error. SQLite by default may take a double-quoted
    // name that matches no column for a string literal, which would sort by a constant and seem to
    // succeed.
    catalog.Exec(QStringLiteral("ALTER TABLE \"_Datum\" RENAME COLUMN \"Function\" TO \"Name\""));
    EXPECT_NE(
        OpenTable(connection.get(), rows, QStringLiteral("_Datum"), QStringLiteral("Function")), 0);
    // The same recordset must be usable again after the failed open, and without an order the
    // renamed column does no harm.
    ASSERT_EQ(OpenTable(connection.get(), rows, QStringLiteral("_Datum"), QString()), 0);
    EXPECT_EQ(rows->CellText(1), QStringLiteral("AddDays"));
    catalog.Exec(QStringLiteral("DROP TABLE \"_Datum\""));
    EXPECT_NE(OpenTable(connection.get(), rows, QStringLiteral("_Datum"), QString()), 0);
}

// Every TEST_P of StoreTest runs for each engine that AllEngines() returns, so a new one has to
// hold on all of them.
INSTANTIATE_TEST_SUITE_P(Engines, StoreTest, testing::ValuesIn(AllEngines()), EngineCaseName());

} // namespace
} // namespace qh

namespace qh {
namespace {

TEST(TableSnapshot, ReadsTheAskedColumnsAndRefusesPlacesOutside) {
    CatalogFixture catalog;
    catalog.AddCategory(QStringLiteral("_Strings"),
                        {Entry::Full(QStringLiteral("Mid")), Entry::Full(QStringLiteral("Left"))});
    std::unique_ptr<Connection> connection;
    ASSERT_EQ(OpenConnection(connection, CatalogChoice::File(catalog.dbPath())), 0);
    TableSnapshot snapshot;
    // The second index of at() counts within this list and not within the table: place 0 is the
    // name and place 3 the description, wherever the table keeps them.
    ASSERT_EQ(snapshot.Read(*connection, QStringLiteral("_Strings"), kFunctionColumn,
                            {kNameColumn, kDeclarationColumn, kExampleColumn, kDescriptionColumn}),
              0);
    ASSERT_EQ(snapshot.rowCount(), 2);
    // Mid was inserted first, so Left in row 0 shows that the rows were sorted by the order
    // column.
    EXPECT_EQ(snapshot.at(0, 0), QStringLiteral("Left"));
    EXPECT_EQ(snapshot.at(0, 3), QStringLiteral("Beschreibung von Left"));
    EXPECT_EQ(snapshot.at(1, 1), QStringLiteral("Public Function Mid() As String"));
    // One past the columns read would be the next row's name.
    EXPECT_THROW(snapshot.at(0, 4), std::out_of_range);
    EXPECT_THROW(snapshot.at(2, 0), std::out_of_range);
    EXPECT_THROW(snapshot.at(-1, 0), std::out_of_range);
}

// The rows of columns 0 and 1, as one text per row.
QStringList SnapshotRows(const Connection& connection, const QString& table, const QString& order,
                         TableKind kind, int* error) {
    // The error goes back to the caller instead of being asserted, because some cases expect a
    // failure. The snapshot is new for each call, so rows after a failed read could only come from
    // that read.
    TableSnapshot snapshot;
    *error = snapshot.Read(connection, table, order, {0, 1}, kind).code;
    QStringList rows;
    for (int r = 0; r < snapshot.rowCount(); ++r)
        rows << snapshot.at(r, 0) + QLatin1Char('|') + snapshot.at(r, 1);
    return rows;
}

TEST(TableSnapshot, AnOrdinaryTableReadsAsAnyOtherWhateverItsColumnsAndOrder) {
    CatalogFixture catalog;
    // Each table breaks an easy assumption about row ids and names: in _Eigen the name rowid means
    // an ordinary text column, _Ohne has no row id at all, and _Klein spells its name column in
    // lower case.
    catalog.Exec(QStringLiteral(
        "CREATE TABLE \"_Eigen\" (rowid TEXT, \"Function\" TEXT);"
        "INSERT INTO \"_Eigen\" VALUES ('x', 'b'), ('y', 'a'), ('z', 'C');"
        "CREATE TABLE \"_Ohne\" (k TEXT PRIMARY KEY, \"Function\" TEXT) WITHOUT ROWID;"
        "INSERT INTO \"_Ohne\" VALUES ('1', 'b'), ('2', 'a');"
        "CREATE TABLE \"_Klein\" (id INTEGER PRIMARY KEY, function TEXT);"
        "INSERT INTO \"_Klein\" (function) VALUES ('b'), ('a'), ('C')"));
    std::unique_ptr<Connection> connection;
    ASSERT_EQ(OpenConnection(connection, CatalogChoice::File(catalog.dbPath())), 0);
    struct Case {
        const char* table;
        const char* order;
        QStringList rows; // empty: the read fails
    };
    const QString function = kFunctionColumn;
    // The order ignores case, hence a, b, C where bytes would put C first. An order of "2" means
    // the second column counted from 1, here "Function". An empty order gives the rows as
    // inserted, and "Function" also finds the column function.
    const std::vector<Case> cases = {
        {"_Eigen", "Function", {"y|a", "x|b", "z|C"}},
        {"_Eigen", "2", {"y|a", "x|b", "z|C"}},
        {"_Eigen", "", {"x|b", "y|a", "z|C"}},
        {"_Ohne", "Function", {"2|a", "1|b"}},
        {"_Klein", "Function", {"2|a", "1|b", "3|C"}},
        {"_Klein", "function", {"2|a", "1|b", "3|C"}},
        {"_Klein", "Fehlt", {}},
        {"_Fehlt", "Function", {}},
    };
    for (const Case& c : cases) {
        // The kind a caller passes must not alter the result: Unknown has to give the same rows
        // and the same failures as Table.
        for (const TableKind kind : {TableKind::Table, TableKind::Unknown}) {
            int error = -1;
            const QStringList rows = SnapshotRows(*connection, QLatin1String(c.table),
                                                  QLatin1String(c.order), kind, &error);
            EXPECT_EQ(rows, c.rows) << c.table << " " << c.order << " " << int(kind);
            // An empty list stands for a failed read, so this table of cases cannot describe a
            // table that is merely empty.
            EXPECT_EQ(error == 0, !c.rows.isEmpty()) << c.table << " " << c.order << " " << error;
        }
    }

    // Another program renames the order column after this connection has read the table.
    catalog.Exec(QStringLiteral("ALTER TABLE \"_Klein\" RENAME COLUMN function TO name"));
    // The old name must fail although it worked a moment ago on this connection, and the new one
    // must give the same rows in the same order.
    for (const TableKind kind : {TableKind::Table, TableKind::Unknown}) {
        int error = 0;
        EXPECT_EQ(SnapshotRows(*connection, QStringLiteral("_Klein"), QStringLiteral("function"),
                               kind, &error),
                  QStringList())
            << int(kind);
        EXPECT_NE(error, 0) << int(kind);
        EXPECT_EQ(SnapshotRows(*connection, QStringLiteral("_Klein"), QStringLiteral("name"), kind,
                               &error),
                  (QStringList{"2|a", "1|b", "3|C"}))
            << int(kind);
    }
}

// The snapshot sorts by name itself; the order is SQLite's ORDER BY name COLLATE DEUTSCH,
// rowid, also for nulls, numbers, twins in another case and bytes that are not UTF-8.
TEST(TableSnapshot, SortsByNameAsSqliteWould) {
    CatalogFixture catalog;
    // The ids are assigned in insertion order, so n equals the id and names the row. The two 'b'
    // of _S, 1 and 10, are equal under any collation and only the rowid decides. In _Z the name
    // column has no type, so 10 and 9 stay numbers: 9 (row 3) comes before 10 (row 2), numbers
    // before texts, and the blob of row 5 last.
    catalog.Exec(QStringLiteral(
        "CREATE TABLE \"_S\" (id INTEGER PRIMARY KEY, \"Function\" TEXT, n TEXT);"
        "INSERT INTO \"_S\" (\"Function\", n) VALUES ('b', 1), ('Ä', 2), (NULL, 3), ('', 4),"
        "('a', 5), ('B', 6), ('ä', 7), ('ß', 8), ('ss', 9), ('b', 10), (NULL, 11), ('', 12);"
        "CREATE TABLE \"_Z\" (id INTEGER PRIMARY KEY, \"Function\", n TEXT);"
        "INSERT INTO \"_Z\" (\"Function\", n) VALUES ('b', 1), (10, 2), (9, 3), ('a', 4),"
        "(X'61FF62', 5), (CAST(X'C3A4FE' AS TEXT), 6), ('a', 7)"));
    std::unique_ptr<Connection> connection;
    ASSERT_EQ(OpenConnection(connection, CatalogChoice::File(catalog.dbPath())), 0);
    for (const char* table : {"_S", "_Z"}) {
        TableSnapshot snapshot;
        // Column 2, n, is asked for first, so at(r, 0) below yields the row's label and not its
        // name.
        ASSERT_EQ(snapshot.Read(*connection, QString::fromLatin1(table), kFunctionColumn,
                                {2, kNameColumn}, TableKind::Table),
                  0);
        QStringList read;
        for (int r = 0; r < snapshot.rowCount(); ++r)
            read << snapshot.at(r, 0).toString();
        QStringList sorted;
        // The reference order is fetched through the connection's own handle because SQLite
        // registers collations per connection; DEUTSCH would be unknown on a plain new one.
        Statement st(connection->handle(),
                     QStringLiteral("SELECT n FROM \"") + QLatin1String(table) +
                         QStringLiteral("\" ORDER BY \"Function\" COLLATE DEUTSCH, rowid"));
        while (st.Step() == SQLITE_ROW)
            sorted << st.ColumnText(0);
        EXPECT_EQ(read, sorted) << table;
        // Two empty lists would also be equal, so the counts prove that both tables were really
        // read: 12 rows in _S and 7 in _Z.
        EXPECT_EQ(read.size(), QString::fromLatin1(table) == QLatin1String("_S") ? 12 : 7);
    }
}

// Before a pass over many tables the file's connection learns their columns from their CREATE
// texts, one statement per shape of table instead of one per table; each table still reads the
// column at its own place, whatever its text says and whatever was changed in it.
TEST(TableSnapshot, ReadAheadLearnsTheColumnsOncePerShape) {
    CatalogFixture catalog;
    QStringList tables;
    QStringList expected;
    // The text after the table name is identical for all ten tables, which is what makes them one
    // shape at first.
    const QString usual =
        QStringLiteral(" (\"ID\" INTEGER PRIMARY KEY, \"Function\" TEXT, \"x\" TEXT)");
    for (int t = 0; t < 10; ++t) {
        const QString table = QStringLiteral("_A") + QString::number(t);
        catalog.Exec(QStringLiteral("CREATE TABLE \"") + table + QLatin1Char('"') + usual +
                     QStringLiteral("; INSERT INTO \"") + table +
                     QStringLiteral("\" VALUES (1, 'name', 'x')"));
        tables << table;
        expected << QStringLiteral("name");
    }
    // Shapes of their own, each with the name at place 1: another order of the columns, tables
    // changed since they were made (their CREATE texts change with them; _A9's "Function" is
    // now its third column), names holding a parenthesis.
    catalog.Exec(QStringLiteral(
        "CREATE TABLE \"_B\" (\"ID\" INTEGER PRIMARY KEY, \"x\" TEXT, \"Function\" TEXT);"
        "INSERT INTO \"_B\" VALUES (1, 'name', 'x');"
        "ALTER TABLE \"_A8\" ADD COLUMN \"z\" TEXT;"
        "ALTER TABLE \"_A9\" RENAME COLUMN \"Function\" TO \"Name\";"
        "ALTER TABLE \"_A9\" RENAME COLUMN \"x\" TO \"Function\";"
        "CREATE TABLE \"_C(1\" (\"Function\" TEXT, \"x\" TEXT);"
        "INSERT INTO \"_C(1\" VALUES ('x', 'name');"
        "CREATE TABLE \"_C(2\" (\"x\" TEXT, \"Function\" TEXT);"
        "INSERT INTO \"_C(2\" VALUES ('x', 'name')"));
    // In each of these tables the row has 'name' at place 1 and 'x' in the column called
    // "Function", so looking the column up by its name instead of its place would show.
    tables << QStringLiteral("_B") << QStringLiteral("_C(1") << QStringLiteral("_C(2");
    expected << QStringLiteral("name") << QStringLiteral("name") << QStringLiteral("name");

    std::unique_ptr<Connection> connection;
    ASSERT_EQ(OpenConnection(connection, CatalogChoice::File(catalog.dbPath())), 0);
    // With 13 tables the limit at the end is 13 + 2 + 1 + 5 = 21. One look at the columns and one
    // read for each table would already make 26.
    int selects = 0;
    // SQLite calls the authorizer while it prepares a statement, with SQLITE_SELECT for each
    // SELECT including subqueries, so this counts prepared selects and not rows or steps. The
    // lambda captures nothing because the C interface takes a plain function pointer; the counter
    // travels as the context. SQLITE_OK lets every action through.
    const auto count = [](void* context, int action, const char*, const char*, const char*,
                          const char*) {
        if (action == SQLITE_SELECT)
            ++*static_cast<int*>(context);
        return SQLITE_OK;
    };
    // Set only after the opening, so the statements of OpenConnection are not counted.
    sqlite3_set_authorizer(connection->handle(), count, &selects);
    // Has to run before the reads, and with the order and columns they use, for them to profit
    // from what it learned.
    ReadAhead(*connection, tables, kFunctionColumn, {kNameColumn});
    QStringList read;
    for (const QString& table : tables) {
        TableSnapshot snapshot;
        ASSERT_EQ(
            snapshot.Read(*connection, table, kFunctionColumn, {kNameColumn}, TableKind::Table), 0)
            << table.toStdString();
        // The "?" keeps both lists in step when a table has no row or several, and avoids the
        // exception at() throws for a missing row.
        read << (snapshot.rowCount() == 1 ? snapshot.at(0, 0).toString() : QStringLiteral("?"));
    }
    // The authorizer holds the address of selects, which is destroyed before the connection
    // declared above it, so it is removed while the counter still exists.
    sqlite3_set_authorizer(connection->handle(), nullptr, nullptr);
    EXPECT_EQ(read, expected);
    // One read per table, the pass over the CREATE texts (a statement with a subquery), one
    // look at the shape of the eight, and one for each of the five tables of a shape of their
    // own.
    EXPECT_LE(selects, int(tables.size()) + 2 + 1 + 5);
}

// The caption drops the table's leading underscore, and splitting puts it back. Only the first dot
// separates, so "Dot.Cat.Name" gives _Dot and "Cat.Name", and an entry name may hold dots. Without
// a dot the whole text is the table and the name is empty; with nothing before the dot the table
// is a bare "_".
TEST(EntryCaption, IsBuiltAndTakenApartAtTheFirstDot) {
    EXPECT_EQ(EntryCaption(QStringLiteral("_Strings"), QStringLiteral("Left")),
              QStringLiteral("Strings.Left"));
    struct Case {
        const char* caption;
        const char* table;
        const char* name;
    };
    for (const Case& c :
         {Case{"Strings.Left", "_Strings", "Left"}, Case{"Dot.Cat.Name", "_Dot", "Cat.Name"},
          Case{"Funktion", "_Funktion", ""}, Case{".x", "_", "x"}}) {
        const CaptionParts parts = SplitCaption(QString::fromLatin1(c.caption));
        EXPECT_EQ(parts.table, QString::fromLatin1(c.table)) << c.caption;
        EXPECT_EQ(parts.name, QString::fromLatin1(c.name)) << c.caption;
    }
}

} // namespace
} // namespace qh
