#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qh {
namespace {

ToolRun RunImport(const QStringList& arguments) {
    return RunTool(QStringLiteral(QH_IMPORT_TOOL), arguments);
}

TEST(ImportTool, PrintsOneLinePerTableAndWritesTheCatalog) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Data.mdb"));
    const ToolRun run = RunImport({AccessSample(QStringLiteral("nwind.mdb")), target});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(ReadFile(target).startsWith("SQLite format 3"));
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 12) << run.out.toStdString(); // source, heading, 9 tables, total
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("(Jet 3) -> ") + target));
    EXPECT_EQ(lines[1].simplified(), QStringLiteral("Tabelle Zeilen Spalten Längster Text"));
    EXPECT_EQ(lines[2].simplified(), QStringLiteral("Order Details 2155 5 12"));
    EXPECT_EQ(lines[10].simplified(), QStringLiteral("Umsätze 830 14 46"));
    EXPECT_EQ(lines[11], QStringLiteral("9 Tabellen, 4032 Zeilen."));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Data.mdb")});
}

TEST(ImportTool, FailsWithoutTouchingAnything) {
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("existing.mdb"));
    WriteFile(existing, "a maintainer's catalog");
    const QString notAccess = dir.filePath(QStringLiteral("text.mdb"));
    WriteFile(notAccess, "just text");
    const QString fresh = dir.filePath(QStringLiteral("fresh.mdb"));

    const std::vector<std::pair<QStringList, const char*>> cases = {
        {{AccessSample(QStringLiteral("nwind.mdb")), existing}, "nicht überschrieben"},
        {{notAccess, fresh}, "keine Access-Datenbank"},
        {{dir.filePath(QStringLiteral("missing.mdb")), fresh}, "keine Access-Datenbank"},
        {{AccessSample(QStringLiteral("nwind.mdb"))}, "Aufruf"},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const ToolRun run = RunImport(arguments);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(message))) << run.err.toStdString();
        EXPECT_EQ(ReadFile(existing), "a maintainer's catalog");
        EXPECT_EQ(ReadFile(notAccess), "just text");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
                  (QStringList{QStringLiteral("existing.mdb"), QStringLiteral("text.mdb")}));
    }
}

// --help and --version answer on standard output and end well; a wrong call still fails.
TEST(ImportTool, AnswersHelpAndVersionOnStandardOutput) {
    const ToolRun help = RunImport({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, QString());
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Aufruf: quandor-import ACCESS-DATEI ZIEL\n")))
        << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("ZIEL darf es noch nicht geben.")));

    const ToolRun version = RunImport({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.err, QString());
    EXPECT_EQ(version.out, QStringLiteral("quandor-import (QuandorDLL Hilfesystem) %1.%2.%3\n")
                               .arg(QH_VERSION_MAJOR)
                               .arg(QH_VERSION_MINOR)
                               .arg(QH_VERSION_PATCH));

    const ToolRun wrong =
        RunImport({QStringLiteral("--help"), QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_EQ(wrong.out, QString());
    EXPECT_TRUE(wrong.err.startsWith(QStringLiteral("Aufruf: quandor-import")))
        << wrong.err.toStdString();
}

} // namespace
} // namespace qh
