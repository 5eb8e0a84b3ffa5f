// quandor-web as a program: its command line, its start line and its refusal of a catalog it
// cannot open.
#include "TestSupport.h"
#include "WebClient.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace qh {
namespace {

const QString kProgram = QStringLiteral(QH_WEB_PROGRAM);

TEST(WebProgram, AnswersHelpAndVersionAndRefusesWhatItDoesNotKnow) {
    struct Case {
        QStringList arguments;
        int exitCode;
        const char* out;
        const char* err;
    };
    const std::vector<Case> cases = {
        {{QStringLiteral("--help")}, 0, "Aufruf: quandor-web [--katalog=VERBINDUNG]", ""},
        {{QStringLiteral("--version")}, 0, "quandor-web (QuandorDLL Hilfesystem) ", ""},
        {{QStringLiteral("--listen"), QStringLiteral("irgendwo")},
         2,
         "",
         "Ungültige Adresse für --listen: irgendwo"},
        {{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:70000")},
         2,
         "",
         "Ungültige Adresse für --listen"},
        {{QStringLiteral("--listen")}, 2, "", "--listen braucht eine Adresse"},
        {{QStringLiteral("--schreiben")}, 2, "", "Unbekanntes Argument: --schreiben"},
        {{QStringLiteral("--ordner=/gibt/es/nicht")},
         1,
         "",
         "Die Datenbank konnte nicht geöffnet werden !\nDie Datei ist nicht vorhanden."},
        {{QStringLiteral("--katalog=host=x password=geheim")}, 1, "", "Passwort"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const test::ToolRun run = RunTool(kProgram, c.arguments, 20000);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(c.out))) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.err))) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QStringLiteral("geheim"))) << "no password is shown";
    }
}

TEST(WebProgram, TellsWhereItListensAndServesThere) {
    CatalogFixture catalog;
    catalog.AddStandardCatalog();
    QProcess web;
    web.start(kProgram, {QStringLiteral("--ordner=") + catalog.dir(), QStringLiteral("--listen"),
                         QStringLiteral("127.0.0.1:0")});
    ASSERT_TRUE(web.waitForStarted());
    QByteArray line;
    while (!line.contains('\n') && web.waitForReadyRead(20000))
        line += web.readAllStandardOutput();
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^quandor-web [0-9.]+: Katalog (.*), nur lesend, unter "
                                          "http://127\\.0\\.0\\.1:([0-9]+)/"))
            .match(QString::fromUtf8(line));
    ASSERT_TRUE(match.hasMatch()) << line.constData();
    EXPECT_EQ(match.captured(1), catalog.dbPath());
    EXPECT_EQ(test::Get(quint16(match.captured(2).toUInt()), "/Strings.Left").status, 200);
    // HTTP/1.0 without keep-alive: the answer, then the end of the connection.
    test::RawConnection old(quint16(match.captured(2).toUInt()));
    ASSERT_TRUE(old.Send("GET /Strings.Left HTTP/1.0\r\n\r\n"));
    test::HttpAnswer answer;
    ASSERT_TRUE(old.Read(answer));
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(old.ClosedByServer());
    // A second copy on the same address is refused, and says why: it does not share the
    // address, where some readers would get one copy's catalog and some the other's.
    const QString taken = QStringLiteral("127.0.0.1:") + match.captured(2);
    const test::ToolRun second = RunTool(
        kProgram, {QStringLiteral("--ordner=") + catalog.dir(), QStringLiteral("--listen"), taken},
        20000);
    EXPECT_EQ(second.exitCode, 1) << second.out.toStdString();
    EXPECT_TRUE(second.err.contains(QStringLiteral("Die Adresse ") + taken +
                                    QStringLiteral(" ist schon belegt")))
        << second.err.toStdString();
    EXPECT_FALSE(second.err.contains(QStringLiteral("Datenbank"))) << second.err.toStdString();
    web.terminate();
    EXPECT_TRUE(web.waitForFinished(20000));
}

} // namespace
} // namespace qh
