// The store on a server that stops answering, on a connection cut with the COMMIT on its way,
// on logins the server refuses, and reading many tables in one round trip. A relay between
// the store and the test server plays the network.
#include "TestSupport.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/Connection.h"
#include "catalogdb/Recordset.h"
#include "catalogdb/TableSnapshot.h"
#include "catalogdb/server/PgSession.h"
#include "catalogdb/server/ServerStore.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <cctype>
#include <gtest/gtest.h>

namespace qh {
namespace {

// Puts the store through a server that falls silent, a connection lost around a COMMIT and refused
// logins, and counts the round trips of reading ahead. The relay tests send the store's traffic
// through a TcpRelay that can hold or cut it, while the expected rows are read straight from the
// shared server, past the relay. After a failure the session stays broken until BeginAction or
// Reconnect, so a retry in these tests calls one of them first. The login tests start a server of
// their own, because they replace its pg_hba.conf.
const QString kStrings = QStringLiteral("_Strings");
// A column position in the recordset; position 1 holds the entry's name. The cells of a
// TableSnapshot are counted differently, by their place in the list of columns asked for.
constexpr int kDescription = 2;

// The standard catalog on the shared server, reached through a relay.
class RelayedCatalog : public testing::Test {
protected:
    // The catalog is filled directly, before the relay comes into play, so the store's connection
    // is the first one the relay accepts.
    void SetUp() override {
        catalog.AddStandardCatalog();
        ASSERT_GT(relay.port(), 0);
        ASSERT_EQ(OpenConnection(connection, CatalogChoice::Server(
                                                 ThroughRelay(catalog.conninfo(), relay.port()))),
                  0);
    }
    // Valid only after SetUp has opened the connection, which is one to a server.
    ServerStore& server() { return *connection->server(); }
    // Goes around the relay, so it tells what the server really holds even while the relay is
    // holding or has cut the store's connection.
    QString Description(const QString& name) const {
        return SharedPgServer().Query(catalog.database(),
                                      QStringLiteral("SELECT \"Beschreibung\" FROM \"_Strings\" "
                                                     "WHERE \"Function\" = '%1'")
                                          .arg(name));
    }
    // The recordset on the row of `name`.
    int OpenAt(std::unique_ptr<Recordset>& rows, const QString& name) {
        rows = std::make_unique<Recordset>();
        const int rc = OpenTable(connection.get(), rows, kStrings, QString()).code;
        // Stops at the end if no row has the name, and still returns 0; the tests ask only for
        // names of the standard catalog.
        while (rc == 0 && !rows->AtEnd() && rows->CellText(1) != name)
            rows->MoveNext();
        return rc;
    }

    CatalogFixture catalog{Engine::Postgres};
    // Declared between the catalog and the connection, so that on destruction the connection goes
    // first, then the relay, then the catalog.
    TcpRelay relay{RelayTarget(SharedPgServer())};
    std::unique_ptr<Connection> connection;
};

// With RelayHolds the bytes get stuck on the way. With BackendStopped they arrive, and the system
// still acknowledges them, but the process that should answer stands still.
enum class Silence { RelayHolds, BackendStopped };

class SilentServer : public RelayedCatalog, public testing::WithParamInterface<Silence> {};

TEST_P(SilentServer, AReadEndsInTimeAndTheNextActionConnectsAgain) {
    auto rows = std::make_unique<Recordset>();
    // A read that works, so that the failure below comes from the silence and not from the
    // connection.
    ASSERT_EQ(OpenTable(connection.get(), rows, kStrings, QString()), 0);
    std::unique_ptr<StoppedProcess> stopped;
    if (GetParam() == Silence::RelayHolds)
        relay.Hold();
    else
        stopped = std::make_unique<StoppedProcess>(server().session().backendPid());
    {
        // Lives only to the end of the block, so the read after reconnecting is not held to the
        // short limit.
        const ShortReplyWait wait;
        const StoreError error = OpenTable(connection.get(), rows, kStrings, QString());
        // The first read waits and reports kServerSilent, which marks the session broken. The
        // second finds it so and gives kServerLost straight away; otherwise an action of many
        // reads would wait out the limit for each of them.
        EXPECT_EQ(error.code, kServerSilent);
        EXPECT_TRUE(IsStoreFailure(error));
        EXPECT_TRUE(error.words().contains(QStringLiteral("nicht mehr geantwortet")))
            << error.words().toStdString();
        EXPECT_TRUE(server().session().IsBroken());
        // The rest of the same action does not wait again.
        EXPECT_EQ(OpenTable(connection.get(), rows, kStrings, QString()), kServerLost);
    }
    // The relay and the process must be working again before the next action, whose connection
    // would otherwise meet the same silence.
    relay.Release();
    if (stopped)
        stopped->Resume();
    // The start of a new action is what lets the store connect again; without it the next read
    // would give kServerLost too.
    server().BeginAction(ActionKind::Use);
    ASSERT_EQ(OpenTable(connection.get(), rows, kStrings, QString()), 0);
    // Without a sort column the first row is Trim. Sorted by "Function" it would be Left, as the
    // save test further down has it.
    EXPECT_EQ(rows->CellText(kDescription), QStringLiteral("Beschreibung von Trim"));
}

INSTANTIATE_TEST_SUITE_P(Ways, SilentServer,
                         testing::Values(Silence::RelayHolds, Silence::BackendStopped),
                         [](const testing::TestParamInfo<Silence>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names.
                             return info.param == Silence::RelayHolds ? "RelayHolds"
                                                                      : "BackendStopped";
                         });

// A server that is only slow: when the program stops waiting, it asks the server to stop too, so
// the statement does not run on (holding its locks) until the server's own time limit.
TEST(SlowServer, AStatementTheProgramGaveUpOnIsCancelledOnTheServer) {
    CatalogFixture catalog(Engine::Postgres);
    // A bare session without store or relay, so nothing reconnects it behind the test's back.
    PgSession session;
    QString reason;
    ASSERT_EQ(session.Connect(catalog.conninfo(), &reason, 600000), 0) << reason.toStdString();
    // Gives a row as long as some session in this catalog's database is inside pg_sleep. The
    // server is shared with other tests, hence the condition on the database.
    const QString sleeping = QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE wait_event = "
                                            "'PgSleep' AND datname = current_database()");
    {
        const ShortReplyWait wait;
        EXPECT_EQ(session.Exec(QStringLiteral("SELECT pg_sleep(300)")), kServerSilent);
    }
    EXPECT_TRUE(session.IsBroken());
    // Cancelling takes effect a moment later, so this asks repeatedly over another session. The 60
    // seconds are well below the 300 the statement would sleep, so its disappearance means it was
    // cancelled and did not just finish.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return SharedPgServer().Query(catalog.database(), sleeping).isEmpty(); }, 60000))
        << "the server still runs the statement";
    // A broken session refuses even a harmless statement and does not connect by itself; only
    // Reconnect makes it usable.
    EXPECT_EQ(session.Exec(QStringLiteral("SELECT 1")), kServerLost) << "until connected again";
    ASSERT_EQ(session.Reconnect(&reason), 0) << reason.toStdString();
    EXPECT_EQ(session.Exec(QStringLiteral("SELECT 1")), 0);
}

// The server sends the word COMMIT to the client only once the transaction is committed, so a cut
// at that point loses the answer but not the save. Update has to look at the row over a new
// connection and may then report success.
TEST_F(RelayedCatalog, AnEditWhoseCommitAnswerIsCutIsFoundSavedOverANewConnection) {
    std::unique_ptr<Recordset> rows;
    ASSERT_EQ(OpenAt(rows, QStringLiteral("Left")), 0);
    ASSERT_EQ(rows->SetCell(kDescription, QStringLiteral("neu")), 0);
    // The server committed; the answer that says so does not come.
    relay.CutAt(TcpRelay::Direction::ToClient, "COMMIT", false);
    EXPECT_EQ(rows->Update(), 0);
    // Without this the test would also pass if the cut had never happened.
    EXPECT_TRUE(relay.Fired());
    EXPECT_EQ(Description(QStringLiteral("Left")), QStringLiteral("neu"));
    // One connection is the fixture's own, so a second one shows that the check took place.
    EXPECT_GE(relay.Accepted(), 2) << "checked over a connection of its own";
}

TEST_F(RelayedCatalog, ANewEntryWhoseCommitAnswerIsCutIsFoundSavedAndNotAddedTwice) {
    auto rows = std::make_unique<Recordset>();
    ASSERT_EQ(OpenTable(connection.get(), rows, kStrings, QString()), 0);
    ASSERT_EQ(rows->AddNew(), 0);
    ASSERT_EQ(rows->SetCell(1, QStringLiteral("Neu")), 0);
    ASSERT_EQ(rows->SetCell(kDescription, QStringLiteral("neu")), 0);
    relay.CutAt(TcpRelay::Direction::ToClient, "COMMIT", false);
    EXPECT_EQ(rows->Update(), 0);
    EXPECT_TRUE(relay.Fired());
    // Simply repeating the insert after the lost answer would leave two rows with this name.
    EXPECT_EQ(catalog.Column(kStrings, 1).count(QStringLiteral("Neu")), 1);
}

TEST_F(RelayedCatalog, ACommitWithoutAnswerIsUnsureAndTheRetryKnowsItsOwnSave) {
    std::unique_ptr<Recordset> rows;
    ASSERT_EQ(OpenAt(rows, QStringLiteral("Mid")), 0);
    ASSERT_EQ(rows->SetCell(kDescription, QStringLiteral("neu")), 0);
    // The COMMIT reaches the server; its answer, and every new connection, is held.
    relay.HoldAt(TcpRelay::Direction::ToServer, "COMMIT");
    {
        const ShortReplyWait wait;
        const StoreError error = rows->Update();
        EXPECT_EQ(error.code, kServerUnsure);
        EXPECT_TRUE(MayHaveLanded(error));
        EXPECT_TRUE(error.words().contains(QStringLiteral("ließ sich nicht prüfen")));
    }
    ASSERT_TRUE(relay.Fired());
    relay.Release();
    // Read past the relay. It makes sure the retry below meets a row that already has the new
    // text.
    ASSERT_EQ(Description(QStringLiteral("Mid")), QStringLiteral("neu")) << "it did land";
    // The same recordset, which still holds the row as it was before: the save is there, and
    // nobody else made it.
    server().BeginAction(ActionKind::Use);
    // The row no longer matches what the recordset read, which otherwise means that someone else
    // changed it. Here the difference is exactly the text being saved, so the answer is success
    // and not a changed row.
    EXPECT_EQ(rows->Update(), 0);
    EXPECT_EQ(Description(QStringLiteral("Mid")), QStringLiteral("neu"));
}

TEST_F(RelayedCatalog, AConnectionCutBeforeTheCommitSaysNotSavedAndTheRetrySaves) {
    std::unique_ptr<Recordset> rows;
    ASSERT_EQ(OpenAt(rows, QStringLiteral("Trim")), 0);
    ASSERT_EQ(rows->SetCell(kDescription, QStringLiteral("neu")), 0);
    // The opposite direction from the two tests with a lost answer: the server never sees the
    // COMMIT and rolls the transaction back when the connection ends.
    relay.CutAt(TcpRelay::Direction::ToServer, "COMMIT", false);
    const StoreError error = rows->Update();
    EXPECT_EQ(error.code, kServerLost) << "the check finds the old row: not saved, and it says so";
    EXPECT_FALSE(MayHaveLanded(error));
    EXPECT_EQ(Description(QStringLiteral("Trim")), QStringLiteral("Beschreibung von Trim"));
    server().BeginAction(ActionKind::Use);
    // The cell is not set again: the recordset keeps the edit through a failed Update, so the
    // user's text is not lost.
    EXPECT_EQ(rows->Update(), 0);
    EXPECT_EQ(Description(QStringLiteral("Trim")), QStringLiteral("neu"));
}

// Thirty categories with entries in an order that only the German comparison gives, equal
// names and nulls: read table by table and read ahead, the rows are the same.
TEST(ServerReadAhead, GivesTheRowsOfEachTableAsItsOwnReadDoesInOneRoundTrip) {
    CatalogFixture catalog(Engine::Postgres);
    QStringList tables;
    for (int t = 0; t < 30; ++t) {
        // Padded to two digits, "_K00" to "_K29", so that the order by name is the order they are
        // made in and the listing can be compared with this list directly.
        const QString table = QStringLiteral("_K%1").arg(t, 2, 10, QLatin1Char('0'));
        catalog.AddCategory(table, {Entry::Full(QStringLiteral("Zeta")),
                                    Entry::Full(QStringLiteral("Äpfel")), Entry{},
                                    Entry::Full(QStringLiteral("apfel")),
                                    Entry::Full(QStringLiteral("Zeta")),
                                    Entry::Full(QStringLiteral("Ober%1").arg(t))});
        tables << table;
    }
    // Three columns, the name among them, so each row adds three cells to the lists compared
    // below.
    const std::vector<int> columns{1, 2, 8};
    // Opens a connection of its own for each run, so the second run cannot profit from the first.
    // Counting starts after connecting and includes the listing.
    const auto readAll = [&](bool ahead, long long& trips) {
        std::unique_ptr<Connection> connection;
        EXPECT_EQ(catalog.Open(connection), 0);
        std::vector<QStringList> read;
        const long long before = PgSession::RoundTrips();
        EXPECT_EQ(GetCategoryTables(connection.get()).value(), tables);
        if (ahead)
            ReadAhead(*connection, tables, QStringLiteral("Function"), columns);
        // One snapshot serves all the tables, so this also shows that a Read leaves no rows of the
        // table before.
        TableSnapshot rows;
        for (const QString& table : tables) {
            EXPECT_EQ(rows.Read(*connection, table, QStringLiteral("Function"), columns,
                                TableKind::Table),
                      0);
            QStringList cells;
            for (int r = 0; r < rows.rowCount(); ++r) {
                for (int k = 0; k < int(columns.size()); ++k)
                    cells << rows.at(r, k).toString();
            }
            read.push_back(cells);
        }
        trips = PgSession::RoundTrips() - before;
        return read;
    };
    long long oneByOne = 0;
    long long ahead = 0;
    const std::vector<QStringList> expected = readAll(false, oneByOne);
    EXPECT_EQ(readAll(true, ahead), expected);
    // Any table would do. Its six entries with three columns make 18 cells; the check keeps two
    // equally empty results from passing as the same, and makes the next line's look at the first
    // row meaningful.
    ASSERT_EQ(expected.at(7).size(), 6 * 3);
    EXPECT_EQ(expected.at(7).mid(0, 3), (QStringList{QString(), QString(), QString()}))
        << "the row without a name first";
    // One by one, each of the 30 tables costs at least one round trip. Read ahead, the number must
    // not grow with the tables.
    EXPECT_GE(oneByOne, 30);
    EXPECT_LE(ahead, 3) << "the listing and one pipeline";
}

TEST(ServerReadAhead, RowsReadAheadAreNotTakenAfterASave) {
    CatalogFixture catalog(Engine::Postgres);
    catalog.AddStandardCatalog();
    std::unique_ptr<Connection> connection;
    ASSERT_EQ(catalog.Open(connection), 0);
    const QStringList tables = GetCategoryTables(connection.get()).value();
    // Fetches the old text of Left, which the last line must not see again.
    ReadAhead(*connection, tables, QStringLiteral("Function"), {1, 2});
    // A save by this copy between the read ahead and the reads.
    std::unique_ptr<Recordset> rows = std::make_unique<Recordset>();
    // Sorted by name, so that Left is the first row here and also in the snapshot read with the
    // same order.
    ASSERT_EQ(OpenTable(connection.get(), rows, kStrings, QStringLiteral("Function")), 0);
    ASSERT_EQ(rows->CellText(1), QStringLiteral("Left"));
    ASSERT_EQ(rows->SetCell(kDescription, QStringLiteral("gerade gespeichert")), 0);
    ASSERT_EQ(rows->Update(), 0);
    TableSnapshot snapshot;
    ASSERT_EQ(
        snapshot.Read(*connection, kStrings, QStringLiteral("Function"), {1, 2}, TableKind::Table),
        0);
    // Row 0 is Left, and index 1 is the second of the columns {1, 2}, the description. Rows kept
    // from the read ahead would still give "Beschreibung von Left".
    EXPECT_EQ(snapshot.at(0, 1), QStringLiteral("gerade gespeichert"));
}

// A server of the test's own whose pg_hba.conf asks for passwords over TCP, rejects one role
// and knows another only by peer authentication.
class RefusedLogin : public testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(server.Create(&error)) << error.toStdString();
        // Replaces the whole file. PostgreSQL takes the first line that fits, so the reject line
        // must stand before the general one for TCP. The postgres role keeps its access over the
        // local socket without a password.
        QFile hba(server.dir() + QStringLiteral("/data/pg_hba.conf"));
        ASSERT_TRUE(hba.open(QIODevice::WriteOnly | QIODevice::Truncate));
        hba.write("local all postgres trust\n"
                  "local all peerrolle peer\n"
                  "host all abgewiesen 127.0.0.1/32 reject\n"
                  "host all all 127.0.0.1/32 scram-sha-256\n");
        // Closed here so that the lines are on disk before the server starts and reads them.
        hba.close();
        ASSERT_TRUE(server.Start(&error, true)) << error.toStdString();
        database = server.CreateDatabase(&error);
        ASSERT_FALSE(database.isEmpty()) << error.toStdString();
        // All three roles exist and may log in, so a refusal comes from the password or from
        // pg_hba.conf and not from an unknown role.
        ASSERT_TRUE(server.Exec(database,
                                QStringLiteral("CREATE ROLE anna LOGIN PASSWORD 'Geheim-anna'; "
                                               "CREATE ROLE abgewiesen LOGIN; "
                                               "CREATE ROLE peerrolle LOGIN"),
                                &error))
            << error.toStdString();
        passfile = folder.filePath(QStringLiteral("pgpass"));
        // Set even when no file is written: the path then leads nowhere, and a password file of
        // the user running the tests cannot help a case along.
        qputenv("PGPASSFILE", QFile::encodeName(passfile));
    }
    void WritePassfile(const QString& password, QFileDevice::Permissions permissions) {
        // A line in libpq's format of host, port, database, user and password, with any database
        // accepted. The password goes in unescaped, so it must contain no colon or backslash.
        WriteFile(passfile, (QStringLiteral("127.0.0.1:%1:*:anna:").arg(server.port()) + password +
                             QLatin1Char('\n'))
                                .toUtf8());
        // Set after writing, whatever the umask made of the file. libpq ignores a password file
        // that group or others may access.
        QFile::setPermissions(passfile, permissions);
    }
    // Tries the login only; the connection is closed again on return. With tcp false it goes over
    // the local socket, which the peer case needs.
    int Open(const QString& user, bool tcp, QString& reason) {
        std::unique_ptr<Connection> connection;
        const StoreError opened =
            OpenConnection(connection, CatalogChoice::Server(server.ConnInfo(database, user, tcp)));
        reason = opened.sentence;
        return opened.code;
    }

    LocalPgServer server;
    QString database;
    QTemporaryDir folder;
    QString passfile;
};

// Mode 0600. With read access for group and others added it is 0644, the number one case expects
// to find in the message.
constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

struct LoginCase {
    const char* what;
    const char* password; // written to the password file; nullptr: no file
    bool othersMayRead;
    const char* user;
    bool tcp;
    std::vector<const char*> pieces; // in the German reason
};

// GoogleTest finds this by its name and prints the case's words in a failure instead of the bytes
// of the struct.
void PrintTo(const LoginCase& c, std::ostream* out) {
    *out << c.what;
}

class RefusedLoginCase : public RefusedLogin, public testing::WithParamInterface<LoginCase> {};

TEST_P(RefusedLoginCase, IsToldFromAnUnreachableServerWithoutThePassword) {
    const LoginCase& c = GetParam();
    if (c.password)
        WritePassfile(QString::fromUtf8(c.password),
                      c.othersMayRead ? kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther
                                      : kOwnerOnly);
    QString reason;
    EXPECT_EQ(Open(QString::fromUtf8(c.user), c.tcp, reason), kServerLoginRefused);
    EXPECT_TRUE(reason.startsWith(QStringLiteral("Der Datenbankserver ("))) << reason.toStdString();
    // The message must name the role that was tried, which may not be the one the user had in
    // mind.
    EXPECT_TRUE(reason.contains(QStringLiteral(") hat die Anmeldung als „") +
                                QString::fromUtf8(c.user) + QStringLiteral("“ abgelehnt: ")))
        << reason.toStdString();
    EXPECT_FALSE(reason.contains(QStringLiteral("nicht erreichbar")));
    for (const char* piece : c.pieces)
        EXPECT_TRUE(reason.contains(QString::fromUtf8(piece)))
            << piece << " missing in: " << reason.toStdString();
    // Together these cover the beginnings of both passwords the cases write, the right one and the
    // wrong one.
    EXPECT_FALSE(reason.contains(QStringLiteral("Geheim"))) << "a password is shown";
    EXPECT_FALSE(reason.contains(QStringLiteral("Falsch"))) << "a password is shown";
}

// The third case has the right password in a file that others may read. libpq leaves it unused, so
// the server's complaint is the same as without a password, and the message has to give the file's
// mode as the reason.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedLoginCase,
    testing::Values(
        LoginCase{"no password",
                  nullptr,
                  false,
                  "anna",
                  true,
                  {"Er verlangt ein Passwort, und es ist keines hinterlegt.",
                   "Das Passwort gehört in die Datei", "chmod 600"}},
        LoginCase{"wrong password",
                  "Falsch",
                  false,
                  "anna",
                  true,
                  {"password authentication failed", "Das Passwort wurde nicht angenommen."}},
        LoginCase{"password file others may read",
                  "Geheim-anna",
                  true,
                  "anna",
                  true,
                  {"Er verlangt ein Passwort", "bleibt unbenutzt", "(Rechte 0644)", "„chmod 600 "}},
        LoginCase{"rejected by pg_hba.conf",
                  nullptr,
                  false,
                  "abgewiesen",
                  true,
                  {"pg_hba.conf rejects connection", "pg_hba.conf und pg_ident.conf"}},
        LoginCase{"peer authentication fails",
                  nullptr,
                  false,
                  "peerrolle",
                  false,
                  {"Peer authentication failed", "pg_hba.conf und pg_ident.conf"}}),
    [](const testing::TestParamInfo<LoginCase>& info) {
        std::string name;
        // Turns "rejected by pg_hba.conf" into "rejected_by_pg_hba_conf". The results must differ
        // from case to case, as GoogleTest wants unique names. The cast is needed because isalnum
        // is undefined for negative char values.
        for (const char* c = info.param.what; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// The counterpart to the refused cases: with the same server and role a login does work, so those
// fail for the reason each one names.
TEST_F(RefusedLogin, TheRightPasswordInAPrivateFileLogsIn) {
    WritePassfile(QStringLiteral("Geheim-anna"), kOwnerOnly);
    QString reason;
    EXPECT_EQ(Open(QStringLiteral("anna"), true, reason), 0) << reason.toStdString();
}

TEST_F(RefusedLogin, AServerThatIsNotThereIsUnreachable) {
    // Stopped only after SetUp succeeded, so the port and database are real ones and nothing but
    // the listening server is gone.
    ASSERT_TRUE(server.Stop());
    QString reason;
    EXPECT_EQ(Open(QStringLiteral("anna"), true, reason), kServerUnreachable);
    EXPECT_TRUE(reason.contains(QStringLiteral("nicht erreichbar"))) << reason.toStdString();
    EXPECT_FALSE(reason.contains(QStringLiteral("abgelehnt")));
}

} // namespace
} // namespace qh
