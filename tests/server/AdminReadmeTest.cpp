// The README's section for the admin, followed word for word on a fresh server: every shell
// block of "Den Server einrichten" runs as written, in one shell, as an admin who has no
// database role of his own. The server is set up the way Debian's postgresql package sets up
// its own (peer for local users, scram-sha-256 over TCP, TLS on); stand-ins for sudo and
// systemctl reach it instead of the machine's. Then the people the steps made use the window:
// a reader over TLS with verify-full, a maintainer without TLS.
#include "TestCertificates.h"
#include "TestSupport.h"
#include "WebClient.h"
#include "catalogdb/CatalogDescription.h"
#include "catalogdb/server/ServerStore.h"
#include "core/AppState.h"
#include "search/SearchDialog.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <pwd.h>
#include <unistd.h>

namespace qh {
namespace {

const QString kSection = QStringLiteral("### Den Server einrichten");

// The shell blocks of one section of the README, each without the indent of its list item.
QStringList ReadmeShellBlocks(const QString& heading) {
    const QStringList lines =
        QString::fromUtf8(ReadFile(QStringLiteral(QH_README))).split(QLatin1Char('\n'));
    QStringList blocks;
    bool inSection = false;
    qsizetype indent = -1;
    QStringList block;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("#")) && indent < 0) {
            inSection = line == heading;
            continue;
        }
        if (!inSection)
            continue;
        const QString trimmed = line.trimmed();
        if (indent < 0 && trimmed == QLatin1String("```sh")) {
            indent = line.indexOf(QLatin1Char('`'));
        } else if (indent >= 0 && trimmed == QLatin1String("```")) {
            blocks << block.join(QLatin1Char('\n'));
            block.clear();
            indent = -1;
        } else if (indent >= 0) {
            block << line.mid(std::min(indent, line.size() - line.trimmed().size()));
        }
    }
    return blocks;
}

QString LoginName() {
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

int RunProgram(const QString& program, const QStringList& arguments, QString* output = nullptr) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(60000);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// What a statement of `conninfo`'s login gives: "ok", or the server's message.
QString Attempt(const QString& conninfo, const QString& sql) {
    PGconn* conn = PQconnectdb(conninfo.toUtf8().constData());
    QString outcome = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    if (PQstatus(conn) == CONNECTION_OK) {
        PGresult* result = PQexec(conn, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(result);
        outcome = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK
                      ? QStringLiteral("ok")
                      : QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
        PQclear(result);
    }
    PQfinish(conn);
    return outcome;
}

void WriteKatalogConf(const QString& folder, const QString& conninfo) {
    WriteFile(folder + QStringLiteral("/Katalog.conf"),
              (QStringLiteral("postgresql=") + conninfo + QLatin1Char('\n')).toUtf8());
}

class AdminReadme : public testing::Test {
protected:
    void SetUp() override {
        login = LoginName();
        ASSERT_FALSE(login.isEmpty());
        QString error;
        ASSERT_TRUE(server.Create(&error)) << error.toStdString();
        const QString data = server.dir() + QStringLiteral("/data");
        // As Debian's cluster: local users by their Linux name, passwords over TCP. The map
        // lets the test's own user in as "postgres", as sudo -u postgres would.
        WriteFile(data + QStringLiteral("/pg_hba.conf"), "local all postgres peer map=verwalter\n"
                                                         "local all all peer\n"
                                                         "host all all 127.0.0.1/32 scram-sha-256\n"
                                                         "host all all ::1/128 scram-sha-256\n");
        WriteFile(data + QStringLiteral("/pg_ident.conf"),
                  ("verwalter postgres postgres\nverwalter " + login.toUtf8() + " postgres\n"));
        // TLS off, as on a server where no key was made at its install: the README turns it
        // on with the certificate the team's authority made for the server, here for
        // "localhost", which the admin has in his current folder.
        certificate = home.path() + QStringLiteral("/team-ca.pem");
        const test::TestAuthority team(QStringLiteral("Team-CA"));
        ASSERT_TRUE(team.WriteCertificate(certificate));
        ASSERT_TRUE(team.IssueServer(QStringLiteral("localhost"), {QStringLiteral("localhost")},
                                     -60, 86400,
                                     checkout.path() + QStringLiteral("/katalogserver.crt"),
                                     checkout.path() + QStringLiteral("/katalogserver.key")));
        ASSERT_TRUE(server.Start(&error, true)) << error.toStdString();

        // The admin's home after "Installieren", and a checkout with the scripts.
        const QString program = home.path() + QStringLiteral("/.local/opt/quandor-hilfe");
        ASSERT_TRUE(QDir().mkpath(program));
        ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/.local/bin")));
        CatalogFixture sample;
        sample.AddStandardCatalog();
        ASSERT_TRUE(QFile::copy(sample.dbPath(), program + QStringLiteral("/Data.mdb")));
        ASSERT_TRUE(QFile::link(QStringLiteral(QH_IMPORT_TOOL),
                                home.path() + QStringLiteral("/.local/bin/quandor-import")));
        ASSERT_TRUE(QFile::link(QStringLiteral(QH_SOURCE_DIR "/scripts"),
                                checkout.path() + QStringLiteral("/scripts")));
    }

    // The steps, in one shell without a terminal, so \password reads from standard input.
    ToolRun RunSteps(const QStringList& blocks, const QByteArray& input) {
        const QString script = checkout.path() + QStringLiteral("/steps.sh");
        WriteFile(script, ("set -euo pipefail\n" + blocks.join(QLatin1Char('\n')) + '\n').toUtf8());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& name : environment.keys()) {
            if (name.startsWith(QLatin1String("PG")))
                environment.remove(name);
        }
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("USER"), login);
        environment.insert(QStringLiteral("PATH"),
                           QStringLiteral(QH_SOURCE_DIR "/tests/server/standins:") + home.path() +
                               QStringLiteral("/.local/bin:") +
                               environment.value(QStringLiteral("PATH")));
        // Where the machine's own server would be found, the test's is.
        environment.insert(QStringLiteral("PGHOST"), server.socketDir());
        environment.insert(QStringLiteral("PGPORT"), QString::number(server.port()));
        environment.insert(QStringLiteral("QH_TEST_PGDATA"),
                           server.dir() + QStringLiteral("/data"));
        environment.insert(QStringLiteral("QH_TEST_PGBIN"), LocalPgServer::BinDir());
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(checkout.path());
        process.setChildProcessModifier([] { ::setsid(); });
        process.start(QStringLiteral("bash"), {script});
        process.write(input);
        process.closeWriteChannel();
        const bool finished = process.waitForFinished(240000);
        if (!finished)
            process.kill();
        return {finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // A workstation's Katalog.conf: the server by its name over TCP, the person's password in
    // a .pgpass of mode 0600.
    QString Workstation(const QString& user, const QString& ssl) const {
        return QStringLiteral("host=localhost hostaddr=127.0.0.1 port=") +
               QString::number(server.port()) + QStringLiteral(" dbname=quandor user=") + user +
               QLatin1Char(' ') + ssl;
    }

    QString Query(const QString& sql) const { return server.Query(QStringLiteral("quandor"), sql); }

    QString login;
    LocalPgServer server;
    QString certificate;
    QTemporaryDir home;
    QTemporaryDir checkout;
};

TEST_F(AdminReadme, TheServerStepsWorkAsWrittenAndGiveEachPersonWhatTheWindowNeeds) {
    const QStringList blocks = ReadmeShellBlocks(kSection);
    ASSERT_GE(blocks.size(), 4) << "the README's section " << kSection.toStdString();
    ASSERT_TRUE(blocks.at(0).startsWith(QStringLiteral("scripts/pg-setup.sh")));
    // The server listens on every address for a moment: passwords nobody can guess.
    const QByteArray anna = QByteArray::number(QRandomGenerator::system()->generate64(), 36);
    const QByteArray bernd = QByteArray::number(QRandomGenerator::system()->generate64(), 36);
    const ToolRun steps = RunSteps(blocks, anna + '\n' + anna + '\n' + bernd + '\n' + bernd + '\n');
    ASSERT_EQ(steps.exitCode, 0) << blocks.join(QLatin1Char('\n')).toStdString() << "\n---\n"
                                 << steps.out.toStdString() << steps.err.toStdString();
    EXPECT_TRUE(steps.out.contains(QStringLiteral("4 Tabellen, 6 Zeilen.")))
        << steps.out.toStdString();

    // The roles: nobody logs in as one of them; the owner owns everything, also the category
    // made afterwards; the server listens for other machines and takes their TLS logins.
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname LIKE 'quandor%' "
                                   "AND rolcanlogin")),
              QStringLiteral("0"));
    EXPECT_EQ(Query(QStringLiteral("SELECT string_agg(DISTINCT tableowner, ',') FROM pg_tables "
                                   "WHERE schemaname = 'public'")),
              QStringLiteral("quandor_eigner"));
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM pg_tables WHERE tablename = '_Neu'")),
              QStringLiteral("1"));
    // The catalog's change counter belongs to the superuser; every table, also the category
    // made after the import, has its counting trigger and the index of its entry names.
    EXPECT_EQ(Query(QStringLiteral("SELECT nspowner::regrole::text FROM pg_namespace WHERE "
                                   "nspname = 'quandor_stand'")),
              LocalPgServer::Superuser());
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM pg_class c WHERE c.relnamespace = "
                                   "'public'::regnamespace AND c.relkind = 'r' AND (NOT EXISTS "
                                   "(SELECT FROM pg_trigger g WHERE g.tgrelid = c.oid AND "
                                   "g.tgname = 'quandor_stand') OR NOT EXISTS (SELECT FROM "
                                   "pg_index i WHERE i.indrelid = c.oid AND i.indkey[0] = 2))")),
              QStringLiteral("0"));
    EXPECT_EQ(Query(QStringLiteral("SHOW listen_addresses")), QStringLiteral("*"));
    EXPECT_EQ(Query(QStringLiteral("SHOW ssl")), QStringLiteral("on"));
    EXPECT_EQ(Query(QStringLiteral("SELECT count(*) FROM pg_hba_file_rules WHERE error IS NOT "
                                   "NULL")),
              QStringLiteral("0"));
    EXPECT_EQ(Query(QStringLiteral("SELECT array_to_string(user_name, ',') || ' ' || address "
                                   "FROM pg_hba_file_rules WHERE type = 'hostssl' AND database = "
                                   "'{quandor}'")),
              QStringLiteral("+quandor_pflege,+quandor_leser 192.168.1.0"));
    // The backup holds the catalog with its rights.
    QString listing;
    ASSERT_EQ(RunProgram(LocalPgServer::BinDir() + QStringLiteral("/pg_restore"),
                         {QStringLiteral("-l"), checkout.path() + QStringLiteral("/quandor.dump")},
                         &listing),
              0)
        << listing.toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral("TABLE public _Neu quandor_eigner")));
    EXPECT_TRUE(listing.contains(QStringLiteral("ACL public TABLE \"_Strings\" quandor_eigner")));
    // The backup is back in service under the catalog's name, with the rights of the database
    // as the setup gives them: only the two roles connect, nobody makes TEMP tables, and the
    // admin acts as the owner there; the one it replaced takes no connections.
    EXPECT_EQ(server.Query(QStringLiteral("postgres"),
                           QStringLiteral("SELECT string_agg(datname || ' ' || datallowconn, ',' "
                                          "ORDER BY datname) FROM pg_database WHERE datname LIKE "
                                          "'quandor%'")),
              QStringLiteral("quandor true,quandor_vorher false"));
    ASSERT_TRUE(server.Exec(QStringLiteral("postgres"), QStringLiteral("CREATE ROLE fremd LOGIN")));
    EXPECT_EQ(Query(QStringLiteral("SELECT has_database_privilege('fremd', 'quandor', 'CONNECT') "
                                   "|| ' ' || has_database_privilege('fremd', 'quandor', 'TEMP') "
                                   "|| ' ' || has_database_privilege('bernd', 'quandor', "
                                   "'CONNECT') || ' ' || has_database_privilege('bernd', "
                                   "'quandor', 'TEMP')")),
              QStringLiteral("false false true false"));
    EXPECT_EQ(Query(QStringLiteral("SELECT string_agg(r.rolname || ' ' || array_to_string("
                                   "s.setconfig, ','), ';') FROM pg_db_role_setting s JOIN "
                                   "pg_database d ON d.oid = s.setdatabase JOIN pg_roles r ON "
                                   "r.oid = s.setrole WHERE d.datname = 'quandor'")),
              login + QStringLiteral(" role=quandor_eigner"));

    const QString pgpass = home.path() + QStringLiteral("/.pgpass");
    WriteFile(pgpass,
              "localhost:*:quandor:anna:" + anna + "\nlocalhost:*:quandor:bernd:" + bernd + '\n');
    QFile::setPermissions(pgpass, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    qputenv("PGPASSFILE", pgpass.toLocal8Bit());
    const auto unset = qScopeGuard([] { qunsetenv("PGPASSFILE"); });

    // The web view as Bernd reads the catalog's changes off the counter.
    ServerStore web;
    const StoreError refused =
        web.Open(Workstation(QStringLiteral("bernd"),
                             QStringLiteral("sslmode=verify-full sslrootcert=") + certificate),
                 Access::ReadOnly);
    ASSERT_FALSE(refused.failed()) << refused.words().toStdString();
    const StoreResult<QString> unchanged = web.ReadChangeMark();
    ASSERT_TRUE(unchanged) << unchanged.error().words().toStdString();
    EXPECT_TRUE(web.changeMarkCounts());

    // Bernd reads over TLS that checks the server's name: browse, search, history, about box;
    // his save is refused and keeps his text.
    {
        CatalogFixture folder;
        WriteKatalogConf(
            folder.dir(),
            Workstation(QStringLiteral("bernd"),
                        QStringLiteral("sslmode=verify-full sslrootcert=") + certificate));
        FakeDialogs dialogs;
        WindowDriver driver(folder, QStringLiteral("work"));
        ASSERT_TRUE(driver.Load())
            << (dialogs.messages.empty() ? std::string() : dialogs.messages[0].text.toStdString());
        EXPECT_EQ(driver.ui().lblOver->text(), QStringLiteral("5 Funktionen/subs in 4 Kategorien"));
        driver.ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
        EXPECT_EQ(driver.BoxTexts().at(0), QStringLiteral("Beschreibung von Left"));

        QStringList hits;
        dialogs.onModal = [&](QDialog& dialog) {
            auto& search = static_cast<SearchDialog&>(dialog);
            driver.TypeIntoFocus(QStringLiteral("mid"));
            driver.KeyIntoFocus(Qt::Key_Return);
            hits = test::ListLines(search.lb);
        };
        driver.ClickMenuItem(driver.ui().mnuSearch, driver.ui().mnuSearch1);
        dialogs.onModal = nullptr;
        EXPECT_TRUE(hits.contains(QStringLiteral("Strings.Mid"))) << hits.join(u',').toStdString();

        driver.ClickMenuItem(driver.ui().mnuHelp, driver.ui().mnuHistory);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs.viewerPaths.isEmpty(); }, 10000));
        EXPECT_TRUE(ReadFile(dialogs.viewerPaths.at(0)).contains("Strings.Left"));

        driver.ClickMenuItem(driver.ui().mnuHelp, driver.ui().mnuAbout);
        ASSERT_FALSE(dialogs.messages.empty());
        const QString about = dialogs.messages.back().text;
        EXPECT_TRUE(about.contains(QStringLiteral("Katalog: Datenbank „quandor“ auf localhost:") +
                                   QString::number(server.port()) +
                                   QStringLiteral(", angemeldet als „bernd“")))
            << about.toStdString();
        EXPECT_TRUE(about.contains(QStringLiteral("Verbindung verschlüsselt (TLS")))
            << about.toStdString();
        EXPECT_TRUE(about.contains(QStringLiteral("Zertifikat des Servers: „CN=localhost“, "
                                                  "ausgestellt von „CN=Team-CA“")))
            << about.toStdString();
        EXPECT_TRUE(about.contains(QStringLiteral("Geprüft: von der Zertifizierungsstelle in ") +
                                   certificate +
                                   QStringLiteral(" ausgestellt und auf den Namen „localhost“ "
                                                  "(sslmode=verify-full)")))
            << about.toStdString();
        EXPECT_FALSE(about.contains(QString::fromLatin1(bernd)));

        // A reader is told at "Bearbeiten", before anything is typed, and what gives write access.
        dialogs.messages.clear();
        driver.ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
        driver.ClickMenuItem(driver.ui().mnuFile, driver.ui().mnuEdit);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(
            dialogs.messages[0].text.contains(QStringLiteral("„bernd“")) &&
            dialogs.messages[0].text.contains(QStringLiteral("darf ihn nur lesen")) &&
            dialogs.messages[0].text.contains(QStringLiteral("GRANT quandor_pflege TO bernd;")))
            << dialogs.messages[0].text.toStdString();
        EXPECT_FALSE(driver.state().gBusy);
    }

    // Anna maintains, here without TLS (the local network line allows it): "Bearbeiten" and
    // "Neu" in the category the admin made after the import.
    CatalogFixture folder;
    WriteKatalogConf(folder.dir(),
                     Workstation(QStringLiteral("anna"), QStringLiteral("sslmode=disable")));
    FakeDialogs dialogs;
    WindowDriver driver(folder, QStringLiteral("work"));
    ASSERT_TRUE(driver.Load());
    driver.ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
    driver.ClickMenuItem(driver.ui().mnuFile, driver.ui().mnuEdit);
    driver.TypeIntoFocus(QStringLiteral(" gepflegt"));
    driver.Click(driver.ui().butOK);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(Query(QStringLiteral("SELECT \"Beschreibung\" FROM \"_Strings\" WHERE \"Function\" "
                                   "= 'Left'")),
              QStringLiteral("Beschreibung von Left gepflegt"));

    driver.ChooseNew(dialogs, QStringLiteral("_Neu"), QStringLiteral("Erste"));
    ASSERT_TRUE(driver.state().gBusy) << "edit mode";
    driver.TypeEntry({QStringLiteral("Die erste neue Funktion"),
                      QStringLiteral("Public Function Erste() As Long"), QStringLiteral("keine"),
                      QStringLiteral("Eine Zahl"), QStringLiteral("x = Erste()")});
    ASSERT_TRUE(driver.ui().butOK->isEnabled());
    driver.Click(driver.ui().butOK);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text.toStdString();
    EXPECT_FALSE(driver.state().gBusy);
    EXPECT_EQ(Query(QStringLiteral("SELECT \"Beschreibung\" FROM \"_Neu\" WHERE \"Function\" = "
                                   "'Erste'")),
              QStringLiteral("Die erste neue Funktion"));

    const StoreResult<QString> changed = web.ReadChangeMark();
    ASSERT_TRUE(changed) << changed.error().words().toStdString();
    EXPECT_NE(*changed, *unchanged) << "Anna's saves";
    EXPECT_TRUE(web.changeMarkCounts());

    dialogs.messages.clear();
    driver.ClickMenuItem(driver.ui().mnuHelp, driver.ui().mnuAbout);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.endsWith(QStringLiteral("angemeldet als „anna“\r\n"
                                                                 "Verbindung unverschlüsselt")))
        << dialogs.messages[0].text.toStdString();

    // Her saves kept their versions, by her login: the imported text found before her edit, the
    // edit, the new entry. They belong to the server's admin, not to a role of the catalog.
    const QString kept = QStringLiteral(
        "SELECT string_agg(tabelle || ' ' || name || ' ' || art || ' ' || wer, ', ' ORDER BY nr) "
        "FROM versionen.fassungen");
    EXPECT_EQ(Query(kept),
              QStringLiteral("_Strings Left V anna, _Strings Left E anna, _Neu Erste A anna"));
    EXPECT_EQ(Query(QStringLiteral("SELECT nspowner::regrole::text || ' ' || (SELECT "
                                   "tableowner FROM pg_tables WHERE schemaname = 'versionen') "
                                   "FROM pg_namespace WHERE nspname = 'versionen'")),
              QStringLiteral("postgres postgres"));
    // Nobody changes or deletes a version through the catalog's roles, and a reader adds none;
    // a maintainer's own INSERT is taken only as a save writes it.
    const QString annas = Workstation(QStringLiteral("anna"), QStringLiteral("sslmode=disable"));
    const QString bernds = Workstation(QStringLiteral("bernd"), QStringLiteral("sslmode=disable"));
    const QString owners = QStringLiteral("host=") + server.socketDir() + QStringLiteral(" port=") +
                           QString::number(server.port()) +
                           QStringLiteral(" dbname=quandor user=") + login;
    for (const QString& who : {annas, bernds, owners}) {
        SCOPED_TRACE(who.toStdString());
        EXPECT_EQ(Attempt(who, QStringLiteral("SELECT count(*) FROM versionen.fassungen")),
                  QStringLiteral("ok"));
        for (const QString& sql :
             {QStringLiteral("DELETE FROM versionen.fassungen"),
              QStringLiteral("UPDATE versionen.fassungen SET wer = 'jemand'"),
              QStringLiteral("TRUNCATE versionen.fassungen"),
              QStringLiteral("DROP TABLE versionen.fassungen"),
              QStringLiteral("ALTER TABLE versionen.fassungen DISABLE TRIGGER pruefen")})
            EXPECT_NE(Attempt(who, sql), QStringLiteral("ok")) << sql.toStdString();
    }
    EXPECT_TRUE(Attempt(bernds, QStringLiteral("INSERT INTO versionen.fassungen (tabelle, art, "
                                               "name) VALUES ('_Strings', 'E', 'Left')"))
                    .contains(QStringLiteral("permission denied")));
    EXPECT_TRUE(Attempt(annas, QStringLiteral("INSERT INTO versionen.fassungen (tabelle, art, "
                                              "name, beschreibung) VALUES ('_Strings', 'E', "
                                              "'Left', 'nie geschrieben')"))
                    .contains(QStringLiteral("dieser hält es nicht")));
    EXPECT_EQ(Attempt(annas, QStringLiteral("INSERT INTO versionen.fassungen (tabelle, art, name, "
                                            "beschreibung, deklaration, argumente, rueckgabe, "
                                            "hinweise, beispiel, stand, wer, zeit) SELECT "
                                            "'_Strings', 'E', \"Function\", \"Beschreibung\", "
                                            "\"Deklaration\", \"Argumente\", \"Rueckgabe\", "
                                            "\"Hinweise\", \"Beispiel\", \"Stand\", 'mallory', "
                                            "'2001-01-01' FROM \"_Strings\" WHERE \"Function\" "
                                            "= 'Left'")),
              QStringLiteral("ok"));
    EXPECT_EQ(Query(QStringLiteral("SELECT wer || ' ' || (zeit > now() - interval '1 hour') FROM "
                                   "versionen.fassungen ORDER BY nr DESC LIMIT 1")),
              QStringLiteral("anna true"))
        << "who and when are the server's";

    // Running the script again, for one more person, keeps every version.
    const QString before = Query(kept);
    const ToolRun again =
        RunSteps({QStringLiteral("scripts/pg-setup.sh --datenbank quandor --leser carla")}, {});
    ASSERT_EQ(again.exitCode, 0) << again.out.toStdString() << again.err.toStdString();
    EXPECT_EQ(Query(kept), before);
    EXPECT_EQ(Attempt(bernds, QStringLiteral("SELECT count(*) FROM versionen.fassungen")),
              QStringLiteral("ok"));
}

const QString kWebSection = QStringLiteral("### Der Dienst an einem Server-Katalog");

// quandor-web started the way its unit starts it: the unit's environment and arguments, the
// machine's folders moved by `moved`, listening on a free port, and the service's login name
// (the system user quandor-web, which the test cannot be) given as PGUSER. Its start line, or
// why it did not start.
struct WebService {
    std::unique_ptr<QProcess> process;
    quint16 port = 0;
    QString said;
};

WebService StartAsTheUnitDoes(const std::function<QString(QString)>& moved, int pgPort,
                              const QString& emptyHome) {
    const QStringList unit =
        QString::fromUtf8(ReadFile(QStringLiteral(QH_SOURCE_DIR "/packaging/quandor-web.service")))
            .split(QLatin1Char('\n'));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("HOME"), emptyHome);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("PGUSER"), QStringLiteral("quandor-web"));
    environment.insert(QStringLiteral("PGPORT"), QString::number(pgPort));
    QStringList arguments;
    for (const QString& line : unit) {
        if (line.startsWith(QLatin1String("Environment="))) {
            const QString setting = line.mid(12);
            environment.insert(setting.section(QLatin1Char('='), 0, 0),
                               moved(setting.section(QLatin1Char('='), 1)));
        } else if (line.startsWith(QLatin1String("ExecStart="))) {
            arguments = line.mid(10).split(QLatin1Char(' '));
            arguments.removeFirst(); // the packaged program; this build's stands in
        }
    }
    arguments.replaceInStrings(QStringLiteral("127.0.0.1:8080"), QStringLiteral("127.0.0.1:0"));
    // The packaged program has /var/lib/quandor-hilfe built in.
    arguments << QStringLiteral("--ordner=") + moved(QStringLiteral("/var/lib/quandor-hilfe"));
    WebService service;
    service.process = std::make_unique<QProcess>();
    service.process->setProcessEnvironment(environment);
    service.process->start(QStringLiteral(QH_WEB_PROGRAM), arguments);
    if (!service.process->waitForStarted())
        return service;
    QByteArray out;
    while (!out.contains('\n') && service.process->waitForReadyRead(30000))
        out += service.process->readAllStandardOutput();
    service.process->waitForFinished(out.contains('\n') ? 0 : 30000);
    service.said = QString::fromUtf8(out + service.process->readAllStandardError());
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("unter http://127\\.0\\.0\\.1:([0-9]+)/"))
            .match(service.said);
    if (match.hasMatch())
        service.port = quint16(match.captured(1).toUInt());
    return service;
}

// The web service on a catalog server of another machine: the server's steps of its section
// run as written, after those of "Den Server einrichten"; the steps on the service's machine
// run as written with that machine's folders (/etc/quandor-hilfe, /var/lib/quandor-hilfe, the
// team's certificate in /etc/ssl/certs) and the server's name and port moved to the test's.
TEST_F(AdminReadme, TheWebServiceLogsInFromAnotherMachineWithItsOwnPasswordFile) {
    const QStringList server = ReadmeShellBlocks(kSection);
    const QStringList web = ReadmeShellBlocks(kWebSection);
    ASSERT_EQ(web.size(), 2) << "the README's section " << kWebSection.toStdString();
    ASSERT_TRUE(web.at(0).startsWith(QStringLiteral("scripts/pg-setup.sh")));
    QList<QByteArray> passwords;
    for (int i = 0; i < 3; ++i)
        passwords << QByteArray::number(QRandomGenerator::system()->generate64(), 36);
    const auto twice = [](const QByteArray& password) -> QByteArray {
        return password + '\n' + password + '\n';
    };
    // Each shell of its own, as the admin runs them one after the other: psql reads ahead of
    // what it uses from a pipe.
    const ToolRun steps = RunSteps(server, twice(passwords.at(0)) + twice(passwords.at(1)));
    ASSERT_EQ(steps.exitCode, 0) << steps.out.toStdString() << steps.err.toStdString();
    const ToolRun login = RunSteps({web.at(0)}, twice(passwords.at(2)));
    ASSERT_EQ(login.exitCode, 0) << login.out.toStdString() << login.err.toStdString();
    // A login of its own in the reader role, and nothing more.
    EXPECT_EQ(Query(QStringLiteral("SELECT string_agg(b.rolname, ',') FROM pg_auth_members m JOIN "
                                   "pg_roles a ON a.oid = m.member JOIN pg_roles b ON b.oid = "
                                   "m.roleid WHERE a.rolname = 'quandor-web' AND a.rolcanlogin")),
              QStringLiteral("quandor_leser"));

    QTemporaryDir machine;
    const auto moved = [&](QString text) {
        text.replace(QStringLiteral("/etc/ssl/certs/team-ca.pem"), certificate);
        text.replace(QStringLiteral("/etc/quandor-hilfe"),
                     machine.path() + QStringLiteral("/etc/quandor-hilfe"));
        text.replace(QStringLiteral("/var/lib/quandor-hilfe"),
                     machine.path() + QStringLiteral("/var/lib/quandor-hilfe"));
        text.replace(QStringLiteral("katalogserver.example.org:5432"),
                     QStringLiteral("localhost:") + QString::number(this->server.port()));
        text.replace(QStringLiteral("katalogserver.example.org"), QStringLiteral("localhost"));
        text.replace(QStringLiteral("DAS-PASSWORT"), QString::fromLatin1(passwords.at(2)));
        return text;
    };
    // The package made its folder.
    ASSERT_TRUE(QDir().mkpath(machine.path() + QStringLiteral("/var/lib/quandor-hilfe")));
    ASSERT_TRUE(QDir().mkpath(machine.path() + QStringLiteral("/etc")));
    const ToolRun there = RunSteps({moved(web.at(1))}, QByteArray());
    ASSERT_EQ(there.exitCode, 0) << moved(web.at(1)).toStdString() << "\n---\n"
                                 << there.out.toStdString() << there.err.toStdString();
    const QString passfile = machine.path() + QStringLiteral("/etc/quandor-hilfe/pgpass");
    EXPECT_EQ(QFileInfo(passfile).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        << "only its owner reads it";

    QTemporaryDir emptyHome;
    {
        const WebService service = StartAsTheUnitDoes(moved, this->server.port(), emptyHome.path());
        ASSERT_NE(service.port, 0) << service.said.toStdString();
        const test::HttpAnswer entry = test::Get(service.port, "/Strings.Left");
        EXPECT_EQ(entry.status, 200);
        EXPECT_TRUE(entry.body.contains("Beschreibung von Left"))
            << entry.body.left(400).constData();
        // Logged in as the service over TLS.
        EXPECT_EQ(Query(QStringLiteral("SELECT string_agg(DISTINCT a.usename || ' ' || s.ssl, ',') "
                                       "FROM pg_stat_activity a JOIN pg_stat_ssl s USING (pid) "
                                       "WHERE a.usename = 'quandor-web'")),
                  QStringLiteral("quandor-web true"));
        service.process->terminate();
        service.process->waitForFinished(30000);
    }

    // What libpq does not take, the service says with the words of the window.
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* said;
    };
    const std::vector<Case> cases = {
        {"others may read the password file",
         [&] {
             QFile::setPermissions(passfile, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadGroup | QFileDevice::ReadOther);
         },
         "bleibt unbenutzt, weil Gruppe oder andere sie lesen dürfen (Rechte 0644)"},
        {"no password file", [&] { QFile::remove(passfile); },
         "Er verlangt ein Passwort, und es ist keines hinterlegt."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        const WebService service = StartAsTheUnitDoes(moved, this->server.port(), emptyHome.path());
        EXPECT_EQ(service.port, 0);
        EXPECT_TRUE(service.said.contains(QStringLiteral("hat die Anmeldung als „quandor-web“ "
                                                         "abgelehnt")))
            << service.said.toStdString();
        EXPECT_TRUE(service.said.contains(QString::fromUtf8(c.said))) << service.said.toStdString();
        EXPECT_FALSE(service.said.contains(QString::fromLatin1(passwords.at(2))));
    }
}

} // namespace
} // namespace qh
