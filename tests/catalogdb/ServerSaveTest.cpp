// A save on the server goes in one round trip, made for the table as this copy last saw it: the
// server checks in the save's transaction that the table still has those columns, and a save
// made for columns that changed is made again for the table as it is, or refused, never written
// into the wrong column. And the reads a load plans go with its listing, none of them used once
// the table changed or another action of the user began.
#include "TestSupport.h"
#include "catalogdb/CatalogAction.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/Connection.h"
#include "catalogdb/Recordset.h"
#include "catalogdb/TableSnapshot.h"
#include "catalogdb/server/PgSession.h"
#include "catalogdb/server/ServerStore.h"

#include <gtest/gtest.h>

namespace qh {
namespace {

const QString kStrings = QStringLiteral("_Strings");

class ServerSave : public testing::Test {
protected:
    void SetUp() override {
        catalog.AddStandardCatalog();
        ASSERT_EQ(catalog.Open(connection), 0);
        // A load: the listing describes every table.
        ASSERT_TRUE(GetCategoryTables(connection.get()).has_value());
    }
    QString Column(const QString& column, const QString& name = QStringLiteral("Left")) const {
        return SharedPgServer().Query(catalog.database(),
                                      QStringLiteral("SELECT \"") + column +
                                          QStringLiteral("\" FROM \"_Strings\" "
                                                         "WHERE \"Function\" = '") +
                                          name + QLatin1Char('\''));
    }
    // The rows that may be Left, read as the window reads an entry.
    std::unique_ptr<Recordset> OpenLeft() {
        auto rows = std::make_unique<Recordset>();
        EXPECT_EQ(OpenNamedRows(connection.get(), rows, kStrings, QStringLiteral("Left")), 0);
        return rows;
    }

    CatalogFixture catalog{Engine::Postgres};
    std::unique_ptr<Connection> connection;
};

struct ChangedColumns {
    const char* what;
    const char* alter;   // what another program does between the read and the save
    int column;          // the position the save writes
    int code;            // what the save gives
    const char* written; // the column that holds the text afterwards, or nullptr: none does
};

TEST_F(ServerSave, IsMadeAgainForColumnsThatChangedOrRefusedNeverWrittenElsewhere) {
    const ChangedColumns cases[] = {
        {"a column added at the end", "ADD COLUMN \"Zusatz\" text", 2, 0, "Beschreibung"},
        {"the written column renamed", "RENAME COLUMN \"Beschreibung\" TO \"Text\"", 2, 0, "Text"},
        // Position 6 was "Hinweise" and is "Beispiel" now, whose text is not what was read.
        {"a column before the written one dropped", "DROP COLUMN \"Argumente\"", 6, kRowChanged,
         nullptr},
    };
    for (const ChangedColumns& c : cases) {
        SCOPED_TRACE(c.what);
        catalog.Exec(QStringLiteral("DROP TABLE \"_Strings\""));
        catalog.AddCategory(kStrings, {Entry::Full(QStringLiteral("Left"))});
        ASSERT_TRUE(GetCategoryTables(connection.get()).has_value());
        std::unique_ptr<Recordset> rows = OpenLeft();
        ASSERT_FALSE(rows->AtEnd());
        catalog.Exec(QStringLiteral("ALTER TABLE \"_Strings\" ") + QString::fromUtf8(c.alter));
        const QString hints = Column(QStringLiteral("Hinweise"));
        const QString example = Column(QStringLiteral("Beispiel"));
        ASSERT_EQ(rows->SetCell(c.column, QStringLiteral("gespeichert")), 0);
        EXPECT_EQ(rows->Update().code, c.code);
        if (c.written) {
            EXPECT_EQ(Column(QString::fromUtf8(c.written)), QStringLiteral("gespeichert"));
        } else {
            EXPECT_EQ(Column(QStringLiteral("Hinweise")), hints) << "no text in the old column";
            EXPECT_EQ(Column(QStringLiteral("Beispiel")), example) << "nor in the new one";
        }
    }
}

TEST_F(ServerSave, AnEditAndANewEntryEachTakeOneRoundTrip) {
    std::unique_ptr<Recordset> rows = OpenLeft();
    ASSERT_EQ(rows->SetCell(2, QStringLiteral("geändert")), 0);
    long long before = PgSession::RoundTrips();
    EXPECT_EQ(rows->Update(), 0);
    EXPECT_EQ(PgSession::RoundTrips() - before, 1);
    EXPECT_EQ(Column(QStringLiteral("Beschreibung")), QStringLiteral("geändert"));

    ASSERT_EQ(rows->AddNew(), 0);
    ASSERT_EQ(rows->SetCell(1, QStringLiteral("Neu")), 0);
    ASSERT_EQ(rows->SetCell(2, QStringLiteral("neu")), 0);
    before = PgSession::RoundTrips();
    EXPECT_EQ(rows->Update(), 0);
    EXPECT_EQ(PgSession::RoundTrips() - before, 1);
    EXPECT_EQ(Column(QStringLiteral("Beschreibung"), QStringLiteral("Neu")), QStringLiteral("neu"));
}

// The names of one table and the rows of one entry, read as the window reads them.
QStringList Names(const Connection& connection, const QString& table) {
    TableSnapshot names;
    EXPECT_EQ(names.Read(connection, table, QStringLiteral("Function"), {1}, TableKind::Table), 0);
    QStringList list;
    for (int r = 0; r < names.rowCount(); ++r)
        list << names.at(r, 0).toString();
    return list;
}

TEST_F(ServerSave, PlannedReadsGoWithTheListingAndOnlyWhatStillHolds) {
    // Another program changes the catalog: a new table, a table with a column more, a row more.
    catalog.AddCategory(QStringLiteral("_Neu"), {Entry::Full(QStringLiteral("Erste"))});
    catalog.Exec(QStringLiteral("ALTER TABLE \"_Datum\" ADD COLUMN \"Zusatz\" text"));
    catalog.AddEntries(kStrings, {Entry::Full(QStringLiteral("Right"))});

    // A load as the window makes it, with the entry it shows after a save.
    const long long before = PgSession::RoundTrips();
    PlanPass(*connection, QStringLiteral("Function"), {1});
    PlanEntryRead(*connection, kStrings, QStringLiteral("Left"));
    const StoreResult<QStringList> tables = GetCategoryTables(connection.get());
    ASSERT_TRUE(tables.has_value());
    EXPECT_EQ(PgSession::RoundTrips() - before, 1) << "the listing and every known table";
    ReadAhead(*connection, *tables, QStringLiteral("Function"), {1});
    std::map<QString, QStringList> read;
    for (const QString& table : *tables)
        read[table] = Names(*connection, table);
    std::unique_ptr<Recordset> left = OpenLeft();
    EXPECT_EQ(PgSession::RoundTrips() - before, 2) << "and one for the new table";
    EXPECT_EQ(left->CellText(2), QStringLiteral("Beschreibung von Left"));

    // The same as table by table, over a connection of its own.
    std::unique_ptr<Connection> fresh;
    ASSERT_EQ(catalog.Open(fresh), 0);
    for (const QString& table : *tables)
        EXPECT_EQ(read[table], Names(*fresh, table)) << table.toStdString();
    EXPECT_EQ(read[QStringLiteral("_Neu")], QStringList{QStringLiteral("Erste")});
    EXPECT_EQ(read[kStrings].size(), 4);

    // Rows of an entry read ahead are not taken by a later action of the user.
    PlanEntryRead(*connection, kStrings, QStringLiteral("Left"));
    ASSERT_TRUE(GetCategoryTables(connection.get()).has_value());
    catalog.Exec(QStringLiteral("UPDATE \"_Strings\" SET \"Beschreibung\" = 'von B' WHERE "
                                "\"Function\" = 'Left'"));
    const CatalogAction later(connection);
    EXPECT_EQ(OpenLeft()->CellText(2), QStringLiteral("von B"));
}

} // namespace
} // namespace qh
