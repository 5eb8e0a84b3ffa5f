// What only a server catalog has: the choice of the catalog, connection strings without their
// passwords, rights, locks, a server that goes away, and the word to the other running copies.
#include "TestSupport.h"
#include "catalogdb/CatalogChoice.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/Connection.h"
#include "catalogdb/Recordset.h"
#include "catalogdb/server/PgSession.h"
#include "catalogdb/server/ServerStore.h"

#include <QDir>
#include <QObject>
#include <QTest>
#include <QThread>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace qh {
namespace {

struct ChoiceCase {
    const char* what;
    const char* conf;   // nullptr: no Katalog.conf
    const char* option; // nullptr: no --katalog
    const char* server; // the connection string chosen; "" for Data.mdb
    const char* error;  // a piece of the German reason, or nullptr
};

void PrintTo(const ChoiceCase& c, std::ostream* out) {
    *out << c.what;
}

class CatalogChoiceTest : public testing::TestWithParam<ChoiceCase> {};

TEST_P(CatalogChoiceTest, NamesTheCatalogOrSaysWhyNot) {
    const ChoiceCase& c = GetParam();
    QTemporaryDir folder;
    if (c.conf)
        WriteFile(folder.filePath(QStringLiteral("Katalog.conf")), QByteArray(c.conf));
    const CatalogChoice choice =
        ChooseCatalog(folder.path(), c.option ? QString::fromUtf8(c.option) : QString());
    EXPECT_EQ(choice.server, QString::fromUtf8(c.server)) << c.what;
    if (c.error) {
        EXPECT_TRUE(choice.error.contains(QString::fromUtf8(c.error)))
            << choice.error.toStdString();
        EXPECT_FALSE(choice.error.contains(QStringLiteral("geheim"))) << "the password is shown";
    } else {
        EXPECT_TRUE(choice.error.isEmpty()) << choice.error.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CatalogChoiceTest,
    testing::Values(
        ChoiceCase{"no file, no option", nullptr, nullptr, "", nullptr},
        ChoiceCase{"one line", "postgresql=host=db dbname=quandor\n", nullptr,
                   "host=db dbname=quandor", nullptr},
        ChoiceCase{"an URI, blanks and comments", "# Team\n\n  postgresql = postgresql://db/q  \n",
                   nullptr, "postgresql://db/q", nullptr},
        ChoiceCase{"a service name", "postgresql=service=katalog", nullptr, "service=katalog",
                   nullptr},
        ChoiceCase{"CR LF line ends", "postgresql=dbname=q\r\n", nullptr, "dbname=q", nullptr},
        ChoiceCase{"only comments", "# postgresql=dbname=q\n", nullptr, "", nullptr},
        ChoiceCase{"the option wins", "postgresql=dbname=a", "dbname=b", "dbname=b", nullptr},
        ChoiceCase{"an empty option", nullptr, "", "", "leer"},
        ChoiceCase{"another key", "sqlite=/tmp/x", nullptr, "", "Zeile 1"},
        ChoiceCase{"no equals sign", "\npostgresql\n", nullptr, "", "Zeile 2"},
        ChoiceCase{"two catalogs", "postgresql=dbname=a\npostgresql=dbname=b", nullptr, "",
                   "mehr als einen"},
        ChoiceCase{"empty value", "postgresql=", nullptr, "", "leer"},
        ChoiceCase{"unreadable", "postgresql=host='db", nullptr, "", "unlesbar"},
        ChoiceCase{"a password", "postgresql=dbname=q password=geheim", nullptr, "", "Passwort"},
        ChoiceCase{"a password in an URI", "postgresql=postgresql://anna:geheim@db/q", nullptr, "",
                   "Passwort"},
        ChoiceCase{"a password on the command line", nullptr, "dbname=q password=geheim", "",
                   "Passwort"}));

TEST(CatalogOption, IsTakenOutOfTheArguments) {
    QStringList arguments{QStringLiteral("--katalog=dbname=a"), QStringLiteral("work"),
                          QStringLiteral("--katalog=service=b")};
    QString value;
    EXPECT_TRUE(TakeCatalogOption(arguments, value));
    EXPECT_EQ(value, QStringLiteral("service=b"));
    EXPECT_EQ(arguments, QStringList{QStringLiteral("work")});
    QStringList none{QStringLiteral("Strings.Left")};
    EXPECT_FALSE(TakeCatalogOption(none, value));
    EXPECT_EQ(none, QStringList{QStringLiteral("Strings.Left")});
}

TEST(ConnInfoForDisplay, ShowsEverythingButThePasswords) {
    const QString shown = ConnInfoForDisplay(QStringLiteral(
        "postgresql://anna:geheim@db.example:6543/quandor?sslpassword=auch&application_name=x y"));
    EXPECT_FALSE(shown.contains(QStringLiteral("geheim")));
    EXPECT_FALSE(shown.contains(QStringLiteral("auch")));
    EXPECT_TRUE(shown.contains(QStringLiteral("host=db.example"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("port=6543")));
    EXPECT_TRUE(shown.contains(QStringLiteral("user=anna")));
    EXPECT_TRUE(shown.contains(QStringLiteral("dbname=quandor")));
    EXPECT_TRUE(shown.contains(QStringLiteral("application_name='x y'")));
    EXPECT_TRUE(
        shown.startsWith(QStringLiteral("host=db.example port=6543 dbname=quandor user=anna")))
        << shown.toStdString();
}

class ServerCatalogTest : public testing::Test {
protected:
    void SetUp() override {
        catalog.AddStandardCatalog();
        ASSERT_EQ(catalog.Open(connection), 0);
    }
    // Changes the description of one entry through the program's own recordset.
    StoreError Save(Connection* on, const QString& name, const QString& text) {
        auto rows = std::make_unique<Recordset>();
        if (StoreError error = OpenTable(on, rows, QStringLiteral("_Strings"), QString());
            error.failed())
            return error;
        while (!rows->AtEnd() && rows->CellText(1) != name)
            rows->MoveNext();
        EXPECT_FALSE(rows->AtEnd());
        EXPECT_EQ(rows->SetCell(2, text), 0);
        return rows->Update();
    }

    CatalogFixture catalog{Engine::Postgres};
    std::unique_ptr<Connection> connection;
};

TEST_F(ServerCatalogTest, AReaderBrowsesButASaveIsRefusedWithTheReason) {
    const QString reader = catalog.AddReader();
    std::unique_ptr<Connection> asReader;
    ASSERT_EQ(OpenConnection(asReader, CatalogChoice::Server(catalog.conninfo(reader))), 0);
    EXPECT_EQ(GetCategoryTables(asReader.get()).value().size(), 3);
    const StoreError refused =
        Save(asReader.get(), QStringLiteral("Left"), QStringLiteral("vom Leser"));
    EXPECT_EQ(refused.code, kServerDenied);
    EXPECT_TRUE(IsStoreFailure(refused));
    // Said as "Bearbeiten" says it, with what gives write access.
    EXPECT_TRUE(refused.words().contains(QStringLiteral("„") + reader +
                                         QStringLiteral("“ am Datenbankserver")))
        << refused.words().toStdString();
    EXPECT_TRUE(refused.words().contains(QStringLiteral("darf ihn nur lesen")));
    EXPECT_TRUE(refused.words().contains(QStringLiteral("GRANT ")));
    // The server's own words, kept with the failure they belong to.
    EXPECT_TRUE(refused.words().contains(QStringLiteral("Der Server meldet: permission denied")))
        << refused.words().toStdString();
    EXPECT_EQ(catalog.Rows(QStringLiteral("_Strings")).at(1).at(2),
              QStringLiteral("Beschreibung von Left"));
    // After the refusal the same connection goes on reading.
    EXPECT_EQ(GetCategoryTables(asReader.get()).value().size(), 3);
}

TEST_F(ServerCatalogTest, ARowHeldByAnotherSessionMakesTheSaveGiveUp) {
    test::OtherSession other(catalog.conninfo());
    other.Exec("BEGIN");
    other.Exec("SELECT * FROM \"_Strings\" WHERE \"Function\" = 'Left' FOR UPDATE");
    const StoreError error =
        Save(connection.get(), QStringLiteral("Left"), QStringLiteral("wartet"));
    EXPECT_EQ(error.code, kServerBusy);
    EXPECT_TRUE(error.words().contains(QStringLiteral("anderen Programm benutzt")));
    other.Exec("ROLLBACK");
    EXPECT_EQ(Save(connection.get(), QStringLiteral("Left"), QStringLiteral("jetzt")), 0);
    EXPECT_EQ(catalog.Rows(QStringLiteral("_Strings")).at(1).at(2), QStringLiteral("jetzt"));
}

TEST_F(ServerCatalogTest, TwoMaintainersSavingOneEntry) {
    std::unique_ptr<Connection> second;
    ASSERT_EQ(catalog.Open(second), 0);
    auto first = std::make_unique<Recordset>();
    ASSERT_EQ(OpenTable(connection.get(), first, QStringLiteral("_Strings"), QString()), 0);
    ASSERT_EQ(first->MoveNext(), 0);
    ASSERT_EQ(first->CellText(1), QStringLiteral("Left"));
    // The second one saves while the first still edits: the first save is refused.
    EXPECT_EQ(Save(second.get(), QStringLiteral("Left"), QStringLiteral("von B")), 0);
    ASSERT_EQ(first->SetCell(2, QStringLiteral("von A")), 0);
    EXPECT_EQ(first->Update(), kRowChanged);
    EXPECT_EQ(catalog.Rows(QStringLiteral("_Strings")).at(1).at(2), QStringLiteral("von B"));
}

// Lets `listener` hear every notification of what was committed so far: the server sends a
// session the notifications it has before the answer to the session's next statement, the
// answer's notifications are passed on once the caller is done, and the events run here.
void HearEverythingCommitted(Connection* listener) {
    auto rows = std::make_unique<Recordset>();
    ASSERT_EQ(OpenTable(listener, rows, QStringLiteral("_Strings"), QString()), 0);
    QCoreApplication::processEvents();
}

TEST_F(ServerCatalogTest, OtherCopiesHearOfASaveAndTheSaverDoesNot) {
    QObject context;
    std::vector<ServerEvent> heard;
    connection->Watch(&context, [&](ServerEvent event) { heard.push_back(event); });
    std::unique_ptr<Connection> other;
    ASSERT_EQ(catalog.Open(other), 0);

    ASSERT_EQ(Save(connection.get(), QStringLiteral("Left"), QStringLiteral("selbst")), 0);
    ASSERT_EQ(Save(other.get(), QStringLiteral("Mid"), QStringLiteral("von B")), 0);
    HearEverythingCommitted(connection.get());
    EXPECT_EQ(heard, std::vector<ServerEvent>{ServerEvent::ChangedElsewhere})
        << "the own save is not news";

    // A refused save tells nobody.
    heard.clear();
    catalog.Exec(QStringLiteral("UPDATE \"_Strings\" SET \"Beschreibung\" = 'x'"));
    auto stale = std::make_unique<Recordset>();
    ASSERT_EQ(OpenTable(other.get(), stale, QStringLiteral("_Strings"), QString()), 0);
    catalog.Exec(QStringLiteral("UPDATE \"_Strings\" SET \"Beschreibung\" = 'y'"));
    ASSERT_EQ(stale->SetCell(2, QStringLiteral("z")), 0);
    ASSERT_EQ(stale->Update(), kRowChanged);
    ASSERT_EQ(Save(other.get(), QStringLiteral("Trim"), QStringLiteral("danach")), 0);
    HearEverythingCommitted(connection.get());
    EXPECT_EQ(heard.size(), 1u);
}

// A server of the test's own, which it may stop and start.
class PrivateServerTest : public testing::Test {
protected:
    void SetUp() override {
        QString error;
        database = server.StartWithDatabase(&error);
        ASSERT_FALSE(database.isEmpty()) << error.toStdString();
        ASSERT_TRUE(server.Exec(database,
                                QStringLiteral("CREATE TABLE \"_Strings\" (\"ID\" bigint "
                                               "GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                                               "\"Function\" text, \"Text\" text);"
                                               "INSERT INTO \"_Strings\" (\"Function\", \"Text\") "
                                               "VALUES ('Left', 'alt')")));
    }

    LocalPgServer server;
    QString database;
};

TEST_F(PrivateServerTest, AStoppedServerIsNamedWithoutItsPassword) {
    ASSERT_TRUE(server.Stop());
    std::unique_ptr<Connection> connection;
    const StoreError opened =
        OpenConnection(connection, CatalogChoice::Server(server.ConnInfo(database)));
    const QString reason = opened.sentence;
    EXPECT_EQ(opened.code, kServerUnreachable);
    EXPECT_FALSE(connection && connection->IsOpen());
    EXPECT_TRUE(reason.startsWith(QStringLiteral("Der Datenbankserver ("))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QStringLiteral("host=") + server.socketDir()));
    EXPECT_TRUE(reason.contains(database));
    EXPECT_TRUE(reason.contains(QStringLiteral("nicht erreichbar")));
}

TEST_F(PrivateServerTest, AfterARestartTheNextActionConnectsAgain) {
    std::unique_ptr<Connection> connection;
    ASSERT_EQ(OpenConnection(connection, CatalogChoice::Server(server.ConnInfo(database))), 0);
    QObject context;
    std::vector<ServerEvent> heard;
    connection->Watch(&context, [&](ServerEvent event) { heard.push_back(event); });
    ASSERT_TRUE(server.Stop(true));

    // Seen while idle, from the socket.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.empty(); }, 30000));
    EXPECT_EQ(heard.back(), ServerEvent::ConnectionLost);
    auto rows = std::make_unique<Recordset>();
    const StoreError lost =
        OpenTable(connection.get(), rows, QStringLiteral("_Strings"), QString());
    EXPECT_EQ(lost.code, kServerLost);
    EXPECT_TRUE(IsStoreFailure(lost));
    EXPECT_TRUE(lost.words().contains(QStringLiteral("abgebrochen")));

    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    EXPECT_EQ(OpenTable(connection.get(), rows, QStringLiteral("_Strings"), QString()), kServerLost)
        << "no new connection within the same action";
    connection->server()->BeginAction(ActionKind::Use);
    heard.clear();
    ASSERT_EQ(OpenTable(connection.get(), rows, QStringLiteral("_Strings"), QString()), 0);
    EXPECT_EQ(rows->CellText(2), QStringLiteral("alt"));
    // Told once the read on the new connection is done.
    EXPECT_TRUE(heard.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(heard, std::vector<ServerEvent>{ServerEvent::Reconnected});

    // The connection made again listens again.
    heard.clear();
    ASSERT_TRUE(server.Exec(database, QStringLiteral("NOTIFY quandor_hilfe_katalog")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.empty(); }, 30000));
    EXPECT_EQ(heard, std::vector<ServerEvent>{ServerEvent::ChangedElsewhere});
}

TEST_F(PrivateServerTest, AServerKilledDuringASaveKeepsTheOldRow) {
    std::unique_ptr<Connection> connection;
    ASSERT_EQ(OpenConnection(connection, CatalogChoice::Server(server.ConnInfo(database))), 0);
    // The write is done and the transaction still open when the server dies.
    ASSERT_TRUE(server.Exec(
        database, QStringLiteral("CREATE FUNCTION langsam() RETURNS trigger LANGUAGE "
                                 "plpgsql AS $$ BEGIN PERFORM pg_sleep(30); RETURN NEW; "
                                 "END $$; CREATE TRIGGER langsam AFTER UPDATE ON "
                                 "\"_Strings\" FOR EACH ROW EXECUTE FUNCTION langsam()")));
    auto rows = std::make_unique<Recordset>();
    ASSERT_EQ(OpenTable(connection.get(), rows, QStringLiteral("_Strings"), QString()), 0);
    ASSERT_EQ(rows->SetCell(2, QStringLiteral("neu")), 0);
    std::thread killer = server.StopWhenASessionSleeps(database);
    const StoreError saved = rows->Update();
    killer.join();
    // The save's statements went in one go, its COMMIT with them: with the server gone, whether
    // it landed cannot be told.
    EXPECT_EQ(saved.code, kServerUnsure);
    EXPECT_TRUE(MayHaveLanded(saved));
    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    PGconn* check = PQconnectdb(server.ConnInfo(database).toUtf8().constData());
    PGresult* result = PQexec(check, "SELECT \"Text\" FROM \"_Strings\"");
    ASSERT_EQ(PQntuples(result), 1);
    EXPECT_STREQ(PQgetvalue(result, 0, 0), "alt");
    PQclear(result);
    PQfinish(check);
}

// A host that takes the connection and then says nothing: the start gives up after the time
// to connect instead of hanging.
TEST(UnreachableServer, OpeningGivesUpInsteadOfHanging) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const QString conninfo = QStringLiteral("host=127.0.0.1 port=") +
                             QString::number(ntohs(address.sin_port)) +
                             QStringLiteral(" dbname=quandor user=anna");
    std::unique_ptr<Connection> connection;
    const StoreError opened = OpenConnection(connection, CatalogChoice::Server(conninfo));
    const QString reason = opened.sentence;
    EXPECT_EQ(opened.code, kServerUnreachable);
    EXPECT_TRUE(reason.contains(QStringLiteral("127.0.0.1"))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(QStringLiteral("timeout"), Qt::CaseInsensitive) ||
                reason.contains(QStringLiteral("Zeitüberschreitung")))
        << reason.toStdString();
    ::close(fd);
}

} // namespace
} // namespace qh
