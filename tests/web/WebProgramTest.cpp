// quandor-web as a program: its command line, its start line and its refusal of a catalog it
// cannot open.
#include "TestSupport.h"
#include "WebClient.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <csignal>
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

// The system calls a filter of the service unit (SystemCallFilter=) lets through: the lines in
// their order, the first an allow list, each later one adding to it or (with "~") taking from
// it, groups as systemd-analyze names them.
QSet<QString> SyscallGroup(const QString& name) {
    QSet<QString> calls;
    const test::ToolRun listed =
        RunTool(QStringLiteral("systemd-analyze"), {QStringLiteral("syscall-filter"), name});
    for (QString line : listed.out.split(QLatin1Char('\n')).mid(1)) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        calls |= line.startsWith(QLatin1Char('@')) ? SyscallGroup(line) : QSet<QString>{line};
    }
    return calls;
}

QSet<QString> AllowedByUnit(const QString& unit) {
    QSet<QString> allowed;
    for (const QString& line : unit.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("SystemCallFilter=")))
            continue;
        QString list = line.mid(int(qstrlen("SystemCallFilter=")));
        const bool taken = list.startsWith(QLatin1Char('~'));
        if (taken)
            list.remove(0, 1);
        for (const QString& name : list.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QSet<QString> calls =
                name.startsWith(QLatin1Char('@')) ? SyscallGroup(name) : QSet<QString>{name};
            if (taken)
                allowed -= calls;
            else
                allowed |= calls;
        }
    }
    return allowed;
}

// The service's filter kills the program at a call it does not let through: every call the
// program makes while it starts and serves pages, compressed pages and searches is one the
// filter allows (watched with strace).
TEST(WebProgram, MakesOnlySystemCallsItsServiceAllows) {
    QFile unitFile(QStringLiteral(QH_SOURCE_DIR "/packaging/quandor-web.service"));
    ASSERT_TRUE(unitFile.open(QIODevice::ReadOnly));
    const QSet<QString> allowed = AllowedByUnit(QString::fromUtf8(unitFile.readAll()));
    ASSERT_TRUE(allowed.contains(QStringLiteral("read"))) << "systemd-analyze lists the groups";
    ASSERT_FALSE(allowed.contains(QStringLiteral("reboot")));

    // Where processes may not be traced (a container's own filter), there is nothing to watch.
    if (RunTool(QStringLiteral("strace"),
                {QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("true")})
            .exitCode != 0)
        GTEST_SKIP() << "strace cannot trace here";
    CatalogFixture catalog;
    catalog.AddStandardCatalog();
    const QTemporaryDir work;
    const QString trace = work.filePath(QStringLiteral("strace.txt"));
    QProcess web;
    web.start(QStringLiteral("strace"),
              {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), trace, kProgram,
               QStringLiteral("--ordner=") + catalog.dir(), QStringLiteral("--listen"),
               QStringLiteral("127.0.0.1:0")});
    ASSERT_TRUE(web.waitForStarted()) << "strace (scripts/deps.sh)";
    QByteArray line;
    while (!line.contains('\n') && web.waitForReadyRead(20000))
        line += web.readAllStandardOutput();
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("http://127\\.0\\.0\\.1:([0-9]+)/"))
            .match(QString::fromUtf8(line));
    ASSERT_TRUE(match.hasMatch()) << line.constData() << web.readAllStandardError().constData();
    const quint16 port = quint16(match.captured(1).toUInt());
    for (const QByteArray path :
         {"/", "/Strings.Mid", "/suche?text=von&beschreibung=1", "/vervollstaendigen?text=s",
          "/Strings.Mid/versionen", "/hilfe", "/favicon.ico"}) {
        EXPECT_EQ(test::Get(port, path, "Accept-Encoding: gzip\r\n").status, 200)
            << path.constData();
    }
    // The program is the first process the trace names.
    QFile traced(trace);
    ASSERT_TRUE(traced.open(QIODevice::ReadOnly));
    const qint64 pid = traced.readLine().split(' ').value(0).toLongLong();
    ASSERT_GT(pid, 0);
    ::kill(pid_t(pid), SIGTERM);
    ASSERT_TRUE(web.waitForFinished(20000));

    QSet<QString> used;
    traced.seek(0);
    // A call counts once it returned, on its line or on the line that resumes it: a thread
    // ended by the SIGTERM in the middle of a call leaves a line strace could not name.
    static const QRegularExpression call(QStringLiteral("^[0-9]+ +([a-z_0-9]+)\\("));
    static const QRegularExpression resumed(
        QStringLiteral("^[0-9]+ +<\\.\\.\\. ([a-z_0-9]+) resumed>"));
    for (const QByteArray& entry : traced.readAll().split('\n')) {
        const QString text = QString::fromUtf8(entry);
        if (const QRegularExpressionMatch found = resumed.match(text); found.hasMatch())
            used << found.captured(1);
        else if (const QRegularExpressionMatch started = call.match(text);
                 started.hasMatch() && !text.endsWith(QLatin1String("<unfinished ...>")))
            used << started.captured(1);
    }
    EXPECT_GT(used.size(), 20);
    QStringList denied = (used - allowed).values();
    denied.sort();
    EXPECT_TRUE(denied.isEmpty()) << denied.join(QLatin1Char(' ')).toStdString();
}

} // namespace
} // namespace qh
