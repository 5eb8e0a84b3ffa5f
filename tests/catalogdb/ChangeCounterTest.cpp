// The change mark of a server catalog: with the change counter it moves with every change of the
// catalog's tables and schema, whichever program makes it, and with nothing else on the server;
// without it, or with the counter where it cannot be trusted, the server's snapshot stands in.
#include "catalogdb/server/ChangeCounter.h"
#include "TestSupport.h"
#include "catalogdb/CatalogColumns.h"
#include "catalogdb/server/PgSession.h"
#include "catalogdb/server/ServerStore.h"

#include <QTest>

#include <functional>
#include <gtest/gtest.h>

namespace qh {
namespace {

using test::CatalogFixture;
using test::Engine;

class ChangeCounterTest : public testing::Test {
protected:
    void SetUp() override {
        catalog.AddStandardCatalog();
        elsewhere.Exec(QStringLiteral("CREATE TABLE \"Andere\" (x integer)"));
    }
    void InstallCounter(bool watch = true) {
        catalog.Exec(QString::fromUtf8(ChangeCounter::SetupSql()));
        if (watch)
            catalog.Exec(QString::fromUtf8(ChangeCounter::WatchSql()));
    }
    // The web view's reader: a login that may only read, in read-only transactions.
    void OpenReader() {
        const StoreError refused =
            reader.Open(catalog.conninfo(catalog.AddReader()), Access::ReadOnly);
        ASSERT_FALSE(refused.failed()) << refused.words().toStdString();
    }
    QString Mark() {
        const StoreResult<QString> mark = reader.ReadChangeMark();
        EXPECT_TRUE(mark) << mark.error().words().toStdString();
        EXPECT_FALSE(mark->isEmpty());
        return *mark;
    }
    void WriteElsewhere() { elsewhere.Exec(QStringLiteral("INSERT INTO \"Andere\" VALUES (1)")); }

    CatalogFixture catalog{Engine::Postgres};
    CatalogFixture elsewhere{Engine::Postgres}; // another database on the same server
    ServerStore reader;
};

TEST_F(ChangeCounterTest, MovesWithEveryChangeOfTheCatalogAndWithNothingElse) {
    InstallCounter();
    OpenReader();
    struct Case {
        const char* what;
        std::function<void()> act;
        bool changes;
    };
    const auto exec = [this](const char* sql) {
        return [this, sql] { catalog.Exec(QString::fromUtf8(sql)); };
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}, false},
        {"a write into another database of the server", [this] { WriteElsewhere(); }, false},
        {"a write rolled back", exec("BEGIN; UPDATE \"_Strings\" SET \"Hinweise\" = 'x'; ROLLBACK"),
         false},
        {"a save of the program",
         [this] {
             catalog.SaveAsAnotherCopy(QStringLiteral("_Strings"), QStringLiteral("Mid"),
                                       QStringLiteral("Neu"));
         },
         true},
        {"an INSERT of another program",
         exec("INSERT INTO \"_Datum\" (\"Function\") VALUES ('Neu')"), true},
        {"an UPDATE", exec("UPDATE \"_Debug\" SET \"Beispiel\" = 'x'"), true},
        {"an UPDATE that finds no row",
         exec("UPDATE \"_Debug\" SET \"Beispiel\" = 'x' WHERE false"), true},
        {"a DELETE", exec("DELETE FROM \"_Datum\" WHERE \"Function\" = 'Neu'"), true},
        {"a change of the help texts", exec("UPDATE \"_Log_\" SET \"A\" = 'x'"), true},
        {"a new category", exec("CREATE TABLE \"_Neu\" (\"ID\" bigint, \"Function\" text)"), true},
        {"an entry of the new category", exec("INSERT INTO \"_Neu\" VALUES (1, 'Erste')"), true},
        {"a new column", exec("ALTER TABLE \"_Neu\" ADD COLUMN \"Beschreibung\" text"), true},
        {"a category renamed", exec("ALTER TABLE \"_Neu\" RENAME TO \"_Neuer\""), true},
        {"a TRUNCATE", exec("TRUNCATE \"_Neuer\""), true},
        {"a category dropped", exec("DROP TABLE \"_Neuer\""), true},
        {"a write into another database again", [this] { WriteElsewhere(); }, false},
    };
    QString before = Mark();
    EXPECT_TRUE(reader.changeMarkCounts());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        const QString after = Mark();
        EXPECT_EQ(after != before, c.changes) << before.toStdString() << " " << after.toStdString();
        EXPECT_TRUE(reader.changeMarkCounts());
        EXPECT_EQ(Mark(), after) << "read twice without a change in between";
        before = after;
    }
    // Every table has the index of its second column, the name's.
    EXPECT_EQ(test::SharedPgServer().Query(
                  catalog.database(),
                  QStringLiteral("SELECT count(*) FROM pg_class c WHERE c.relkind = 'r' AND "
                                 "c.relnamespace = 'public'::regnamespace AND NOT EXISTS (SELECT "
                                 "FROM pg_index i WHERE i.indrelid = c.oid AND i.indkey[0] = 2)")),
              QStringLiteral("0"));
}

// A reader that reads the mark while another program's write is open sees it only once it is
// committed, and then at once: the counter is as transactional as the rows.
TEST_F(ChangeCounterTest, AWriteCountsWhenItIsCommitted) {
    InstallCounter();
    OpenReader();
    const QString before = Mark();
    test::OtherSession other(catalog.conninfo());
    other.Exec("BEGIN");
    other.Exec("UPDATE \"_Strings\" SET \"Beschreibung\" = 'offen' WHERE \"Function\" = 'Mid'");
    EXPECT_EQ(Mark(), before);
    other.Exec("COMMIT");
    EXPECT_NE(Mark(), before);
    EXPECT_TRUE(reader.changeMarkCounts());
}

// Where the counter cannot be trusted the server's snapshot stands in: every write on the server
// then reads as a change (slower, never wrong), also the one that made the counter untrustworthy.
struct SpoiltCase {
    const char* name;
    bool counter;
    bool watch;
    const char* spoil; // SQL after the reader's first mark; null for none
};

void PrintTo(const SpoiltCase& c, std::ostream* out) {
    *out << c.name;
}

class SpoiltCounter : public ChangeCounterTest, public testing::WithParamInterface<SpoiltCase> {};

TEST_P(SpoiltCounter, EveryWriteOnTheServerCounts) {
    const SpoiltCase& c = GetParam();
    if (c.counter)
        InstallCounter(c.watch);
    OpenReader();
    QString before = Mark();
    if (c.spoil) {
        catalog.Exec(QString::fromUtf8(c.spoil));
        const QString after = Mark();
        EXPECT_NE(after, before) << "the spoiling change itself";
        before = after;
    }
    EXPECT_FALSE(reader.changeMarkCounts());
    WriteElsewhere();
    QString after = Mark();
    EXPECT_NE(after, before) << "a write elsewhere";
    catalog.Exec(QStringLiteral("UPDATE \"_Datum\" SET \"Beispiel\" = 'x'"));
    EXPECT_NE(Mark(), after) << "a write of the catalog";
    EXPECT_FALSE(reader.changeMarkCounts());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpoiltCounter,
    testing::Values(
        SpoiltCase{"NoCounter", false, false, nullptr},
        SpoiltCase{"NoWatchOverTheSchema", true, false, nullptr},
        SpoiltCase{"ATriggerSwitchedOff", true, true,
                   "ALTER TABLE \"_Datum\" DISABLE TRIGGER quandor_stand"},
        SpoiltCase{"TheWatchSwitchedOff", true, true, "ALTER EVENT TRIGGER quandor_stand DISABLE"},
        SpoiltCase{"TheCounterDropped", true, true, "DROP SCHEMA quandor_stand CASCADE"},
        SpoiltCase{"AForeignTable", true, true,
                   "CREATE FOREIGN DATA WRAPPER quandor_nichts; CREATE SERVER quandor_fern "
                   "FOREIGN DATA WRAPPER quandor_nichts; CREATE FOREIGN TABLE \"_Fern\" "
                   "(\"ID\" bigint, \"Function\" text) SERVER quandor_fern"}),
    [](const testing::TestParamInfo<SpoiltCase>& info) { return std::string(info.param.name); });

// The counter made by the catalog's owner (quandor-import on a server without
// scripts/pg-setup.sh) counts once the superuser adds the watch, and then is the superuser's.
TEST_F(ChangeCounterTest, TheSuperuserTakesOverACounterTheOwnerMade) {
    const QString owner = QStringLiteral("qh_eigner_") + catalog.database();
    catalog.DropRoleAtEnd(owner);
    catalog.Exec(QStringLiteral("CREATE ROLE ") + owner + QStringLiteral(" LOGIN"));
    for (const char* table : {"_Strings", "_Datum", "_Debug", "_Log_"})
        catalog.Exec(QStringLiteral("ALTER TABLE \"%1\" OWNER TO ").arg(QLatin1String(table)) +
                     owner);
    // As the importer's login has them: it makes the tables of the catalog's schema.
    catalog.Exec(QStringLiteral("GRANT CREATE ON DATABASE ") + catalog.database() +
                 QStringLiteral(" TO ") + owner +
                 QStringLiteral("; GRANT CREATE ON SCHEMA public TO ") + owner);
    test::OtherSession ownerSession(catalog.conninfo(owner));
    ownerSession.Exec(ChangeCounter::SetupSql());
    const QString query =
        QStringLiteral("SELECT n.nspowner::regrole::text || ' ' || count(g.*) FROM pg_namespace n "
                       "LEFT JOIN pg_trigger g ON g.tgname = 'quandor_stand' WHERE n.nspname = "
                       "'quandor_stand' GROUP BY n.nspowner");
    EXPECT_EQ(test::SharedPgServer().Query(catalog.database(), query),
              owner + QStringLiteral(" 4"));
    OpenReader();
    Mark();
    EXPECT_FALSE(reader.changeMarkCounts()) << "no watch over the schema yet";

    InstallCounter();
    EXPECT_EQ(test::SharedPgServer().Query(catalog.database(), query),
              test::LocalPgServer::Superuser() + QStringLiteral(" 4"));
    const QString before = Mark();
    EXPECT_TRUE(reader.changeMarkCounts());
    ownerSession.Exec("UPDATE \"_Strings\" SET \"Hinweise\" = 'vom Eigner'");
    EXPECT_NE(Mark(), before);
    // The owner may keep it up no longer, and a second run of its own changes nothing.
    ownerSession.Exec(ChangeCounter::SetupSql());
    EXPECT_EQ(test::SharedPgServer().Query(catalog.database(), query),
              test::LocalPgServer::Superuser() + QStringLiteral(" 4"));
}

// An entry page reads the one row by its name: by the name's index where the setup made one
// (the server reads no other row), and the same row where it did not; never the whole table.
TEST_F(ChangeCounterTest, OneEntryIsReadByItsNameAlone) {
    catalog.Exec(QStringLiteral(
        "CREATE TABLE \"_Gross\" (\"ID\" bigint PRIMARY KEY, \"Function\" text, "
        "\"Beschreibung\" text); INSERT INTO \"_Gross\" SELECT g, 'Funktion_' || g, "
        "'Beschreibung ' || g FROM generate_series(1, 5000) g; INSERT INTO \"_Gross\" VALUES "
        "(0, 'Funktion_77', 'die erste'); ANALYZE \"_Gross\""));
    for (const bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "with the name index" : "without it");
        if (indexed)
            InstallCounter();
        ServerStore store;
        const StoreError refused = store.Open(catalog.conninfo(), Access::ReadWrite);
        ASSERT_FALSE(refused.failed()) << refused.words().toStdString();
        const QString scans = QStringLiteral(
            "SELECT idx_scan || ' ' || seq_scan FROM pg_stat_user_tables WHERE relname = "
            "'_Gross'");
        const QString before = test::SharedPgServer().Query(catalog.database(), scans);
        struct Case {
            QString name;
            bool found;
            QString description;
        };
        for (const Case& c : std::vector<Case>{
                 {QStringLiteral("Funktion_4321"), true, QStringLiteral("Beschreibung 4321")},
                 {QStringLiteral("Funktion_77"), true, QStringLiteral("die erste")},
                 {QStringLiteral("funktion_4321"), false, QString()},
                 {QStringLiteral("Funktion_4321 "), false, QString()},
             }) {
            SCOPED_TRACE(c.name.toStdString());
            const long long rowsBefore = PgSession::RowsReceived();
            const StoreResult<FoundRow> row = store.FindRowByName(
                QStringLiteral("_Gross"), kNameColumn, c.name, {kDescriptionColumn});
            ASSERT_TRUE(row) << row.error().words().toStdString();
            EXPECT_EQ(row->has_value(), c.found);
            EXPECT_EQ(row->has_value() ? row->value().at(0) : QString(), c.description);
            // The table's columns and the row, nothing more.
            EXPECT_LT(PgSession::RowsReceived() - rowsBefore, 10);
        }
        if (indexed) {
            // The server's counts of the reads reach the statistics when its session ends.
            store.Close();
            QString after;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    after = test::SharedPgServer().Query(catalog.database(), scans);
                    return after.section(QLatin1Char(' '), 0, 0).toLongLong() >=
                           before.section(QLatin1Char(' '), 0, 0).toLongLong() + 4;
                },
                20000))
                << before.toStdString() << " " << after.toStdString();
            EXPECT_EQ(after.section(QLatin1Char(' '), 1), before.section(QLatin1Char(' '), 1))
                << "no scan of the whole table";
        }
    }
}

} // namespace
} // namespace qh
