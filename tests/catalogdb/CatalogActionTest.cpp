// What one action of the user is to the store: its calls wait for a lock another program holds
// once together, never once per table.
#include "catalogdb/CatalogAction.h"
#include "TestSupport.h"
#include "catalogdb/CatalogColumns.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/Connection.h"
#include "catalogdb/Recordset.h"
#include "catalogdb/TableSnapshot.h"

#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>

namespace qh {
namespace {

constexpr int kBoundMs = 300;
constexpr int kTables = 20;

QString TableName(int i) {
    return QStringLiteral("_K%1").arg(i, 2, 10, QLatin1Char('0'));
}

class LockedFile : public testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < kTables; ++i)
            catalog.AddCategory(TableName(i), {Entry::Full(QStringLiteral("F"))});
        ASSERT_EQ(catalog.Open(connection), 0);
    }
    // Reads one table; true when the read failed as a catalog in use.
    bool ReadRefusedAsBusy(int i) {
        TableSnapshot rows;
        const StoreError error =
            rows.Read(*connection, TableName(i), QString(), {kNameColumn}, TableKind::Table);
        return IsStoreFailure(error) &&
               error.words().contains(QStringLiteral("von einem anderen Programm benutzt"));
    }

    CatalogFixture catalog;
    std::unique_ptr<Connection> connection;
    const ShortLockWait wait{kBoundMs};
};

TEST_F(LockedFile, TheTablesOfOneActionWaitForTheLockOnceTogether) {
    WriteLock lock(catalog.dbPath());
    QElapsedTimer clock;
    clock.start();
    {
        const CatalogAction action(connection);
        for (int i = 0; i < kTables; ++i)
            EXPECT_TRUE(ReadRefusedAsBusy(i)) << i;
    }
    const qint64 took = clock.elapsed();
    EXPECT_GE(took, kBoundMs) << "it waited for the lock before it gave up";
    // Waiting for each table would take the bound twenty times.
    EXPECT_LT(took, kTables * kBoundMs / 2) << "waited " << took << " ms";
}

TEST_F(LockedFile, ANewActionWaitsAgainAndCallsOutsideOfActionsEachOnTheirOwn) {
    WriteLock lock(catalog.dbPath());
    for (int round = 0; round < 2; ++round) {
        QElapsedTimer clock;
        clock.start();
        const CatalogAction action(connection);
        EXPECT_TRUE(ReadRefusedAsBusy(0));
        EXPECT_GE(clock.elapsed(), kBoundMs) << "action " << round;
    }
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(ReadRefusedAsBusy(i));
    EXPECT_GE(clock.elapsed(), 3 * kBoundMs);
    lock.Release();
    const CatalogAction action(connection);
    EXPECT_FALSE(ReadRefusedAsBusy(0)) << "the lock let go, the table reads";
}

// A lock let go while the action waits is taken, and the action reads on. The bound is far
// longer than the other program holds the lock, however slowly the machine runs.
TEST_F(LockedFile, ALockLetGoWithinTheBoundIsTaken) {
    const ShortLockWait longBound{60000};
    TableLock lock(catalog, TableName(0));
    const CatalogAction action(connection);
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(kBoundMs / 10));
        lock.Release();
    });
    EXPECT_FALSE(ReadRefusedAsBusy(0));
    letGo.join();
}

// A file put in the catalog's place while an action runs, after its start looked: the write
// that SQLite refuses (the file it has open is no longer the catalog's) says what happened, and
// the new file is not written either.
TEST(ReplacedFile, AWriteRefusedBecauseTheFileWasReplacedMeanwhileSaysSo) {
    CatalogFixture catalog;
    CatalogFixture other;
    catalog.AddStandardCatalog();
    other.AddStandardCatalog();
    std::unique_ptr<Connection> connection;
    ASSERT_EQ(catalog.Open(connection), 0);
    const CatalogAction action(connection);
    auto rows = std::make_unique<Recordset>();
    ASSERT_EQ(OpenTable(connection.get(), rows, QStringLiteral("_Strings"), QString()), 0);
    ASSERT_EQ(std::rename(QFile::encodeName(other.dbPath()).constData(),
                          QFile::encodeName(catalog.dbPath()).constData()),
              0);
    const QByteArray now = catalog.FileBytes();
    ASSERT_EQ(rows->SetCell(kDescriptionColumn, QStringLiteral("neu")), 0);
    const StoreError refused = rows->Update();
    EXPECT_EQ(refused.code, kCatalogReplaced) << refused.words().toStdString();
    EXPECT_TRUE(refused.words().contains(QStringLiteral("ersetzt")))
        << refused.words().toStdString();
    EXPECT_EQ(catalog.FileBytes(), now);
}

} // namespace
} // namespace qh
