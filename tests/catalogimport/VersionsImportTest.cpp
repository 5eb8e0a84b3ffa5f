// quandor-import copies the entries' versions along between a file catalog and a server where
// both keep versions: in their order, with who, when, how and the version a restore saved again,
// in the import's own transaction; where one end keeps none, the report says so.
#include "TestSupport.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/CatalogStore.h"
#include "catalogdb/Connection.h"
#include "catalogdb/Recordset.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qh {
namespace {

const QString kStrings = QStringLiteral("_Strings");

ToolRun RunImport(const QStringList& arguments) {
    return RunTool(QStringLiteral(QH_IMPORT_TOOL), arguments, 120000);
}

// Every version of the catalog's entries as its store reads them, without the numbers (which a
// server gives anew): entry, when, who, how, what it restored (by its place in the list) and
// the columns from the name to the stamp.
QStringList AllVersions(const Connection& connection, const QStringList& names) {
    QStringList all;
    for (const QString& name : names) {
        VersionHistory history;
        history = VersionsOf(connection.store(), kStrings, name);
        EXPECT_EQ(history.state, VersionHistory::State::Kept) << history.notice.toStdString();
        for (const EntryVersion& version : history.versions) {
            QStringList line{name, version.time.toString(Qt::ISODateWithMs), version.who,
                             QString(VersionKindLetter(version.kind))};
            qsizetype restored = -1;
            for (qsizetype i = 0; i < qsizetype(history.versions.size()); ++i) {
                if (version.restoredFrom &&
                    history.versions[size_t(i)].number == version.restoredFrom)
                    restored = i;
            }
            line << QString::number(restored);
            for (int c = kNameColumn; c <= kStampColumn; ++c)
                line << version.row.text(c);
            all << line.join(QStringLiteral(" | "));
        }
    }
    return all;
}

// Saves as the editor does: a description, or a restore of the entry's oldest version.
void Save(const Connection& connection, const QString& name, const QString& description,
          bool restoreOldest = false) {
    auto rows = std::make_unique<Recordset>();
    ASSERT_EQ(OpenTable(&connection, rows, kStrings, QString()), 0);
    while (!rows->AtEnd() && rows->CellText(kNameColumn) != name)
        rows->MoveNext();
    ASSERT_FALSE(rows->AtEnd());
    SaveNote note;
    if (restoreOldest) {
        VersionHistory history;
        history = VersionsOf(connection.store(), kStrings, name);
        ASSERT_FALSE(history.versions.empty());
        note.restoredFrom = history.versions.back().number;
        rows->SetCell(kDescriptionColumn, history.versions.back().row.text(kDescriptionColumn));
    } else {
        rows->SetCell(kDescriptionColumn, description);
    }
    ASSERT_EQ(rows->Update(note), 0);
}

void MakeHistory(const CatalogFixture& catalog) {
    std::unique_ptr<Connection> connection;
    ASSERT_EQ(catalog.Open(connection), 0);
    Save(*connection, QStringLiteral("Mid"), QStringLiteral("eins"));
    Save(*connection, QStringLiteral("Mid"), QStringLiteral("zwei"));
    Save(*connection, QStringLiteral("Left"), QStringLiteral("links"));
    Save(*connection, QStringLiteral("Mid"), QString(), true);
}

const QStringList kNames = {QStringLiteral("Left"), QStringLiteral("Mid"), QStringLiteral("Trim")};

TEST(VersionsImport, GoFromAFileToAServerAndBackWhole) {
    CatalogFixture file;
    file.AddStandardCatalog();
    MakeHistory(file);
    std::unique_ptr<Connection> source;
    ASSERT_EQ(file.Open(source), 0);
    const QStringList kept = AllVersions(*source, kNames);
    ASSERT_EQ(kept.size(), 6);

    CatalogFixture server(Engine::Postgres);
    const ToolRun up = RunImport({file.dbPath(), server.conninfo()});
    ASSERT_EQ(up.exitCode, 0) << up.err.toStdString();
    EXPECT_TRUE(up.out.contains(QStringLiteral("6 Versionen der Einträge übernommen.")))
        << up.out.toStdString();
    std::unique_ptr<Connection> onServer;
    ASSERT_EQ(server.Open(onServer), 0);
    EXPECT_EQ(AllVersions(*onServer, kNames), kept);

    // A save on the server goes on from there.
    Save(*onServer, QStringLiteral("Mid"), QStringLiteral("drei"));
    const QStringList onward = AllVersions(*onServer, kNames);
    ASSERT_EQ(onward.size(), 7);

    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("Data.mdb"));
    const ToolRun down = RunImport({server.conninfo(), copy});
    ASSERT_EQ(down.exitCode, 0) << down.err.toStdString();
    EXPECT_TRUE(down.out.contains(QStringLiteral("7 Versionen der Einträge übernommen.")))
        << down.out.toStdString();
    EXPECT_TRUE(QFile::exists(copy + QStringLiteral(".versionen")));
    std::unique_ptr<Connection> back;
    ASSERT_EQ(OpenConnection(back, CatalogChoice::File(copy)), 0);
    EXPECT_EQ(AllVersions(*back, kNames), onward);
    // The copy is a catalog of its own: its saves keep their versions beside it.
    Save(*back, QStringLiteral("Trim"), QStringLiteral("im Zug"));
    EXPECT_EQ(AllVersions(*back, kNames).size(), 9);
}

// A server without the versions (pg-setup.sh not run since they came) takes the catalog and
// the report says that its versions stayed behind.
TEST(VersionsImport, AServerWithoutVersionsTakesTheCatalogAndTheReportSaysSo) {
    CatalogFixture file;
    file.AddStandardCatalog();
    MakeHistory(file);
    CatalogFixture server(Engine::Postgres);
    server.Exec(QStringLiteral("DROP SCHEMA versionen CASCADE"));
    const ToolRun up = RunImport({file.dbPath(), server.conninfo()});
    ASSERT_EQ(up.exitCode, 0) << up.err.toStdString();
    EXPECT_TRUE(up.out.contains(QStringLiteral("Hinweis: Die 6 Versionen aus ")) &&
                up.out.contains(QStringLiteral("bewahrt keine Versionen")))
        << up.out.toStdString();
    EXPECT_EQ(server.Rows(kStrings).size(), 3u);

    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("Data.mdb"));
    const ToolRun down = RunImport({server.conninfo(), copy});
    ASSERT_EQ(down.exitCode, 0) << down.err.toStdString();
    EXPECT_TRUE(down.out.contains(QStringLiteral("bewahrt keine Versionen")));
    EXPECT_FALSE(QFile::exists(copy + QStringLiteral(".versionen")));
}

// A versions file that does not fit is not copied; the catalog comes over all the same.
TEST(VersionsImport, ADamagedVersionsFileStaysBehind) {
    CatalogFixture file;
    file.AddStandardCatalog();
    MakeHistory(file);
    WriteFile(file.dbPath() + QStringLiteral(".versionen"), QByteArray(5000, 'x'));
    CatalogFixture server(Engine::Postgres);
    const ToolRun up = RunImport({file.dbPath(), server.conninfo()});
    ASSERT_EQ(up.exitCode, 0) << up.err.toStdString();
    EXPECT_TRUE(up.out.contains(QStringLiteral("ist beschädigt")) &&
                up.out.contains(QStringLiteral("Ihre Versionen werden nicht übernommen")))
        << up.out.toStdString();
    EXPECT_EQ(server.Rows(kStrings).size(), 3u);
    EXPECT_EQ(ReadFile(file.dbPath() + QStringLiteral(".versionen")), QByteArray(5000, 'x'));
}

// A save cut off by a power cut left the versions file with its hot journal: the import plays it
// back and copies the versions as the last whole save left them.
TEST(VersionsImport, ASaveCutOffIsPlayedBackAndTheVersionsComeAlong) {
    CatalogFixture file;
    file.AddStandardCatalog();
    MakeHistory(file);
    LeaveHotJournal(file.dbPath() + QStringLiteral(".versionen"),
                    QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM "
                                   "n WHERE i < 300) INSERT INTO fassungen (tabelle, zeit, wer, "
                                   "art, name, beschreibung) SELECT '_Strings', 'x', 'y', 'E', "
                                   "'Left', hex(randomblob(2000)) FROM n"));
    CatalogFixture server(Engine::Postgres);
    const ToolRun up = RunImport({file.dbPath(), server.conninfo()});
    ASSERT_EQ(up.exitCode, 0) << up.err.toStdString();
    EXPECT_TRUE(up.out.contains(QStringLiteral("6 Versionen der Einträge übernommen.")))
        << up.out.toStdString();
}

// The copy never takes the place of a file beside its target.
TEST(VersionsImport, AVersionsFileBesideTheTargetIsNeverReplaced) {
    CatalogFixture server(Engine::Postgres);
    server.AddStandardCatalog();
    MakeHistory(server);
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("Data.mdb"));
    WriteFile(copy + QStringLiteral(".versionen"), "gehört jemand anderem");
    const ToolRun down = RunImport({server.conninfo(), copy});
    EXPECT_EQ(down.exitCode, 1);
    EXPECT_TRUE(down.err.contains(QStringLiteral("wird nicht überschrieben")))
        << down.err.toStdString();
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(ReadFile(copy + QStringLiteral(".versionen")), QByteArray("gehört jemand anderem"));
}

} // namespace
} // namespace qh
