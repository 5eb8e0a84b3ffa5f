// The window on a server catalog as a team meets it: set up with the README's three steps,
// readers and maintainers, the word from other copies, and a server that is stopped, killed
// during a reload or during a save.
#include "TestSupport.h"
#include "browser/CatalogLoader.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/Connection.h"
#include "catalogdb/Recordset.h"
#include "catalogdb/ServerCatalog.h"
#include "core/AppState.h"
#include "core/EventPump.h"
#include "shell/MainWindow.h"

#include <QAction>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <thread>

namespace qh {
namespace {

// Serves both as the category in the tree and as the table name in SQL, so the leading underscore
// has to stay.
const QString kStrings = QStringLiteral("_Strings");
// Compared with the whole text of the status line, so it has to match to the letter.
const QString kChangedElsewhere = QStringLiteral("Der Katalog wurde geändert – F5 lädt neu.");

// Day and month are padded to two digits: 1 February 2020 with kind E gives 01.02.2020/E, the same
// form as the Stand values that ServerFaults::SetUp writes.
QString TodaysStamp(QChar kind) {
    const QDate today = QDate::currentDate();
    return QString::asprintf("%02d.%02d.%04d/", today.day(), today.month(), today.year()) + kind;
}

// The file is a single postgresql= line. The user in the conninfo decides with which role the next
// window on this folder works, so writing it again changes the role without touching anything
// else.
void WriteKatalogConf(const QString& folder, const QString& conninfo) {
    WriteFile(folder + QStringLiteral("/Katalog.conf"),
              (QStringLiteral("postgresql=") + conninfo + QLatin1Char('\n')).toUtf8());
}

// Step one of the README on the tests' server, with names of this test's own; the database
// and the roles go at the end.
class TeamSetup {
public:
    // The process number keeps test processes that run side by side on the shared server apart:
    // process 4711 gets team_4711, team_4711_leser and team_4711_pflege. A constructor cannot use
    // ASSERT, so the result is kept in ok and output, and the test has to check ok before it goes
    // on.
    TeamSetup()
        : database(QStringLiteral("team_") + QString::number(QCoreApplication::applicationPid())),
          reader(database + QStringLiteral("_leser")),
          maintainer(database + QStringLiteral("_pflege")) {
        // A process that died before its destructor ran leaves its names behind, and process
        // numbers come round again.
        Drop();
        QProcess setup;
        // The script is given no server on its command line; the PG variables, which PostgreSQL's
        // client programs read, lead it to the tests' server. PGHOST holds a directory, which
        // means the Unix socket in it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PGHOST"), SharedPgServer().socketDir());
        environment.insert(QStringLiteral("PGPORT"), QString::number(SharedPgServer().port()));
        environment.insert(QStringLiteral("PGUSER"), LocalPgServer::Superuser());
        // The tests' own PostgreSQL programs go in front, so that they are found before others
        // installed on the machine.
        environment.insert(QStringLiteral("PATH"), LocalPgServer::BinDir() + QLatin1Char(':') +
                                                       environment.value(QStringLiteral("PATH")));
        setup.setProcessEnvironment(environment);
        // Error output lands in the same text, so a failed ASSERT on ok prints the reason as well.
        setup.setProcessChannelMode(QProcess::MergedChannels);
        setup.start(QStringLiteral(QH_PG_SETUP),
                    {QStringLiteral("--datenbank"), database, QStringLiteral("--leser"), reader,
                     QStringLiteral("--pflege"), maintainer});
        // Also false when the script could not be started at all, not just after 60 seconds.
        EXPECT_TRUE(setup.waitForFinished(60000));
        output = QString::fromUtf8(setup.readAll());
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        ok = setup.exitStatus() == QProcess::NormalExit && setup.exitCode() == 0;
    }
    ~TeamSetup() { Drop(); }
    QString ConnInfo(const QString& user) const {
        return SharedPgServer().ConnInfo(database, user);
    }

    // Has to stay declared before the two roles: members are initialised in the order of their
    // declaration, and both role names are built from this one.
    const QString database;
    const QString reader;
    const QString maintainer;
    QString output;
    bool ok = false;

private:
    // The database goes first because PostgreSQL refuses to drop a role that still owns something
    // or holds rights in a database. IF EXISTS lets the constructor call this before the roles
    // were ever made. The names hold only lower-case letters, digits and underscores and so need
    // no quotes.
    void Drop() {
        SharedPgServer().DropDatabase(database);
        SharedPgServer().Exec(QStringLiteral("postgres"),
                              QStringLiteral("DROP ROLE IF EXISTS ") + reader +
                                  QStringLiteral("; DROP ROLE IF EXISTS ") + maintainer);
    }
};

TEST(TeamCatalog, TheReadmesThreeStepsGiveReadersAndMaintainersOneCatalog) {
    // 1. The database with its two roles.
    TeamSetup team;
    ASSERT_TRUE(team.ok) << team.output.toStdString();
    // 2. The catalog brought over, by the maintainer.
    CatalogFixture source;
    source.AddStandardCatalog();
    const ToolRun import =
        RunTool(QStringLiteral(QH_IMPORT_TOOL), {source.dbPath(), team.ConnInfo(team.maintainer)});
    ASSERT_EQ(import.exitCode, 0) << import.err.toStdString();

    // 3. Katalog.conf in the program folder; a reader's copy browses and cannot save.
    CatalogFixture folder;
    // The standard catalog went into the source fixture, not into this folder, so the five
    // functions counted below can only have come from the server.
    WriteKatalogConf(folder.dir(), team.ConnInfo(team.reader));
    {
        // The inner block ends the reader's window and its dialogs before Katalog.conf is
        // rewritten for the maintainer.
        FakeDialogs dialogs;
        WindowDriver driver(folder, QStringLiteral("work"));
        ASSERT_TRUE(driver.Load());
        EXPECT_EQ(driver.ui().lblOver->text(), QStringLiteral("5 Funktionen/subs in 3 Kategorien"));
        driver.ClickNode(kStrings, QStringLiteral("Left"));
        EXPECT_EQ(driver.BoxTexts().at(0), QStringLiteral("Beschreibung von Left"));
        driver.ClickMenuItem(driver.ui().mnuHelp, driver.ui().mnuHistory);
        // The viewer is opened some time after the click, so the test keeps the event loop running
        // until the path is there; reading the first path earlier would go past the end of the
        // list.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.viewerPaths.isEmpty(); }, 30000));
        EXPECT_TRUE(ReadFile(dialogs.viewerPaths.at(0)).contains("Strings.Left"));

        driver.ClickNode(kStrings, QStringLiteral("Left"));
        driver.ClickMenuItem(driver.ui().mnuFile, driver.ui().mnuEdit);
        driver.TypeIntoFocus(QStringLiteral(" vom Leser"));
        // Taken before the click on OK, to show afterwards that the refused save left the typed
        // text in the boxes.
        const QStringList typed = driver.BoxTexts();
        driver.Click(driver.ui().butOK);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(dialogs.messages[0].text.startsWith(
            QStringLiteral("Der Eintrag wurde nicht gespeichert.")));
        EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("keine Berechtigung")))
            << dialogs.messages[0].text.toStdString();
        EXPECT_TRUE(driver.state().gBusy) << "edit mode stays";
        EXPECT_EQ(driver.BoxTexts(), typed);
    }
    const QString described =
        QStringLiteral("SELECT \"Beschreibung\" FROM \"_Strings\" WHERE \"Function\" = 'Left'");
    // Asked of the server directly, past the window: nothing of the reader's text reached the
    // table.
    EXPECT_EQ(SharedPgServer().Query(team.database, described),
              QStringLiteral("Beschreibung von Left"));

    // The maintainer's copy saves.
    WriteKatalogConf(folder.dir(), team.ConnInfo(team.maintainer));
    FakeDialogs dialogs;
    WindowDriver driver(folder, QStringLiteral("work"));
    ASSERT_TRUE(driver.Load());
    driver.ClickNode(kStrings, QStringLiteral("Left"));
    driver.ClickMenuItem(driver.ui().mnuFile, driver.ui().mnuEdit);
    driver.TypeIntoFocus(QStringLiteral(" gepflegt"));
    driver.Click(driver.ui().butOK);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(driver.state().gBusy);
    // The same query as after the reader's attempt. The typed text is appended to the old one, and
    // now it has arrived in the table.
    EXPECT_EQ(SharedPgServer().Query(team.database, described),
              QStringLiteral("Beschreibung von Left gepflegt"));
}

TEST(OtherCopies, ASaveElsewhereShowsInTheStatusLineUntilTheNextLoad) {
    CatalogFixture catalog(Engine::Postgres);
    catalog.AddStandardCatalog();
    FakeDialogs dialogs;
    WindowDriver driver(catalog, QStringLiteral("work"));
    ASSERT_TRUE(driver.Load());
    const QString counts = QStringLiteral("5 Funktionen/subs in 3 Kategorien");
    driver.ClickNode(kStrings, QStringLiteral("Left"));

    catalog.SaveAsAnotherCopy(kStrings, QStringLiteral("Left"), QStringLiteral("von B"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return driver.ui().lblOver->text() == kChangedElsewhere; }, 30000))
        << driver.ui().lblOver->text().toStdString();
    // Nothing reloads by itself: the entry on display stays as it was read.
    EXPECT_EQ(driver.BoxTexts().at(0), QStringLiteral("Beschreibung von Left"));

    // While editing too: the notice comes, the typed text stays.
    driver.ClickMenuItem(driver.ui().mnuFile, driver.ui().mnuEdit);
    driver.TypeIntoFocus(QStringLiteral(" von A"));
    const QStringList typed = driver.BoxTexts();
    // The label still shows the notice of the first save. Without clearing it the wait below would
    // be over at once and prove nothing about the second one.
    driver.ui().lblOver->clear();
    catalog.SaveAsAnotherCopy(kStrings, QStringLiteral("Mid"), QStringLiteral("auch von B"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return driver.ui().lblOver->text() == kChangedElsewhere; }, 30000));
    EXPECT_EQ(driver.BoxTexts(), typed);
    EXPECT_TRUE(driver.state().gBusy);
    dialogs.questionAnswers = {true}; // "Ja", the typed text goes
    driver.Click(driver.ui().butCancel);
    ASSERT_FALSE(driver.state().gBusy);

    driver.KeyIntoFocus(Qt::Key_F5);
    // The reload replaces the notice with the counts, and the entry then shows the other copy's
    // text and not the discarded one.
    EXPECT_EQ(driver.ui().lblOver->text(), counts);
    driver.ClickNode(kStrings, QStringLiteral("Left"));
    EXPECT_EQ(driver.BoxTexts().at(0), QStringLiteral("von B"));

    // The copy's own save is no news to it. The server hands a session the notifications it
    // has before the answer to the session's next statement, in the order of their commits: once
    // another copy's later save is heard, the own one can no longer come.
    int notices = 0;
    // Counting starts here, after the two notices above. The handler passes each event on to the
    // window, so the status line still changes as usual.
    driver.state().gConnection->WatchServer(&driver.window(), [&](ServerEvent event) {
        ++notices;
        driver.window().ShowServerNotice(event);
    });
    driver.ClickMenuItem(driver.ui().mnuFile, driver.ui().mnuEdit);
    driver.TypeIntoFocus(QStringLiteral("!"));
    driver.Click(driver.ui().butOK);
    ASSERT_FALSE(driver.state().gBusy);
    catalog.SaveAsAnotherCopy(kStrings, QStringLiteral("Mid"), QStringLiteral("später von B"));
    auto rows = std::make_unique<Recordset>();
    // The rows themselves do not matter: this is the next statement of the session, with whose
    // answer the waiting notifications arrive. A notice for the own save would have to be among
    // them and make the count 2.
    ASSERT_EQ(OpenTable(driver.state().gConnection.get(), rows, kStrings, QString()), 0);
    // Lets notices that are still queued in the event loop reach the handler before the count is
    // read.
    QCoreApplication::processEvents();
    EXPECT_EQ(notices, 1) << "only the other copy's save is news";
    EXPECT_EQ(driver.ui().lblOver->text(), kChangedElsewhere);
    EXPECT_TRUE(dialogs.messages.empty());
}

// A server of the test's own, which the test stops and kills, with a catalog of four
// categories of 50 entries.
class ServerFaults : public testing::Test {
protected:
    void SetUp() override {
        QString error;
        database = server.StartWithDatabase(&error);
        ASSERT_FALSE(database.isEmpty()) << error.toStdString();
        QString sql;
        for (const char* table : {"_A", "_B", "_C", "_Strings"}) {
            const QString name = QString::fromLatin1(table);
            // Both statements take the table name from %1. Each table gets F1 to F50 with Text 1
            // to Text 50, which makes the 200 entries the tests count. The fixed Stand of 2020
            // lets a later save be recognised by its new stamp.
            sql += QStringLiteral("CREATE TABLE \"%1\" (\"ID\" bigint GENERATED BY DEFAULT AS "
                                  "IDENTITY PRIMARY KEY, \"Function\" text, \"Beschreibung\" text, "
                                  "\"Deklaration\" text, \"Argumente\" text, \"Rueckgabe\" text, "
                                  "\"Hinweise\" text, \"Beispiel\" text, \"Stand\" text);"
                                  "INSERT INTO \"%1\" (\"Function\", \"Beschreibung\", "
                                  "\"Deklaration\", \"Argumente\", \"Rueckgabe\", \"Hinweise\", "
                                  "\"Beispiel\", \"Stand\") SELECT 'F' || i, 'Text ' || i, "
                                  "'Public Function F' || i || '()', 'a', 'r', 'h', 'b', "
                                  "'01.02.2020/A' FROM generate_series(1, 50) i;")
                       .arg(name);
        }
        // A fifth table that must not show up as a category: the window is expected to count four.
        sql += QStringLiteral("CREATE TABLE \"_Log_\" (a text, b text, c text, d text);"
                              "INSERT INTO \"_Log_\" VALUES ('1', '2', '3', '4')");
        ASSERT_TRUE(server.Exec(database, sql, &error)) << error.toStdString();
        WriteKatalogConf(folder.dir(), server.ConnInfo(database));
    }
    // Reads the row from the server and not from the window, in the order description,
    // declaration, stamp. The server has to be running.
    QStringList Row(const QString& name) {
        QStringList row;
        for (const char* column : {"Beschreibung", "Deklaration", "Stand"})
            row << server.Query(database, QStringLiteral("SELECT \"%1\" FROM \"_Strings\" WHERE "
                                                         "\"Function\" = '%2'")
                                              .arg(QString::fromLatin1(column), name));
        return row;
    }

    // Declared first and therefore destroyed last, after the folder and the dialogs.
    LocalPgServer server;
    QString database;
    CatalogFixture folder; // the program folder, with Katalog.conf only
    FakeDialogs dialogs;
};

TEST_F(ServerFaults, AServerStoppedBeforeTheStartIsNamedOnTheSecondLine) {
    ASSERT_TRUE(server.Stop());
    WindowDriver driver(folder);
    EXPECT_FALSE(driver.Load());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const QStringList lines = dialogs.messages[0].text.split(QLatin1Char('\n'));
    // The exact count guards the access to the second line and shows that no further text of the
    // driver is attached.
    ASSERT_EQ(lines.size(), 2) << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Die Datenbank konnte nicht geöffnet werden !"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Der Datenbankserver (")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("dbname=") + database));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("nicht erreichbar")));
    EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("Schwerer Fehler"));
    EXPECT_FALSE(driver.window().isVisible());
    EXPECT_FALSE(driver.state().gBusy);
}

TEST_F(ServerFaults, AServerKilledDuringAReloadIsReportedAndTheNextReloadConnects) {
    WindowDriver driver(folder);
    ASSERT_TRUE(driver.Load());
    ASSERT_EQ(driver.ui().lblOver->text(), QStringLiteral("200 Funktionen/subs in 4 Kategorien"));
    bool killed = false;
    // The reload runs inside KeyIntoFocus, so the kill has to come from the hook that is called
    // while it reads. With 50 entries to a category, 60 means that one category is complete and
    // the next one begun. The count can still be read after a load has ended, so IsLoading is
    // asked too, and killed lets the stop happen once.
    SetDoEventsHook([&] {
        if (!killed && driver.window().loader().IsLoading() &&
            driver.window().loader().EntriesRead() >= 60) {
            killed = true;
            server.Stop(true);
        }
    });
    driver.KeyIntoFocus(Qt::Key_F5);
    // The hook refers to local variables of this test and must not outlive them.
    SetDoEventsHook(nullptr);
    // Had the reload finished before the hook struck, the checks below would say nothing about a
    // broken connection.
    ASSERT_TRUE(killed);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(
        QStringLiteral("Der Katalog konnte nicht vollständig gelesen werden.")));
    EXPECT_TRUE(dialogs.messages[0].text.contains(
        QStringLiteral("Die Verbindung zum Datenbankserver ist abgebrochen")))
        << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(driver.ui().TV->topLevelItemCount(), 4);
    EXPECT_LT(driver.window().loader().EntriesRead(), 200);

    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    // The same window goes on with the connection that broke; only the reload itself can have
    // connected again.
    driver.KeyIntoFocus(Qt::Key_F5);
    EXPECT_EQ(dialogs.messages.size(), 1u) << "the reload after the restart works";
    EXPECT_EQ(driver.ui().lblOver->text(), QStringLiteral("200 Funktionen/subs in 4 Kategorien"));
    driver.ClickNode(kStrings, QStringLiteral("F7"));
    EXPECT_EQ(driver.BoxTexts().at(0), QStringLiteral("Text 7"));
}

TEST_F(ServerFaults, AServerKilledDuringASaveKeepsTheTextsAndTheRowWhole) {
    // The write is done and its transaction still open when the server dies.
    ASSERT_TRUE(server.Exec(
        database, QStringLiteral("CREATE FUNCTION langsam() RETURNS trigger LANGUAGE "
                                 "plpgsql AS $$ BEGIN PERFORM pg_sleep(30); RETURN NEW; "
                                 "END $$; CREATE TRIGGER langsam AFTER UPDATE ON "
                                 "\"_Strings\" FOR EACH ROW EXECUTE FUNCTION langsam()")));
    // Read while the server is still up, as the measure for the row after the crash and for the
    // declaration after the final save.
    const QStringList before = Row(QStringLiteral("F3"));
    WindowDriver driver(folder, QStringLiteral("work"));
    ASSERT_TRUE(driver.Load());
    driver.ClickNode(kStrings, QStringLiteral("F3"));
    driver.ClickMenuItem(driver.ui().mnuFile, driver.ui().mnuEdit);
    driver.TypeIntoFocus(QStringLiteral(" neu"));
    const QStringList typed = driver.BoxTexts();

    // Has to run before the click, because the click does not return while the trigger sleeps. The
    // join follows directly, before any ASSERT can leave the test: destroying a thread that was
    // not joined ends the whole program.
    std::thread killer = server.StopWhenASessionSleeps(database);
    driver.Click(driver.ui().butOK);
    killer.join();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(
        QStringLiteral("Der Eintrag wurde nicht gespeichert.")));
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("abgebrochen")))
        << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(driver.state().gBusy) << "edit mode stays";
    EXPECT_EQ(driver.BoxTexts(), typed);

    QString error;
    ASSERT_TRUE(server.Start(&error)) << error.toStdString();
    // The transaction was never committed, so PostgreSQL's recovery at the start leaves the old
    // version of the row in force.
    EXPECT_EQ(Row(QStringLiteral("F3")), before) << "the old row, whole";
    // Otherwise the next save would sleep for 30 seconds as well.
    ASSERT_TRUE(server.Exec(database, QStringLiteral("DROP TRIGGER langsam ON \"_Strings\"")));
    // The next click connects again and saves.
    driver.Click(driver.ui().butOK);
    // Still the one message from the failed save; the second attempt adds none.
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_FALSE(driver.state().gBusy);
    // Text 3 has become Text 3 neu, the declaration is untouched, and the stamp has changed from
    // the seeded 01.02.2020/A to today's date with E.
    EXPECT_EQ(Row(QStringLiteral("F3")), (QStringList{QStringLiteral("Text 3 neu"), before.at(1),
                                                      TodaysStamp(QLatin1Char('E'))}))
        << "the new row, whole";
}

} // namespace
} // namespace qh
