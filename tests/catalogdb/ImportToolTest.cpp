/*
 * Runs the import tool as a program of its own and judges it by its exit code, its printed report
 * and what it leaves in the target. The target is either a new SQLite file or a PostgreSQL
 * database given by a connection string. Successful imports are read back, and on the server they
 * are compared table by table with a file holding the same catalog. Refused imports are compared
 * with the state before the run, since a failure may leave nothing behind.
 */
#include "CatalogDb.h"
#include "Connection.h"
#include "Recordset.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace qh {
namespace {

// The path of the tool is a string literal set by the build, so the tests run the tool from that
// place and do not search for it.
ToolRun RunImport(const QStringList& arguments) {
    return RunTool(QStringLiteral(QH_IMPORT_TOOL), arguments);
}

TEST(ImportTool, PrintsOneLinePerTableAndWritesTheCatalog) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Data.mdb"));
    const ToolRun run = RunImport({AccessSample(QStringLiteral("nwind.mdb")), target});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The file type follows from the content and not from the ending: a target named .mdb is still
    // written as an SQLite file.
    EXPECT_TRUE(ReadFile(target).startsWith("SQLite format 3"));
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 12) << run.out.toStdString(); // source, heading, 9 tables, total
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("(Jet 3) -> ") + target));
    EXPECT_EQ(lines[1].simplified(), QStringLiteral("Tabelle Zeilen Spalten Längster Text"));
    // The figures are rows, columns and the length of the longest text: 2155, 5 and 12.
    // simplified() reduces the padding between the report's columns to single spaces, so the
    // widths may change freely.
    EXPECT_EQ(lines[2].simplified(), QStringLiteral("Order Details 2155 5 12"));
    EXPECT_EQ(lines[10].simplified(), QStringLiteral("Umsätze 830 14 46"));
    EXPECT_EQ(lines[11], QStringLiteral("9 Tabellen, 4032 Zeilen."));
    // The target has to be the only file left in the folder, without a journal or a temporary file
    // beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Data.mdb")});
}

TEST(ImportTool, FailsWithoutTouchingAnything) {
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("existing.mdb"));
    WriteFile(existing, "a maintainer's catalog");
    const QString notAccess = dir.filePath(QStringLiteral("text.mdb"));
    WriteFile(notAccess, "just text");
    const QString fresh = dir.filePath(QStringLiteral("fresh.mdb"));

    // One case for each reason to refuse: a target that exists, a source of another format, a
    // source that is missing, and too few arguments. The middle two share one message.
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
        // Besides the two files made above nothing may exist, so this also shows that fresh.mdb
        // was not created by a run that failed.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
                  (QStringList{QStringLiteral("existing.mdb"), QStringLiteral("text.mdb")}));
    }
}

} // namespace
} // namespace qh

namespace qh {
namespace {

// Every table the program sees, with every row as the recordset reads it.
std::map<QString, std::vector<std::vector<std::optional<QString>>>>
CatalogContents(Connection* connection, const QStringList& tables) {
    std::map<QString, std::vector<std::vector<std::optional<QString>>>> contents;
    auto rows = std::make_unique<Recordset>();
    for (const QString& table : tables) {
        EXPECT_EQ(OpenTable(connection, rows, table, QString()), 0) << table.toStdString();
        for (; !rows->AtEnd(); rows->MoveNext()) {
            // The optional keeps a null apart from an empty text, so a copy that turns one into
            // the other is noticed.
            std::vector<std::optional<QString>> row(size_t(rows->FieldCount()));
            for (int c = 0; c < rows->FieldCount(); ++c)
                rows->Field(c, row[size_t(c)]);
            // A table without rows gets no entry in the map. That an empty table was copied at all
            // is therefore shown by comparing the table lists, not by these contents.
            contents[table].push_back(row);
        }
    }
    return contents;
}

struct ServerImportCase {
    const char* what;
    bool access; // an Access sample, else an SQLite catalog made in code
};

// GoogleTest finds this function by the type of its argument and prints the case's name instead of
// the bytes of the struct.
void PrintTo(const ServerImportCase& c, std::ostream* out) {
    *out << c.what;
}

class ImportToServer : public testing::TestWithParam<ServerImportCase> {};

// The same catalog comes out on the server as in a file: the same tables, rows and texts, the
// same report, and new rows get the next key.
TEST_P(ImportToServer, CopiesTheCatalogIntoAnEmptyDatabase) {
    QTemporaryDir dir;
    CatalogFixture source;
    QString sourcePath;
    QString reference;
    // An Access source cannot be opened as a catalog for the comparison, so it is first imported
    // into a file that serves as the reference. An SQLite source is its own reference.
    if (GetParam().access) {
        sourcePath = AccessSample(QStringLiteral("nwind.mdb"));
        reference = dir.filePath(QStringLiteral("Data.mdb"));
        const ToolRun toFile = RunImport({sourcePath, reference});
        ASSERT_EQ(toFile.exitCode, 0) << toFile.err.toStdString();
    } else {
        source.AddStandardCatalog();
        // Puts a backslash, a carriage return, a line feed, a tab and quotation marks outside
        // ASCII into one text. These are characters that escaping or a change of encoding on the
        // way to the server could alter.
        source.Exec(QStringLiteral("UPDATE _Strings SET Beispiel = 'a\\b' || char(13, 10, 9) || "
                                   "'„z“' WHERE Function = 'Mid'"));
        sourcePath = reference = source.dbPath();
    }
    CatalogFixture server(Engine::Postgres);
    const ToolRun run = RunImport({sourcePath, server.conninfo()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains(QStringLiteral(" -> ")) &&
                lines[0].contains(QStringLiteral("dbname=") + server.database()))
        << lines[0].toStdString();
    EXPECT_EQ(lines[1].simplified(), QStringLiteral("Tabelle Zeilen Spalten Längster Text"));

    std::unique_ptr<Connection> file;
    ASSERT_EQ(OpenConnection(file, reference, QString(), QString()), 0);
    std::unique_ptr<Connection> copy;
    ASSERT_EQ(server.Open(copy), 0);
    QStringList tables = GetCategoryTables(file.get());
    ASSERT_FALSE(tables.isEmpty());
    EXPECT_EQ(GetCategoryTables(copy.get()), tables);
    // The listing leaves the log out, so it is added by hand to have its rows compared too. It is
    // also the fourth table in the report's count below, after three categories.
    if (!GetParam().access)
        tables << kLogTable;
    EXPECT_EQ(CatalogContents(copy.get(), tables), CatalogContents(file.get(), tables));
    // Source, heading, one line per table, total: as for a file.
    EXPECT_EQ(lines.size(), (GetParam().access ? 9 : 4) + 3);

    // The three copied rows bring their keys 1 to 3 with them. The server's key sequence has to be
    // moved past them, or the new row would be given a key already in use instead of 4.
    if (!GetParam().access) {
        auto rows = std::make_unique<Recordset>();
        ASSERT_EQ(OpenTable(copy.get(), rows, QStringLiteral("_Strings"), QString()), 0);
        ASSERT_EQ(rows->AddNew(), 0);
        ASSERT_EQ(rows->SetField(1, QStringLiteral("Neu")), 0);
        ASSERT_EQ(rows->Update(), 0);
        EXPECT_EQ(server.Column(QStringLiteral("_Strings"), 0),
                  (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                               QStringLiteral("4")}));
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, ImportToServer,
                         testing::Values(ServerImportCase{"Access", true},
                                         ServerImportCase{"SQLite", false}));

// Shares only its name with the parameterised suite above: as a plain TEST it runs once and has no
// GetParam().
TEST(ImportToServer, WritesNothingIntoADatabaseWithTablesOrOnAFailure) {
    CatalogFixture source;
    source.AddStandardCatalog();
    // The server would cut this name short; the whole import is refused, the tables before it
    // included.
    source.AddCategory(QStringLiteral("_") + QString(70, QLatin1Char('x')), {});
    CatalogFixture server(Engine::Postgres);
    const QByteArray empty = server.Snapshot();

    ToolRun run = RunImport({source.dbPath(), server.conninfo()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("länger als 63"))) << run.err.toStdString();
    EXPECT_EQ(server.Snapshot(), empty);

    server.AddCategory(QStringLiteral("_Alt"), {Entry::Full(QStringLiteral("Bleibt"))});
    const QByteArray before = server.Snapshot();
    // A source without the long name, so that the table already in the database is the only reason
    // left to refuse.
    CatalogFixture good;
    good.AddStandardCatalog();
    run = RunImport({good.dbPath(), server.conninfo()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("enthält schon 1 Tabellen")))
        << run.err.toStdString();
    EXPECT_EQ(server.Snapshot(), before);

    // A password in the connection string is refused, and the message has to say so without
    // repeating the value, which would otherwise end up on the screen or in a log.
    run = RunImport({good.dbPath(), server.conninfo() + QStringLiteral(" password=geheim")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Passwort"))) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("geheim")));
    EXPECT_EQ(server.Snapshot(), before);
}

} // namespace
} // namespace qh
