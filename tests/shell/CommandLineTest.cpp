/*
 * Checks how command-line arguments are classified and what the help and version answers say. The
 * first group calls RequestOf directly with argument lists. Two tests run the built program as a
 * child process, stripped of its display variables, and judge its exit code, error output and
 * text. The catalog test instead calls HelpText and VersionLine in this process on temporary
 * folders, so it can vary Katalog.conf without touching the program's own folder.
 */
#include "shell/CommandLine.h"
#include "TestSupport.h"
#include "core/AppState.h"
#include "core/VersionText.h"

#include <QFileInfo>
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

// Only --help or --version alone are answered without a window; everything else stays the
// command line the window reads ("work", a jump target, anything joined by blanks).
TEST_P(CommandLineRequestOf, AnswersOnlyTheTwoWordsAlone) {
    EXPECT_EQ(RequestOf(GetParam().arguments), GetParam().request)
        << GetParam().arguments.join(QLatin1Char(' ')).toStdString();
}

// Matching is exact: --HELP and -h start the window, and so does either word once another argument
// joins it, as in "--help Left" or "Left --version".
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
                                CommandLineRequest::Start},
                    RequestCase{{QStringLiteral("Left"), QStringLiteral("--version")},
                                CommandLineRequest::Start}));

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
    EXPECT_TRUE(run.out.startsWith(
        QStringLiteral("Aufruf: quandor-hilfe [--katalog=VERBINDUNG] [work | ZIEL]\n")))
        << run.out.toStdString();
    for (const char* word : {"Strings.Left", "--version", "Menüpunkte \"Neu\" und \"Bearbeiten\"",
                             "--katalog=VERBINDUNG", "Katalog.conf"})
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(word))) << word;
    // The expected catalog lies beside the program itself, which holds while no Katalog.conf in
    // that folder names another.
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

} // namespace
} // namespace qh
