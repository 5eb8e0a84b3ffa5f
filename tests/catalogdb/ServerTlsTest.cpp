// What the program says of TLS to a catalog server: in the about box, whether the server's
// certificate was checked and whose it is; when a connection is refused for the certificate
// (expired, not valid yet, from another authority, for another name) or because the server speaks
// no TLS, what is wrong with it, in German. On a server of the test's own with TLS and
// certificates of a test authority.
#include "TestCertificates.h"
#include "TestSupport.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/CatalogDescription.h"
#include "catalogdb/Connection.h"
#include "catalogdb/server/ServerErrors.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace qh {
namespace {

// Starts a private PostgreSQL server with TLS for each test, gives it one certificate after
// another, and compares the result code and the German text of an attempt to connect. The fixture
// replaces HOME and writes the server's files before the first start, since the server needs a
// certificate and key to come up with ssl on. A case then runs Issue, UseCertificate and Open in
// that order: the files must exist before the server reloads, and the reload must be done before
// the client connects. Settings changed on the way stay in force until the test ends, when its
// server goes with the fixture.
class ServerTls : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        // No ~/.postgresql/root.crt of the user running the tests takes part.
        oldHome = qgetenv("HOME");
        // This must come before the first connection, because libpq looks for its default
        // certificate files under the home directory. The cases with plain sslmode=require count
        // on finding none there: with a root certificate present libpq would check the server
        // after all.
        qputenv("HOME", QFile::encodeName(home.path()));
        QString error;
        ASSERT_TRUE(server.Create(&error)) << error.toStdString();
        // The data folder exists once Create has returned, and the server is not running yet, so
        // everything written here is already in force at its first start.
        const QString data = server.dir() + QStringLiteral("/data");
        // Over TCP only encrypted, as the README's step for other machines has it.
        WriteFile(data + QStringLiteral("/pg_hba.conf"), "local all all trust\n"
                                                         "hostssl all all 127.0.0.1/32 trust\n");
        ASSERT_TRUE(team.WriteCertificate(teamFile));
        // Valid from a minute ago, so that it counts as valid at once, and for a day from now. The
        // tests that need a particular certificate replace it.
        ASSERT_TRUE(Issue(QStringLiteral("anfang"), team, QStringLiteral("localhost"), -60, 86400));
        // The file names are relative, which PostgreSQL resolves against its data folder, where
        // Issue puts them. Appending keeps what Create wrote, and of a setting given twice the
        // later line counts.
        Append(data + QStringLiteral("/postgresql.conf"),
               "ssl = on\nssl_cert_file = 'anfang.crt'\nssl_key_file = 'anfang.key'\n");
        ASSERT_TRUE(server.Start(&error, true)) << error.toStdString();
        database = server.CreateDatabase(&error);
        ASSERT_FALSE(database.isEmpty()) << error.toStdString();
    }
    // GoogleTest calls this also when an assertion in SetUp ended it early.
    void TearDown() override { qputenv("HOME", oldHome); }

    // An assertion that fails here leaves only this function; the caller goes on, with the failure
    // recorded. The file is flushed and closed when it goes out of scope.
    static void Append(const QString& path, const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(text);
    }

    // A certificate and key in the server's data folder, readable by the server alone.
    bool Issue(const QString& name, const test::TestAuthority& issuer, const QString& host,
               long from, long to, bool selfSigned = false) const {
        const QString data = server.dir() + QStringLiteral("/data/");
        const QString certificate = data + name + QStringLiteral(".crt");
        const QString key = data + name + QStringLiteral(".key");
        if (!issuer.IssueServer(host, {host}, from, to, certificate, key, selfSigned))
            return false;
        // PostgreSQL refuses to run as root, so under root the server belongs to the postgres
        // user, who could not use a private key that root has just written. Both files are handed
        // over; a missing user or a failed chown makes the whole call fail.
        if (test::RunningAsRoot()) {
            const passwd* user = ::getpwnam("postgres");
            return user &&
                   ::chown(QFile::encodeName(certificate).constData(), user->pw_uid,
                           user->pw_gid) == 0 &&
                   ::chown(QFile::encodeName(key).constData(), user->pw_uid, user->pw_gid) == 0;
        }
        // Without root the files already belong to the user who runs the tests.
        return true;
    }

    // Sets a server setting and waits until a new session sees it: the server has read its
    // configuration again, TLS context and all.
    void SetAndReload(const QString& setting, const QString& value) {
        QString error;
        // ALTER SYSTEM writes to postgresql.auto.conf, which is read after postgresql.conf and so
        // overrides the lines appended in SetUp. It cannot run inside a transaction block, hence a
        // call of its own. The value goes between quotes as it is, so it must not contain one.
        ASSERT_TRUE(server.Exec(QStringLiteral("postgres"),
                                QStringLiteral("ALTER SYSTEM SET ") + setting +
                                    QStringLiteral(" = '") + value + QLatin1Char('\''),
                                &error))
            << error.toStdString();
        // The function only signals the server and returns before the configuration is read, which
        // is why the wait below is needed.
        ASSERT_TRUE(server.Exec(QStringLiteral("postgres"),
                                QStringLiteral("SELECT pg_reload_conf()"), &error))
            << error.toStdString();
        // The comparison is by text, so the value must be spelled the way SHOW prints it, such as
        // "off". A value that was already in force would end the wait at once and prove nothing
        // about the reload.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return server.Query(QStringLiteral("postgres"),
                                    QStringLiteral("SHOW ") + setting) == value;
            },
            60000));
    }

    // Takes two reloads. After the first, the new key does not fit the old certificate; the server
    // then keeps the TLS context it had, and the second reload gives it a pair it can load. The
    // name should be a new one each time, so that both waits really wait.
    void UseCertificate(const QString& name) {
        SetAndReload(QStringLiteral("ssl_key_file"), name + QStringLiteral(".key"));
        SetAndReload(QStringLiteral("ssl_cert_file"), name + QStringLiteral(".crt"));
    }

    // hostaddr decides where the connection goes, host only which name the certificate is checked
    // against. So "katalogserver.example" reaches the local server without any name lookup.
    QString ConnInfo(const QString& host, const QString& tls) const {
        return QStringLiteral("host=") + host + QStringLiteral(" hostaddr=127.0.0.1 port=") +
               QString::number(server.port()) + QStringLiteral(" dbname=") + database +
               QStringLiteral(" user=postgres ") + tls;
    }

    // Opens the catalog: the code, and the sentence of a refusal or else the about box's lines.
    int Open(const QString& conninfo, QString& said) const {
        std::unique_ptr<Connection> connection;
        const StoreError opened = OpenConnection(connection, CatalogChoice::Server(conninfo));
        // The connection is used only when opening succeeded; after a refusal the sentence is all
        // there is.
        said = opened.failed() ? opened.sentence
                               : DescribeOpenCatalog(*connection, QString()).join(u'\n');
        return opened.code;
    }

    // Must stay declared before teamFile, whose initializer asks it for a path; members are
    // initialized in the order of their declaration.
    QTemporaryDir home;
    QByteArray oldHome;
    LocalPgServer server;
    QString database;
    test::TestAuthority team{QStringLiteral("Team-CA")};
    // Its certificate is never written to teamFile, so a client that trusts only that file does
    // not know it.
    test::TestAuthority other{QStringLiteral("Fremd-CA")};
    QString teamFile = home.filePath(QStringLiteral("team-ca.pem"));
};

// Itself still passes the team authority to Issue, but with selfSigned set.
enum class Issuer { Team, Other, Itself };

// The table fills this by position, so a field moved or inserted here changes the meaning of each
// row.
struct CertificateCase {
    const char* what;
    const char* name; // the certificate's name
    long from;        // seconds from now
    long to;
    const char* host;                // host= of the connection
    // TEAM stands for the path of teamFile, which is known only at run time; the test replaces it
    // here and in pieces.
    const char* tls;                 // sslmode and sslrootcert
    std::vector<const char*> pieces; // of the refusal's sentence, or of the about box
    Issuer issuer;
    // Decides between code 0 and kServerNotTrusted.
    bool connects;
};

constexpr long kDay = 86400;

// Certificate times count from the moment of issue: -2 * kDay to -kDay ended yesterday. The case
// with -7200 to -3600 has also expired, yet it connects, because sslmode=require without a root
// certificate checks nothing. With sslrootcert the same mode checks the authority, as verify-ca
// does.
const CertificateCase kCertificateCases[] = {
    {"checked against the authority and the name",
     "localhost",
     -60,
     kDay,
     "localhost",
     "sslmode=verify-full sslrootcert=TEAM",
     {"Verbindung verschlüsselt (TLS",
      "Zertifikat des Servers: „CN=localhost“, ausgestellt von „CN=Team-CA“, gültig vom ",
      "Geprüft: von der Zertifizierungsstelle in TEAM ausgestellt und auf den Namen „localhost“ "
      "(sslmode=verify-full)"},
     Issuer::Team,
     true},
    {"checked against the authority only",
     "anderer.example",
     -60,
     kDay,
     "localhost",
     "sslmode=verify-ca sslrootcert=TEAM",
     {"ob es auf den Namen „localhost“ lautet, ist nicht geprüft (sslmode=verify-ca)"},
     Issuer::Team,
     true},
    {"require with the authority's file checks it",
     "localhost",
     -60,
     kDay,
     "localhost",
     "sslmode=require sslrootcert=TEAM",
     {"Geprüft: von der Zertifizierungsstelle in TEAM ausgestellt; ob es auf den Namen",
      "(sslmode=require)"},
     Issuer::Team,
     true},
    {"not checked on this machine",
     "localhost",
     -7200,
     -3600,
     "localhost",
     "sslmode=require",
     {"Verbindung verschlüsselt (TLS", "Nicht geprüft (sslmode=require): ob der richtige Server "
                                       "antwortet, weiß das Programm nicht"},
     Issuer::Team,
     true},
    {"not checked on another machine",
     "localhost",
     -60,
     kDay,
     "katalogserver.example",
     "sslmode=require",
     {"Nicht geprüft (sslmode=require)",
      "Achtung: der Server „katalogserver.example“ ist ein anderer Rechner, und ob dort der "
      "richtige Server antwortet, ist nicht geprüft."},
     Issuer::Team,
     true},
    {"expired",
     "localhost",
     -2 * kDay,
     -kDay,
     "localhost",
     "sslmode=verify-full sslrootcert=TEAM",
     {"wurde nicht als der richtige Server erkannt", "„CN=localhost“, ausgestellt von „CN=Team-CA“",
      "ist seit dem ", " UTC abgelaufen."},
     Issuer::Team,
     false},
    {"not valid yet",
     "localhost",
     kDay,
     2 * kDay,
     "localhost",
     "sslmode=verify-ca sslrootcert=TEAM",
     {"„CN=localhost“", "gilt erst ab dem "},
     Issuer::Team,
     false},
    {"from another authority",
     "localhost",
     -60,
     kDay,
     "localhost",
     "sslmode=verify-full sslrootcert=TEAM",
     {"ausgestellt von „CN=Fremd-CA“",
      "stammt nicht von der Zertifizierungsstelle, der dieser "
      "Rechner vertraut: die Datei TEAM (sslrootcert) nennt „CN=Team-CA“"},
     Issuer::Other,
     false},
    {"signed by itself",
     "localhost",
     -60,
     kDay,
     "localhost",
     "sslmode=verify-ca sslrootcert=TEAM",
     {"„CN=localhost“, ausgestellt von „CN=localhost“", "stammt nicht von der "
                                                        "Zertifizierungsstelle"},
     Issuer::Itself,
     false},
    {"for another name",
     "anderer.example",
     -60,
     kDay,
     "localhost",
     "sslmode=verify-full sslrootcert=TEAM",
     {"lautet auf „anderer.example“, verbunden wurde aber mit „localhost“"},
     Issuer::Team,
     false},
    {"without the authority's file",
     "localhost",
     -60,
     kDay,
     "localhost",
     "sslmode=verify-full sslrootcert=TEAM.fehlt",
     {"die Datei der Zertifizierungsstelle TEAM.fehlt (sslrootcert) gibt es nicht"},
     Issuer::Team,
     false},
};

TEST_F(ServerTls, SaysWhatWasCheckedAndWhatIsWrongWithACertificate) {
    int round = 0;
    for (const CertificateCase& c : kCertificateCases) {
        SCOPED_TRACE(c.what);
        // A new file name for each case, "fall1", "fall2" and so on, so that the settings really
        // change and SetAndReload can see it.
        const QString name = QStringLiteral("fall") + QString::number(++round);
        const test::TestAuthority& issuer = c.issuer == Issuer::Other ? other : team;
        ASSERT_TRUE(Issue(name, issuer, QString::fromUtf8(c.name), c.from, c.to,
                          c.issuer == Issuer::Itself));
        UseCertificate(name);
        QString tls = QString::fromUtf8(c.tls);
        // "TEAM.fehlt" becomes the path of teamFile with ".fehlt" added, a file that nobody
        // writes.
        tls.replace(QStringLiteral("TEAM"), teamFile);
        QString said;
        const int code = Open(ConnInfo(QString::fromUtf8(c.host), tls), said);
        if (c.connects) {
            EXPECT_EQ(code, 0) << said.toStdString();
        } else {
            EXPECT_EQ(code, kServerNotTrusted) << said.toStdString();
            EXPECT_TRUE(said.startsWith(QStringLiteral("Der Datenbankserver (host=")))
                << said.toStdString();
            // The raw OpenSSL wording must not reach the user, and a server that did answer must
            // not be called unreachable.
            EXPECT_FALSE(said.contains(QStringLiteral("certificate verify failed")))
                << said.toStdString();
            EXPECT_FALSE(said.contains(QStringLiteral("nicht erreichbar"))) << said.toStdString();
        }
        for (const char* piece : c.pieces) {
            QString wanted = QString::fromUtf8(piece);
            wanted.replace(QStringLiteral("TEAM"), teamFile);
            EXPECT_TRUE(said.contains(wanted)) << piece << "\n  missing in: " << said.toStdString();
        }
        // Looks at the host connected to, not at the name in the certificate: a certificate for
        // "anderer.example" on a connection to localhost must give no warning about another
        // machine.
        if (c.connects && !QString::fromUtf8(c.host).contains(QLatin1String("example"))) {
            EXPECT_FALSE(said.contains(QStringLiteral("Achtung"))) << said.toStdString();
        }
    }
}

// Two ways to end up without TLS, first by the client's choice, then by the server's. The order
// matters, since ssl stays off once it is set.
TEST_F(ServerTls, AServerWithoutTlsIsNamedAsSuch) {
    // Unencrypted over TCP, which pg_hba.conf does not take: the connection string's doing.
    QString said;
    EXPECT_EQ(Open(ConnInfo(QStringLiteral("localhost"), QStringLiteral("sslmode=disable")), said),
              kServerLoginRefused);
    EXPECT_TRUE(said.contains(QStringLiteral("schaltet TLS ab (sslmode=disable)")))
        << said.toStdString();

    // A server whose TLS is off (no key made at its install).
    SetAndReload(QStringLiteral("ssl"), QStringLiteral("off"));
    // verify-full does not go on unencrypted, so libpq gives up before any login. That is why the
    // code differs from the two refused logins in this test.
    EXPECT_EQ(Open(ConnInfo(QStringLiteral("localhost"),
                            QStringLiteral("sslmode=verify-full sslrootcert=") + teamFile),
                   said),
              kServerNotTrusted);
    EXPECT_TRUE(said.contains(QStringLiteral(") spricht kein TLS (auf dem Server ist ssl = off), "
                                             "die Verbindungsangabe verlangt es aber "
                                             "(sslmode=verify-full).")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("„Andere Rechner zulassen“"))) << said.toStdString();
    // Without sslmode libpq tries TLS and then goes on without it, which hostssl refuses.
    EXPECT_EQ(Open(ConnInfo(QStringLiteral("localhost"), QString()), said), kServerLoginRefused);
    EXPECT_TRUE(said.contains(QStringLiteral("Der Server spricht kein TLS (auf dem Server ist ssl "
                                             "= off), die Anmeldung kam darum unverschlüsselt")))
        << said.toStdString();
}

} // namespace
} // namespace qh
