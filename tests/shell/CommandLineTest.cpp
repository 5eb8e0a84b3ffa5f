#include "shell/CommandLine.h"
#include "TestSupport.h"
#include "core/AppState.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace qh {
namespace {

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
    for (const char* word : {"Strings.Left", "--version", "Menüpunkte \"Neu\" und \"Bearbeiten\""})
        EXPECT_TRUE(run.out.contains(QString::fromUtf8(word))) << word;
    const QString folder = QFileInfo(QStringLiteral(QH_APP_PATH)).absolutePath();
    EXPECT_TRUE(
        run.out.endsWith(QStringLiteral("Katalog: ") + folder + QStringLiteral("/Data.mdb\n")))
        << run.out.toStdString();
}

TEST(CommandLine, VersionPrintsTheVersionAndEndsWithoutADisplay) {
    const ToolRun run = RunWithoutDisplay({QStringLiteral("--version")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, QString());
    EXPECT_EQ(run.out, QStringLiteral("quandor-hilfe (QuandorDLL Hilfesystem) ") + VersionText() +
                           QLatin1Char('\n'));
}

} // namespace
} // namespace qh
