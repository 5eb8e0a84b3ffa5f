#include "CatalogDb.h"
#include "Connection.h"
#include "Recordset.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qh {
namespace {

TEST(OpenConnection, OpensAnSqliteCatalog) {
    CatalogFixture catalog;
    catalog.AddStandardCatalog();
    std::unique_ptr<Connection> connection;
    EXPECT_EQ(OpenConnection(connection, catalog.dbPath(), QString(), QString()), 0);
    ASSERT_TRUE(connection);
    EXPECT_TRUE(connection->IsOpen());
}

TEST(OpenConnection, RefusesWhatIsNoCatalogAndCreatesNothing) {
    CatalogFixture good;
    good.AddStandardCatalog();
    const QByteArray valid = good.FileBytes();
    ASSERT_GT(valid.size(), 4096);

    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
    };
    const std::vector<Case> cases = {
        {"missing", [](const QString&) {}},
        {"empty", [](const QString& p) { WriteFile(p, QByteArray()); }},
        {"random bytes", [](const QString& p) { WriteFile(p, QByteArray(8192, '\x5a')); }},
        {"header only", [&](const QString& p) { WriteFile(p, valid.left(100)); }},
        {"truncated", [&](const QString& p) { WriteFile(p, valid.left(valid.size() / 2)); }},
        {"directory", [](const QString& p) { QDir().mkpath(p); }},
    };
    for (const Case& c : cases) {
        CatalogFixture folder;
        c.make(folder.dbPath());
        const QStringList before =
            QDir(folder.dir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        std::unique_ptr<Connection> connection = std::make_unique<Connection>();
        EXPECT_NE(OpenConnection(connection, folder.dbPath(), QString(), QString()), 0) << c.what;
        EXPECT_FALSE(connection->IsOpen()) << c.what;
        EXPECT_EQ(QDir(folder.dir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), before)
            << c.what;
    }
}

TEST(GetCategoryTables, ListsOrdinaryTablesButLogByName) {
    CatalogFixture catalog;
    catalog.AddCategory(QStringLiteral("_Strings"), {Entry::Full(QStringLiteral("Left"))});
    catalog.AddCategory(QStringLiteral("_Datum"), {});
    catalog.AddLog({});
    catalog.Exec(QStringLiteral("CREATE VIEW \"_Sicht\" AS SELECT * FROM \"_Strings\";"
                                "CREATE INDEX idx ON \"_Strings\"(\"Function\")"));
    std::unique_ptr<Connection> connection;
    ASSERT_EQ(OpenConnection(connection, catalog.dbPath(), QString(), QString()), 0);
    // AUTOINCREMENT made sqlite_sequence, a system table: left out like the view.
    EXPECT_EQ(GetCategoryTables(connection.get()),
              (QStringList{QStringLiteral("_Datum"), QStringLiteral("_Strings")}));
}

TEST(GetCategoryTables, KeepsLogInOtherLetterCase) {
    // SQLite names ignore letter case, so "_log_" can only stand in a catalog without "_Log_".
    CatalogFixture catalog;
    catalog.AddCategory(QStringLiteral("_log_"), {});
    std::unique_ptr<Connection> connection;
    ASSERT_EQ(OpenConnection(connection, catalog.dbPath(), QString(), QString()), 0);
    EXPECT_EQ(GetCategoryTables(connection.get()), QStringList{QStringLiteral("_log_")});
}

TEST(GetCategoryTables, EmptyForOnlyLogAndForNoConnection) {
    CatalogFixture catalog;
    catalog.AddLog({});
    std::unique_ptr<Connection> connection;
    ASSERT_EQ(OpenConnection(connection, catalog.dbPath(), QString(), QString()), 0);
    EXPECT_TRUE(GetCategoryTables(connection.get()).isEmpty());
    EXPECT_TRUE(GetCategoryTables(nullptr).isEmpty());
    const Connection closed;
    EXPECT_TRUE(GetCategoryTables(&closed).isEmpty());
}

TEST(CloseObject, ReleasesOnlyWhatClosed) {
    CatalogFixture catalog;
    catalog.AddStandardCatalog();
    std::unique_ptr<Connection> connection = std::make_unique<Connection>();
    EXPECT_NE(CloseObject(connection), 0);
    EXPECT_TRUE(connection) << "a connection that was never open stays";
    ASSERT_EQ(OpenConnection(connection, catalog.dbPath(), QString(), QString()), 0);
    EXPECT_EQ(CloseObject(connection), 0);
    EXPECT_FALSE(connection);

    std::unique_ptr<Recordset> recordset = std::make_unique<Recordset>();
    EXPECT_NE(CloseObject(recordset), 0);
    EXPECT_TRUE(recordset);
}

} // namespace
} // namespace qh
