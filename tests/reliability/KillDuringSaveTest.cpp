#include "TestSupport.h"
#include "catalogdb/CatalogStore.h"
#include "catalogdb/Connection.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <set>
#include <sqlite3.h>

namespace qh {
namespace {

QString IntegrityCheck(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
    QString result;
    while (sqlite3_step(st) == SQLITE_ROW)
        result += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return result;
}

// The versions of each row of the table, newest first, as the program reads them (which plays a
// journal a kill left back into its file first).
std::vector<std::vector<EntryVersion>> VersionsOfRows(const CatalogFixture& catalog,
                                                      const QString& table, int rows) {
    std::unique_ptr<Connection> connection;
    EXPECT_EQ(catalog.Open(connection), 0);
    std::vector<std::vector<EntryVersion>> versions;
    for (int row = 0; row < rows; ++row) {
        VersionHistory history =
            VersionsOf(connection->store(), table, QStringLiteral("Zeile") + QString::number(row));
        EXPECT_EQ(history.state, VersionHistory::State::Kept) << history.notice.toStdString();
        versions.push_back(std::move(history.versions));
    }
    return versions;
}

// A process killed while it saves leaves every row either as it was or as it was meant to be,
// and its versions with it: a row the kill left as it was has no new version, a row saved has
// its text as its newest version. The catalog and its versions file are two files committed
// together.
// It is killed before each of its calls that change files in turn (spread over two passes
// through the table when there are more calls than rounds), so that every step of a save, the
// journal's and the database's writes and syncs alike, is cut off once.
TEST(KillDuringSave, EveryRowIsWholeAfterAKill) {
    if (!CanTrace())
        GTEST_SKIP() << "this machine lets no process trace another";
    CatalogFixture catalog;
    std::vector<Entry> rows;
    for (int i = 0; i < 20; ++i) {
        Entry e = Entry::Full(QStringLiteral("Zeile") + QString::number(i));
        e.description = e.declaration = e.arguments = e.returnValue = e.notes = e.example =
            e.stamp = QStringLiteral("v0");
        rows.push_back(e);
    }
    catalog.AddCategory(QStringLiteral("_Kill"), rows);
    catalog.AddCategory(QStringLiteral("_Andere"), {Entry::Full(QStringLiteral("Bleibt"))});
    const QStringList otherBefore = catalog.Column(QStringLiteral("_Andere"), 2);
    const QStringList saver{catalog.dbPath(), QStringLiteral("_Kill")};

    // One pass through the table, to count its calls.
    const TracedRun pass = RunKillingAtFileChange(QStringLiteral(QH_SAVER_PATH),
                                                  saver + QStringList{QStringLiteral("1")}, 0);
    ASSERT_EQ(pass.exitCode, 0);
    ASSERT_GT(pass.changes, 20) << "every save writes";

    constexpr int kRounds = 40;
    const int points = 2 * pass.changes;
    std::set<QString> versionsSeen;
    int roundsWithMixedRows = 0;
    for (int round = 0; round < kRounds; ++round) {
        catalog.Exec(QStringLiteral(
            "UPDATE _Kill SET Beschreibung = 'v0', Deklaration = 'v0', Argumente = 'v0', "
            "Rueckgabe = 'v0', Hinweise = 'v0', Beispiel = 'v0', Stand = 'v0'"));
        const std::vector<std::vector<EntryVersion>> kept =
            VersionsOfRows(catalog, QStringLiteral("_Kill"), 20);
        const int killAt = 1 + int((long long)(points - 1) * round / (kRounds - 1));
        SCOPED_TRACE("round " + std::to_string(round) + ", killed at call " +
                     std::to_string(killAt));
        const TracedRun run = RunKillingAtFileChange(
            QStringLiteral(QH_SAVER_PATH), saver + QStringList{QStringLiteral("3")}, killAt);
        ASSERT_TRUE(run.killed) << "the saver was killed in the middle of its work";
        // (Every round starts from the rows as they were made, below.)

        ASSERT_EQ(IntegrityCheck(catalog.dbPath()), QStringLiteral("ok"));
        std::vector<QStringList> columns;
        for (int column = 1; column <= 8; ++column)
            columns.push_back(catalog.Column(QStringLiteral("_Kill"), column));
        ASSERT_EQ(columns[0].size(), 20);
        for (int row = 0; row < 20; ++row) {
            EXPECT_EQ(columns[0].at(row), QStringLiteral("Zeile") + QString::number(row));
            for (int column = 2; column <= 8; ++column)
                EXPECT_EQ(columns[size_t(column - 1)].at(row), columns[1].at(row))
                    << "row " << row << " column " << column;
        }
        if (QFile::exists(catalog.dbPath() + QStringLiteral(".versionen"))) {
            ASSERT_EQ(IntegrityCheck(catalog.dbPath() + QStringLiteral(".versionen")),
                      QStringLiteral("ok"));
        }
        const std::vector<std::vector<EntryVersion>> now =
            VersionsOfRows(catalog, QStringLiteral("_Kill"), 20);
        for (int row = 0; row < 20; ++row) {
            SCOPED_TRACE("row " + std::to_string(row));
            if (now[size_t(row)].size() == kept[size_t(row)].size()) {
                EXPECT_EQ(columns[1].at(row), QStringLiteral("v0")) << "saved without a version";
                continue;
            }
            ASSERT_GT(now[size_t(row)].size(), kept[size_t(row)].size());
            const EntryVersion& newest = now[size_t(row)].front();
            for (int column = 2; column <= 8; ++column)
                EXPECT_EQ(newest.row.text(column), columns[size_t(column - 1)].at(row))
                    << "column " << column << " of the newest version";
        }
        std::set<QString> versions;
        for (const QString& text : columns[1])
            versions.insert(text.section(QLatin1Char(' '), 0, 0));
        roundsWithMixedRows += versions.size() > 1 ? 1 : 0;
        versionsSeen.insert(versions.begin(), versions.end());
    }
    // The kills fell before the first save, between saves of one pass and in the second pass.
    EXPECT_TRUE(versionsSeen.count(QStringLiteral("v0")));
    EXPECT_TRUE(versionsSeen.count(QStringLiteral("v2")));
    EXPECT_GT(roundsWithMixedRows, kRounds / 2);
    EXPECT_EQ(catalog.Column(QStringLiteral("_Andere"), 2), otherBefore);
    std::printf("%d rounds, killed before calls 1 to %d (%d per pass); %d rounds left rows of "
                "two versions\n",
                kRounds, points, pass.changes, roundsWithMixedRows);
}

} // namespace
} // namespace qh
