#include "shell/CommandLine.h"
#include "TestSupport.h"
#include "core/AppState.h"
#include "core/VersionText.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qh {
namespace {

// One argument list with the request it must yield. GoogleTest finds PrintTo through the
// parameter's type, so a failing case is shown as its quoted command line.
struct RequestCase {
    QStringList arguments;
    CommandLineRequest request;
    friend void PrintTo(const RequestCase& c, std::ostream* out) {
        *out << '"' << c.arguments.join(QLatin1Char(' ')).toStdString() << '"';
    }
};

class CommandLineRequestOf : public testing::TestWithParam<RequestCase> {};

// --help or --version is answered without a window whatever else is given, the first of the
// two where both are; everything else stays the command line the window reads ("work", a jump
// target, anything joined by blanks).
TEST_P(CommandLineRequestOf, AnswersTheTwoWordsWhateverElseIsGiven) {
    EXPECT_EQ(RequestOf(GetParam().arguments), GetParam().request)
        << GetParam().arguments.join(QLatin1Char(' ')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineRequestOf,
    testing::Values(RequestCase{{QStringLiteral("--help")}, CommandLineRequest::Help},
                    RequestCase{{QStringLiteral("--version")}, CommandLineRequest::Version},
                    RequestCase{{}, CommandLineRequest::Start},
                    RequestCase{{QStringLiteral("work")}, CommandLineRequest::Start},
                    RequestCase{{QStringLiteral("Strings.Left")}, CommandLineRequest::Start},
                    RequestCase{{QStringLiteral("--HELP")}, CommandLineRequest::Start},
                    RequestCase{{QStringLiteral("-h")}, CommandLineRequest::Start},
                    RequestCase{{QStringLiteral("--help"), QStringLiteral("Left")},
                                CommandLineRequest::Help},
                    RequestCase{{QStringLiteral("Left"), QStringLiteral("--version")},
                                CommandLineRequest::Version},
                    RequestCase{{QStringLiteral("work"), QStringLiteral("--katalog=dbname=q"),
                                 QStringLiteral("--help")},
                                CommandLineRequest::Help},
                    RequestCase{{QStringLiteral("--version"), QStringLiteral("--help")},
                                CommandLineRequest::Version},
                    RequestCase{{QStringLiteral("--help=x")}, CommandLineRequest::Start}));

// The real program, with no display of any kind: it must answer without touching one.
ToolRun RunWithoutDisplay(const QStringList& arguments) {
    // Works on a copy, so the test process keeps its own settings. QT_QPA_PLATFORM goes too: an
    // inherited offscreen platform would let a program that opens a GUI pass here.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    return RunTool(QStringLiteral(QH_APP_PATH), arguments, environment, 20000);
}

TEST(CommandLine, HelpPrintsTheUsageAndEndsWithoutADisplay) {
    const ToolRun run = RunWithoutDisplay({QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, QString());
    EXPECT_TRUE(run.out.startsWith(QStringLiteral(
        "Aufruf: quandor-hilfe [--katalog=VERBINDUNG] [--ordner=ORDNER] [work | ZIEL]\n")))
        << run.out.toStdString();
    for (const char* word :
         {"Strings.Left", "--version", "Menüpunkte \"Neu\" und \"Bearbeiten\"",
          "--katalog=VERBINDUNG", "Katalog.conf", "--ordner=ORDNER", "Exit-Status"})
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(word))) << word;
    const QString folder = QFileInfo(QStringLiteral(QH_APP_PATH)).absolutePath();
    EXPECT_TRUE(
        run.out.contains(QStringLiteral("\nKatalog: ") + folder + QStringLiteral("/Data.mdb\n")))
        << run.out.toStdString();
}

// --help and --version name the catalog a start would open: the server Katalog.conf names
// (never its password), or Data.mdb, or why Katalog.conf cannot be used.
TEST(CommandLine, HelpAndVersionNameTheCatalogAStartWouldOpen) {
    struct Case {
        const char* conf; // nullptr: no Katalog.conf
        const char* line;
    };
    // A file with only a comment counts like none. For the sqlite entry just the start of the
    // message is given, since the comparison below is by prefix.
    const std::vector<Case> cases = {
        {nullptr, "Katalog: %1/Data.mdb"},
        {"# nur ein Kommentar\n", "Katalog: %1/Data.mdb"},
        {"postgresql=host=katalogserver dbname=quandor\n",
         "Katalog: Server host=katalogserver dbname=quandor"},
        {"postgresql=host=katalogserver dbname=quandor password=geheim\n",
         "Katalog: keiner, Katalog.conf: Die Verbindungsangabe enthält ein Passwort."},
        {"sqlite=Data.mdb\n", "Katalog: keiner, Katalog.conf: Zeile 1:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.conf ? c.conf : "no Katalog.conf");
        QTemporaryDir folder;
        if (c.conf)
            WriteFile(folder.filePath(QStringLiteral("Katalog.conf")), c.conf);
        const QString line = QString::fromUtf8(c.line).replace(QStringLiteral("%1"), folder.path());
        for (const QString& text : {HelpText(folder.path()), VersionLine(folder.path())}) {
            const QStringList lines = text.split(QLatin1Char('\n'));
            // Counted from the end, so one check fits both texts: the last piece is what follows
            // the final newline, the one before it holds the --katalog= hint, and the third from
            // last is the catalog line. With fewer than three pieces the index would be out of
            // range.
            ASSERT_GE(lines.size(), 3);
            EXPECT_TRUE(lines.at(lines.size() - 3).startsWith(line)) << text.toStdString();
            EXPECT_TRUE(lines.at(lines.size() - 2).contains(QStringLiteral("--katalog=")));
            EXPECT_FALSE(text.contains(QStringLiteral("geheim")));
            // Compares two truth values: the full path of Data.mdb appears exactly when the
            // expected line names it, so a refused or server catalog must not mention it.
            EXPECT_EQ(text.contains(folder.path() + QStringLiteral("/Data.mdb")),
                      line.contains(QStringLiteral("/Data.mdb")));
        }
    }
}

TEST(CommandLine, VersionPrintsTheVersionAndEndsWithoutADisplay) {
    const ToolRun run = RunWithoutDisplay({QStringLiteral("--version")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, QString());
    const QString folder = QFileInfo(QStringLiteral(QH_APP_PATH)).absolutePath();
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("quandor-hilfe (QuandorDLL Hilfesystem) ") +
                                   VersionText() + QStringLiteral("\nKatalog: ") + folder +
                                   QStringLiteral("/Data.mdb\n")))
        << run.out.toStdString();
}

// Beside other arguments the two words still answer, and without a display: the answer names
// the catalog those arguments would have the start open.
TEST(CommandLine, HelpAndVersionAnswerWhateverElseIsGiven) {
    QTemporaryDir folder;
    struct Case {
        QStringList arguments;
        const char* first;
        QString catalogLine;
    };
    const QString own = QFileInfo(QStringLiteral(QH_APP_PATH)).absolutePath();
    for (const Case& c :
         {Case{{QStringLiteral("work"), QStringLiteral("--version")},
               "quandor-hilfe (",
               QStringLiteral("Katalog: ") + own + QStringLiteral("/Data.mdb")},
          Case{{QStringLiteral("Strings.Left"), QStringLiteral("--help")},
               "Aufruf: ",
               QStringLiteral("Katalog: ") + own + QStringLiteral("/Data.mdb")},
          Case{{QStringLiteral("--katalog=host=katalogserver dbname=quandor"),
                QStringLiteral("--version")},
               "quandor-hilfe (",
               QStringLiteral("Katalog: Server host=katalogserver dbname=quandor")},
          Case{{QStringLiteral("--ordner=") + folder.path(), QStringLiteral("--version")},
               "quandor-hilfe (",
               QStringLiteral("Katalog: ") + folder.path() + QStringLiteral("/Data.mdb")}}) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const ToolRun run = RunWithoutDisplay(c.arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.err, QString());
        EXPECT_TRUE(run.out.startsWith(QLatin1String(c.first))) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QLatin1Char('\n') + c.catalogLine + QLatin1Char('\n')))
            << run.out.toStdString();
    }
}

// Without a display the start says so in German and ends with status 1, before Qt could abort
// with its English words; a display that is named but not there, and a platform that does not
// load, likewise. The answer is all it prints.
TEST(CommandLine, WithoutADisplayTheStartSaysSoInGermanAndEndsWithStatusOne) {
    struct Case {
        const char* what;
        const char* display;  // DISPLAY, nullptr: not set
        const char* platform; // QT_QPA_PLATFORM, nullptr: not set
        const char* words;
    };
    for (const Case& c :
         {Case{"nothing set", nullptr, nullptr, "weder DISPLAY noch WAYLAND_DISPLAY"},
          Case{"a display that is not there", ":4711", nullptr, "(DISPLAY=:4711)"},
          Case{"a platform that does not load", nullptr, "gibtsnicht",
               "lässt sich nicht öffnen"}}) {
        SCOPED_TRACE(c.what);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_DEBUG_PLUGINS"})
            environment.remove(QLatin1String(name));
        if (c.display)
            environment.insert(QStringLiteral("DISPLAY"), QLatin1String(c.display));
        if (c.platform)
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QLatin1String(c.platform));
        QTemporaryDir runtime;
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        const ToolRun run = RunTool(QStringLiteral(QH_APP_PATH), {QStringLiteral("Strings.Left")},
                                    environment, 20000);
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("quandor-hilfe: "))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.words))) << run.err.toStdString();
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1) << run.err.toStdString();
        for (const char* english : {"could not", "This application", "qt.qpa", "Aborted"})
            EXPECT_FALSE(run.err.contains(QLatin1String(english))) << run.err.toStdString();
        EXPECT_EQ(run.out, QString());
    }
}

// --ordner= takes the catalog from another folder for this run; one that is not there is
// refused with status 2 before any window.
TEST(CommandLine, TheFolderOptionOpensTheCatalogThereOrRefusesAFolderThatIsNot) {
    CatalogFixture catalog;
    catalog.AddStandardCatalog();
    QTemporaryDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    const ToolRun refused =
        RunTool(QStringLiteral(QH_APP_PATH), {QStringLiteral("--ordner=/gibt/es/nicht")},
                environment, 20000);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.err,
              QStringLiteral("quandor-hilfe: --ordner=/gibt/es/nicht: kein Ordner.\n"));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QH_APP_PATH),
                  {QStringLiteral("--ordner=") + catalog.dir(), QStringLiteral("Strings.Left")});
    ASSERT_TRUE(program.waitForStarted(30000));
    EXPECT_TRUE(WaitUntilHoldsOpen(program, catalog.dbPath()))
        << program.readAllStandardError().toStdString();
    program.kill();
    program.waitForFinished(30000);
}

} // namespace
} // namespace qh
