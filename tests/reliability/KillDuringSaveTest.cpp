#include "TestSupport.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>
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

// A process killed while it saves leaves every row either as it was or as it was meant to be.
TEST(KillDuringSave, EveryRowIsWholeAfterAKill) {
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

    QRandomGenerator random(20261222);
    constexpr int kRounds = 25;
    int killedMidWork = 0;
    for (int round = 0; round < kRounds; ++round) {
        QProcess saver;
        saver.start(QStringLiteral(QH_SAVER_PATH), {catalog.dbPath(), QStringLiteral("_Kill")});
        ASSERT_TRUE(saver.waitForStarted(5000));
        QThread::msleep(5 + random.bounded(60));
        killedMidWork += saver.state() == QProcess::Running ? 1 : 0;
        saver.kill(); // SIGKILL
        ASSERT_TRUE(saver.waitForFinished(5000));

        ASSERT_EQ(IntegrityCheck(catalog.dbPath()), QStringLiteral("ok")) << "round " << round;
        std::vector<QStringList> columns;
        for (int column = 1; column <= 8; ++column)
            columns.push_back(catalog.Column(QStringLiteral("_Kill"), column));
        ASSERT_EQ(columns[0].size(), 20) << "round " << round;
        for (int row = 0; row < 20; ++row) {
            EXPECT_EQ(columns[0].at(row), QStringLiteral("Zeile") + QString::number(row));
            for (int column = 2; column <= 8; ++column)
                EXPECT_EQ(columns[size_t(column - 1)].at(row), columns[1].at(row))
                    << "round " << round << " row " << row << " column " << column;
        }
    }
    EXPECT_GT(killedMidWork, kRounds / 2) << "the saver was killed while it worked";
    EXPECT_EQ(catalog.Column(QStringLiteral("_Andere"), 2), otherBefore);
    std::printf("%d of %d kills hit a running save loop\n", killedMidWork, kRounds);
}

} // namespace
} // namespace qh
