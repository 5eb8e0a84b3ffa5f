// The README's section for the admin, followed word for word on a fresh server: every shell
// block of "Den Server einrichten" runs as written, in one shell, as an admin who has no
// database role of his own. The server is set up the way Debian's postgresql package sets up
// its own (peer for local users, scram-sha-256 over TCP, TLS on); stand-ins for sudo and
// systemctl reach it instead of the machine's. Then the people the steps made use the window:
// a reader over TLS with verify-full, a maintainer without TLS.
#include "TestSupport.h"
#include "catalogdb/CatalogDescription.h"
#include "catalogdb/server/ServerStore.h"
#include "core/AppState.h"
#include "search/SearchDialog.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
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

void Append(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append)) << path.toStdString();
    file.write(text);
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
        // TLS with a certificate for "localhost", which stands in for the team's.
        certificate = server.dir() + QStringLiteral("/server.crt");
        const QString key = server.dir() + QStringLiteral("/server.key");
        QString output;
        ASSERT_EQ(
            RunProgram(QStringLiteral("openssl"),
                       {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                        QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                        QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                        QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate,
                        QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
                        QStringLiteral("-addext"), QStringLiteral("subjectAltName=DNS:localhost"),
                        QStringLiteral("-days"), QStringLiteral("2")},
                       &output),
            0)
            << output.toStdString();
        QFile::setPermissions(key, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (test::RunningAsRoot()) {
            ASSERT_EQ(RunProgram(QStringLiteral("chown"),
                                 {LocalPgServer::Superuser() + QLatin1Char(':'), key, certificate}),
                      0);
        }
        Append(data + QStringLiteral("/postgresql.conf"),
               ("ssl = on\nssl_cert_file = '" + certificate.toUtf8() + "'\nssl_key_file = '" +
                key.toUtf8() + "'\n"));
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
        EXPECT_FALSE(about.contains(QString::fromLatin1(bernd)));

        // A reader is told at "Bearbeiten", before anything is typed, and what gives write access.
        dialogs.messages.clear();
        driver.ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
        driver.ClickMenuItem(driver.ui().mnuFile, driver.ui().mnuEdit);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("„bernd“")) &&
                    dialogs.messages[0].text.contains(QStringLiteral("darf ihn nur lesen")) &&
                    dialogs.messages[0].text.contains(QStringLiteral("GRANT")))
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

} // namespace
} // namespace qh
