// The window on a server catalog as a team meets it: set up with the README's three steps,
// readers and maintainers, the word from other copies, and a server that is stopped, killed
// during a reload or during a save.
#include "TestSupport.h"
#include "browser/CatalogLoader.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/Connection.h"
#include "catalogdb/PgSession.h"
#include "catalogdb/Recordset.h"
#include "catalogdb/ServerCatalog.h"
#include "core/AppState.h"
#include "core/EventPump.h"
#include "editor/CategoryChooser.h"
#include "search/SearchDialog.h"

#include <QAction>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QListWidget>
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

const QString kStrings = QStringLiteral("_Strings");
const QString kChangedElsewhere = QStringLiteral("Der Katalog wurde geändert – F5 lädt neu.");

QString TodaysStamp(QChar kind) {
    const QDate today = QDate::currentDate();
    return QString::asprintf("%02d.%02d.%04d/", today.day(), today.month(), today.year()) + kind;
}

void WriteKatalogConf(const QString& folder, const QString& conninfo) {
    WriteFile(folder + QStringLiteral("/Katalog.conf"),
              (QStringLiteral("postgresql=") + conninfo + QLatin1Char('\n')).toUtf8());
}

// Step one of the README on the tests' server, with names of this test's own; the database
// and the roles go at the end.
class TeamSetup {
public:
    TeamSetup()
        : database(QStringLiteral("team_") + QString::number(QCoreApplication::applicationPid())),
          reader(database + QStringLiteral("_leser")),
          maintainer(database + QStringLiteral("_pflege")) {
        Drop();
        QProcess setup;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PGHOST"), SharedPgServer().socketDir());
        environment.insert(QStringLiteral("PGPORT"), QString::number(SharedPgServer().port()));
        environment.insert(QStringLiteral("PGUSER"), LocalPgServer::Superuser());
        environment.insert(QStringLiteral("PATH"), LocalPgServer::BinDir() + QLatin1Char(':') +
                                                       environment.value(QStringLiteral("PATH")));
        setup.setProcessEnvironment(environment);
        setup.setProcessChannelMode(QProcess::MergedChannels);
        setup.start(QStringLiteral(QH_PG_SETUP),
                    {QStringLiteral("--datenbank"), database, QStringLiteral("--leser"), reader,
                     QStringLiteral("--pflege"), maintainer});
        EXPECT_TRUE(setup.waitForFinished(60000));
        output = QString::fromUtf8(setup.readAll());
        ok = setup.exitStatus() == QProcess::NormalExit && setup.exitCode() == 0;
    }
    ~TeamSetup() { Drop(); }
    QString ConnInfo(const QString& user) const {
        return SharedPgServer().ConnInfo(database, user);
    }

    const QString database;
    const QString reader;
    const QString maintainer;
    QString output;
    bool ok = false;

private:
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
    WriteKatalogConf(folder.dir(), team.ConnInfo(team.reader));
    {
        FakeDialogs dialogs;
        WindowDriver driver(folder, QStringLiteral("work"));
        ASSERT_TRUE(driver.Load());
        EXPECT_EQ(driver.ui().lblOver->text(), QStringLiteral("5 Funktionen/subs in 3 Kategorien"));
        driver.ClickNode(kStrings, QStringLiteral("Left"));
        EXPECT_EQ(driver.BoxTexts().at(0), QStringLiteral("Beschreibung von Left"));
        driver.ClickMenuItem(driver.ui().mnuHelp, driver.ui().mnuHistory);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.viewerPaths.isEmpty(); }, 10000));
        EXPECT_TRUE(ReadFile(dialogs.viewerPaths.at(0)).contains("Strings.Left"));

        driver.ClickNode(kStrings, QStringLiteral("Left"));
        driver.ClickMenuItem(driver.ui().mnuFile, driver.ui().mnuEdit);
        driver.TypeIntoFocus(QStringLiteral(" vom Leser"));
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
        QTest::qWaitFor([&] { return driver.ui().lblOver->text() == kChangedElsewhere; }, 5000))
        << driver.ui().lblOver->text().toStdString();
    // Nothing reloads by itself: the entry on display stays as it was read.
    EXPECT_EQ(driver.BoxTexts().at(0), QStringLiteral("Beschreibung von Left"));

    // While editing too: the notice comes, the typed text stays.
    driver.ClickMenuItem(driver.ui().mnuFile, driver.ui().mnuEdit);
    driver.TypeIntoFocus(QStringLiteral(" von A"));
    const QStringList typed = driver.BoxTexts();
    driver.ui().lblOver->clear();
    catalog.SaveAsAnotherCopy(kStrings, QStringLiteral("Mid"), QStringLiteral("auch von B"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return driver.ui().lblOver->text() == kChangedElsewhere; }, 5000));
    EXPECT_EQ(driver.BoxTexts(), typed);
    EXPECT_TRUE(driver.state().gBusy);
    dialogs.questionAnswers = {true}; // "Ja", the typed text goes
    driver.Click(driver.ui().butCancel);
    ASSERT_FALSE(driver.state().gBusy);

    driver.KeyIntoFocus(Qt::Key_F5);
    EXPECT_EQ(driver.ui().lblOver->text(), counts);
    driver.ClickNode(kStrings, QStringLiteral("Left"));
    EXPECT_EQ(driver.BoxTexts().at(0), QStringLiteral("von B"));

    // The copy's own save is no news to it.
    driver.ClickMenuItem(driver.ui().mnuFile, driver.ui().mnuEdit);
    driver.TypeIntoFocus(QStringLiteral("!"));
    driver.Click(driver.ui().butOK);
    ASSERT_FALSE(driver.state().gBusy);
    QTest::qWait(300);
    EXPECT_EQ(driver.ui().lblOver->text(), counts);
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
        sql += QStringLiteral("CREATE TABLE \"_Log_\" (a text, b text, c text, d text);"
                              "INSERT INTO \"_Log_\" VALUES ('1', '2', '3', '4')");
        ASSERT_TRUE(server.Exec(database, sql, &error)) << error.toStdString();
        WriteKatalogConf(folder.dir(), server.ConnInfo(database));
    }
    QStringList Row(const QString& name) {
        QStringList row;
        for (const char* column : {"Beschreibung", "Deklaration", "Stand"})
            row << server.Query(database, QStringLiteral("SELECT \"%1\" FROM \"_Strings\" WHERE "
                                                         "\"Function\" = '%2'")
                                              .arg(QString::fromLatin1(column), name));
        return row;
    }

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
    ASSERT_EQ(lines.size(), 2) << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Die Datenbank konnte nicht geöffnet werden !"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Der Datenbankserver (")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("dbname=") + database));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("nicht erreichbar")));
    EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("Schwerer Fehler"));
    EXPECT_FALSE(driver.window().isVisible());
    EXPECT_FALSE(driver.state().gBusy);
}

TEST_F(ServerFaults, AConnectionCutDuringAReloadIsReportedAndTheNextReloadConnects) {
    // The rows of all tables come in one stream; it breaks in the middle of the third table.
    ASSERT_TRUE(server.Exec(database, QStringLiteral("UPDATE \"_C\" SET \"Function\" = 'C' || "
                                                     "\"Function\"")));
    TcpRelay relay(RelayTarget(server));
    WriteKatalogConf(folder.dir(), ThroughRelay(server.ConnInfo(database), relay.port()));
    WindowDriver driver(folder);
    ASSERT_TRUE(driver.Load());
    ASSERT_EQ(driver.ui().lblOver->text(), QStringLiteral("200 Funktionen/subs in 4 Kategorien"));
    relay.CutAt(TcpRelay::Direction::ToClient, "CF25", false);
    driver.KeyIntoFocus(Qt::Key_F5);
    ASSERT_TRUE(relay.Fired());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(
        QStringLiteral("Der Katalog konnte nicht vollständig gelesen werden.")));
    EXPECT_TRUE(dialogs.messages[0].text.contains(
        QStringLiteral("Die Verbindung zum Datenbankserver ist abgebrochen")))
        << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(driver.ui().TV->topLevelItemCount(), 4);
    EXPECT_EQ(driver.window().loader().EntriesRead(), 100) << "the two tables that came whole";

    driver.KeyIntoFocus(Qt::Key_F5);
    EXPECT_EQ(dialogs.messages.size(), 1u) << "the next reload connects again";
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
    const QStringList before = Row(QStringLiteral("F3"));
    WindowDriver driver(folder, QStringLiteral("work"));
    ASSERT_TRUE(driver.Load());
    driver.ClickNode(kStrings, QStringLiteral("F3"));
    driver.ClickMenuItem(driver.ui().mnuFile, driver.ui().mnuEdit);
    driver.TypeIntoFocus(QStringLiteral(" neu"));
    const QStringList typed = driver.BoxTexts();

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
    EXPECT_EQ(Row(QStringLiteral("F3")), before) << "the old row, whole";
    ASSERT_TRUE(server.Exec(database, QStringLiteral("DROP TRIGGER langsam ON \"_Strings\"")));
    // The next click connects again and saves.
    driver.Click(driver.ui().butOK);
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_FALSE(driver.state().gBusy);
    EXPECT_EQ(Row(QStringLiteral("F3")), (QStringList{QStringLiteral("Text 3 neu"), before.at(1),
                                                      TodaysStamp(QLatin1Char('E'))}))
        << "the new row, whole";
}

// The standard catalog on the shared server, which the window reaches through a relay.
class RelayedWindow : public testing::Test {
protected:
    void SetUp() override {
        catalog.AddStandardCatalog();
        ASSERT_GT(relay.port(), 0);
        WriteKatalogConf(catalog.dir(), ThroughRelay(catalog.conninfo(), relay.port()));
    }
    QString Description(const QString& name) const {
        return SharedPgServer().Query(catalog.database(),
                                      QStringLiteral("SELECT \"Beschreibung\" FROM \"_Strings\" "
                                                     "WHERE \"Function\" = '%1'")
                                          .arg(name));
    }
    // Bearbeiten on Left, with a text typed at the end of its description.
    QStringList EditLeft(WindowDriver& driver, const QString& typed) {
        driver.ClickNode(kStrings, QStringLiteral("Left"));
        driver.ClickMenuItem(driver.ui().mnuFile, driver.ui().mnuEdit);
        driver.TypeIntoFocus(typed);
        return driver.BoxTexts();
    }
    int BackendPid(WindowDriver& driver) {
        return driver.state().gConnection->server()->session().backendPid();
    }

    CatalogFixture catalog{Engine::Postgres};
    TcpRelay relay{RelayTarget(SharedPgServer())};
    FakeDialogs dialogs;
};

const QString kInterrupted =
    QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen – F5 verbindet neu.");

enum class Silence { RelayHolds, BackendStopped };

std::string SilenceName(const testing::TestParamInfo<Silence>& info) {
    return info.param == Silence::RelayHolds ? "RelayHolds" : "BackendStopped";
}

class SilentServerWindow : public RelayedWindow, public testing::WithParamInterface<Silence> {
protected:
    void GoSilent(WindowDriver& driver) {
        if (GetParam() == Silence::RelayHolds)
            relay.Hold();
        else
            stopped = std::make_unique<StoppedProcess>(BackendPid(driver));
    }
    void Answer() {
        relay.Release();
        if (stopped)
            stopped->Resume();
    }
    std::unique_ptr<StoppedProcess> stopped;
};

TEST_P(SilentServerWindow, AClickOnAnEntryComesBackAndTheNextClickConnectsAgain) {
    WindowDriver driver(catalog);
    ASSERT_TRUE(driver.Load());
    driver.ClickNode(kStrings, QStringLiteral("Left"));
    ASSERT_EQ(driver.BoxTexts().at(0), QStringLiteral("Beschreibung von Left"));
    GoSilent(driver);
    {
        const ShortReplyWait wait;
        driver.ClickNode(kStrings, QStringLiteral("Mid"));
    }
    // The window answers again, and says where the connection is.
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver.ui().lblOver->text() == kInterrupted; }, 5000))
        << driver.ui().lblOver->text().toStdString();
    EXPECT_TRUE(driver.BoxTexts().at(0).isEmpty()) << "no texts of another entry";
    Answer();
    driver.ClickNode(kStrings, QStringLiteral("Trim"));
    EXPECT_EQ(driver.BoxTexts().at(0), QStringLiteral("Beschreibung von Trim"));
}

TEST_P(SilentServerWindow, AReloadComesBackIncompleteAndTheNextReloadIsWhole) {
    WindowDriver driver(catalog);
    ASSERT_TRUE(driver.Load());
    const QString counts = driver.ui().lblOver->text();
    ASSERT_EQ(counts, QStringLiteral("5 Funktionen/subs in 3 Kategorien"));
    GoSilent(driver);
    {
        const ShortReplyWait wait;
        driver.KeyIntoFocus(Qt::Key_F5);
    }
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(
        QStringLiteral("Der Katalog konnte nicht vollständig gelesen werden.")))
        << dialogs.messages[0].text.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver.ui().lblOver->text() == kInterrupted; }, 5000))
        << driver.ui().lblOver->text().toStdString();
    Answer();
    driver.KeyIntoFocus(Qt::Key_F5);
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(driver.ui().lblOver->text(), counts);
}

TEST_P(SilentServerWindow, ASaveComesBackWithTheTextsAndTheNextClickSaves) {
    WindowDriver driver(catalog, QStringLiteral("work"));
    ASSERT_TRUE(driver.Load());
    const QStringList typed = EditLeft(driver, QStringLiteral(" neu"));
    GoSilent(driver);
    {
        const ShortReplyWait wait;
        driver.Click(driver.ui().butOK);
    }
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(
        QStringLiteral("Der Eintrag wurde nicht gespeichert.")));
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("nicht mehr geantwortet")))
        << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(driver.state().gBusy) << "edit mode stays";
    EXPECT_EQ(driver.BoxTexts(), typed);
    EXPECT_EQ(driver.FocusWidget(), driver.ui().butOK) << "focus where the user left it";

    Answer();
    driver.Click(driver.ui().butOK);
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_FALSE(driver.state().gBusy);
    EXPECT_EQ(Description(QStringLiteral("Left")), typed.at(0));
}

INSTANTIATE_TEST_SUITE_P(Ways, SilentServerWindow,
                         testing::Values(Silence::RelayHolds, Silence::BackendStopped),
                         SilenceName);

TEST_F(RelayedWindow, ASaveWhoseCommitAnswerIsLostIsFoundSaved) {
    WindowDriver driver(catalog, QStringLiteral("work"));
    ASSERT_TRUE(driver.Load());
    const QStringList typed = EditLeft(driver, QStringLiteral(" neu"));
    relay.CutAt(TcpRelay::Direction::ToServer, "COMMIT", true);
    driver.Click(driver.ui().butOK);
    ASSERT_TRUE(relay.Fired());
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text.toStdString();
    EXPECT_FALSE(driver.state().gBusy);
    EXPECT_EQ(Description(QStringLiteral("Left")), typed.at(0));
    EXPECT_EQ(driver.BoxTexts().at(0), typed.at(0)) << "shown again as saved";
}

TEST_F(RelayedWindow, AnUnsureSaveSaysSoAndTheRetryKnowsItsOwnSave) {
    WindowDriver driver(catalog, QStringLiteral("work"));
    ASSERT_TRUE(driver.Load());
    const QStringList typed = EditLeft(driver, QStringLiteral(" neu"));
    // The COMMIT reaches the server; its answer, and the connection that would check, do not.
    relay.HoldAt(TcpRelay::Direction::ToServer, "COMMIT");
    {
        const ShortReplyWait wait;
        driver.Click(driver.ui().butOK);
    }
    ASSERT_TRUE(relay.Fired());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const QStringList lines = dialogs.messages[0].text.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.at(0), QStringLiteral("Ob der Eintrag gespeichert wurde, ist nicht sicher."));
    EXPECT_FALSE(dialogs.messages[0].text.contains(QStringLiteral("nicht gespeichert")))
        << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(driver.state().gBusy);
    EXPECT_EQ(driver.BoxTexts(), typed);

    relay.Release();
    ASSERT_EQ(Description(QStringLiteral("Left")), typed.at(0)) << "it had landed";
    // More typed, and Übernehmen again: the row holds the copy's own save, nobody else's.
    driver.Click(driver.ui().txt[0]);
    driver.Key(driver.ui().txt[0], Qt::Key_End, Qt::ControlModifier);
    driver.TypeIntoFocus(QStringLiteral(" und mehr"));
    driver.Click(driver.ui().butOK);
    EXPECT_EQ(dialogs.messages.size(), 1u)
        << dialogs.messages.back().text.toStdString() << " (no word of another program)";
    EXPECT_FALSE(driver.state().gBusy);
    EXPECT_EQ(Description(QStringLiteral("Left")), typed.at(0) + QStringLiteral(" und mehr"));
}

TEST_F(RelayedWindow, ANewEntryWhoseAnswerWasLostIsNotAddedTwice) {
    WindowDriver driver(catalog, QStringLiteral("work"));
    ASSERT_TRUE(driver.Load());
    // "Neu": the category clicked in the chooser, the name typed.
    dialogs.onModal = [&](QDialog& dialog) {
        auto& chooser = static_cast<CategoryChooser&>(dialog);
        const auto items = chooser.lb->findItems(kStrings, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        QTest::mouseClick(chooser.lb->viewport(), Qt::LeftButton, Qt::NoModifier,
                          chooser.lb->visualItemRect(items.first()).center());
        driver.Click(chooser.butOK);
    };
    dialogs.inputAnswers = QStringList{QStringLiteral("Neu")};
    driver.ClickMenuItem(driver.ui().mnuFile, driver.ui().mnuNew);
    dialogs.onModal = nullptr;
    ASSERT_TRUE(driver.state().gBusy);
    driver.TypeIntoFocus(QStringLiteral("Eine neue Funktion"));
    driver.KeyIntoFocus(Qt::Key_Tab);
    driver.TypeIntoFocus(QStringLiteral("Public Function Neu()"));
    driver.KeyIntoFocus(Qt::Key_Tab);
    driver.TypeIntoFocus(QStringLiteral("keine"));
    driver.ClickTab(1);
    driver.Click(driver.ui().txt[3]);
    driver.TypeIntoFocus(QStringLiteral("Eine Zahl"));
    driver.Click(driver.ui().txt[5]);
    driver.TypeIntoFocus(QStringLiteral("x = Neu()"));
    ASSERT_TRUE(driver.ui().butOK->isEnabled());
    relay.HoldAt(TcpRelay::Direction::ToServer, "COMMIT");
    {
        const ShortReplyWait wait;
        driver.Click(driver.ui().butOK);
    }
    ASSERT_TRUE(relay.Fired());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("Ob der Eintrag")));
    relay.Release();
    driver.Click(driver.ui().butOK);
    EXPECT_EQ(dialogs.messages.size(), 1u) << dialogs.messages.back().text.toStdString();
    EXPECT_FALSE(driver.state().gBusy);
    EXPECT_EQ(catalog.Column(kStrings, 1).count(QStringLiteral("Neu")), 1);
}

TEST(RefusedLoginWindow, TheStartSaysTheServerRefusedTheLogin) {
    CatalogFixture catalog(Engine::Postgres);
    catalog.AddStandardCatalog();
    const QString role = QStringLiteral("ohne_anmeldung_") + catalog.database();
    catalog.Exec(QStringLiteral("CREATE ROLE ") + role + QStringLiteral(" NOLOGIN"));
    catalog.DropRoleAtEnd(role);
    WriteKatalogConf(catalog.dir(), catalog.conninfo(role));
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    EXPECT_FALSE(driver.Load());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const QStringList lines = dialogs.messages[0].text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral(") hat die Anmeldung als „") + role +
                                  QStringLiteral("“ abgelehnt: ")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("is not permitted to log in")));
    EXPECT_FALSE(lines[1].contains(QStringLiteral("nicht erreichbar")));
}

// What a reload (F5) and a search (F3, a text, Enter) cost in round trips to the server, with
// the hits the search found.
struct PassCost {
    long long reload = 0;
    long long search = 0;
    QStringList hits;
};

PassCost CostOfAPass(int categories) {
    CatalogFixture catalog(Engine::Postgres);
    for (int c = 0; c < categories; ++c) {
        const QString suffix = QString::number(c);
        catalog.AddCategory(QStringLiteral("_Kat") + suffix,
                            {Entry::Full(QStringLiteral("Suchwort") + suffix),
                             Entry::Full(QStringLiteral("Anderes") + suffix), Entry{}});
    }
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    EXPECT_TRUE(driver.Load());
    PassCost cost;
    long long before = PgSession::RoundTrips();
    driver.KeyIntoFocus(Qt::Key_F5);
    cost.reload = PgSession::RoundTrips() - before;
    EXPECT_EQ(
        driver.ui().lblOver->text(),
        QStringLiteral("%1 Funktionen/subs in %2 Kategorien").arg(3 * categories).arg(categories));
    dialogs.onModal = [&](QDialog& dialog) {
        auto& search = static_cast<SearchDialog&>(dialog);
        before = PgSession::RoundTrips();
        driver.TypeIntoFocus(QStringLiteral("suchwort"));
        driver.KeyIntoFocus(Qt::Key_Return);
        cost.search = PgSession::RoundTrips() - before;
        for (int i = 0; i < search.lb->count(); ++i)
            cost.hits << search.lb->item(i)->text();
        cost.hits << search.lbl->text();
        search.reject();
    };
    driver.ClickMenuItem(driver.ui().mnuSearch, driver.ui().mnuSearch1);
    EXPECT_TRUE(dialogs.messages.empty());
    return cost;
}

TEST(ServerRoundTrips, AReloadAndASearchTakeAsManyForThirtyCategoriesAsForThree) {
    const PassCost few = CostOfAPass(3);
    const PassCost many = CostOfAPass(30);
    EXPECT_EQ(many.reload, few.reload);
    EXPECT_EQ(many.search, few.search);
    EXPECT_LE(many.reload, 4) << "the listing and one read of every table";
    EXPECT_LE(many.search, 2);
    // And the same answers as table by table.
    ASSERT_EQ(many.hits.size(), 31);
    EXPECT_EQ(many.hits.first(), QStringLiteral("Kat0.Suchwort0"));
    EXPECT_EQ(many.hits.at(1), QStringLiteral("Kat1.Suchwort1"));
    EXPECT_EQ(many.hits.at(2), QStringLiteral("Kat10.Suchwort10")) << "tables in the German order";
    EXPECT_EQ(many.hits.last(), QStringLiteral("30 Übereinstimmungen gefunden"));
}

} // namespace
} // namespace qh
