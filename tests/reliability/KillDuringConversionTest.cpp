#include "TestSupport.h"
#include "catalogimport/JetImport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>

namespace qh {
namespace {

bool RunConverter(const QString& database, int killAfterMs, bool* killed) {
    QProcess converter;
    converter.start(QStringLiteral(QH_CONVERTER_PATH), {database});
    if (!converter.waitForStarted(5000))
        return false;
    if (killAfterMs >= 0) {
        QThread::msleep(ulong(killAfterMs));
        *killed = converter.state() == QProcess::Running;
        converter.kill(); // SIGKILL
    }
    return converter.waitForFinished(60000) && converter.exitStatus() == QProcess::NormalExit &&
           converter.exitCode() == 0;
}

// The table names and row counts the Access sample holds.
const ImportReport& ExpectedTables() {
    static const ImportReport report = [] {
        QTemporaryDir dir;
        return ImportAccessCatalog(AccessSample(QStringLiteral("nwind.mdb")),
                                   dir.filePath(QStringLiteral("expected.sqlite")));
    }();
    return report;
}

// A conversion killed at any moment leaves Data.mdb either as the untouched Access file or as
// the whole new catalog with the Access file kept beside it; running it again finishes it.
TEST(KillDuringConversion, DataMdbIsAlwaysTheOldOrTheWholeNewFile) {
    ASSERT_TRUE(ExpectedTables().ok);
    CatalogFixture folder;
    CopyAccessSample(QStringLiteral("nwind.mdb"), folder.dbPath());
    const QByteArray original = folder.FileBytes();

    QElapsedTimer clock;
    clock.start();
    bool unused = false;
    ASSERT_TRUE(RunConverter(folder.dbPath(), -1, &unused));
    const int fullRunMs = int(clock.elapsed());

    QRandomGenerator random(20261222);
    constexpr int kRounds = 20;
    int killedMidWork = 0;
    int convertedByKilledRun = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (const QString& name : QDir(folder.dir()).entryList(QDir::Files))
            QFile::remove(folder.dir() + QLatin1Char('/') + name);
        WriteFile(folder.dbPath(), original);

        bool killed = false;
        RunConverter(folder.dbPath(), int(random.bounded(fullRunMs * 3 / 2)), &killed);
        killedMidWork += killed ? 1 : 0;

        const QByteArray after = folder.FileBytes();
        const bool converted = after.startsWith("SQLite format 3");
        if (converted) {
            QString error;
            EXPECT_TRUE(VerifyImportedCatalog(folder.dbPath(), ExpectedTables(), &error))
                << error.toStdString();
            EXPECT_EQ(ReadFile(folder.dbPath() + QStringLiteral(".jet")), original);
        } else {
            ASSERT_EQ(after, original);
            // The next start offers the conversion again, and it finishes.
            ASSERT_TRUE(RunConverter(folder.dbPath(), -1, &unused));
            QString error;
            EXPECT_TRUE(VerifyImportedCatalog(folder.dbPath(), ExpectedTables(), &error))
                << error.toStdString();
            const QStringList backups =
                QDir(folder.dir()).entryList({QStringLiteral("Data.mdb.jet*")}, QDir::Files);
            ASSERT_FALSE(backups.isEmpty());
            for (const QString& backup : backups)
                EXPECT_EQ(ReadFile(folder.dir() + QLatin1Char('/') + backup), original);
        }
        convertedByKilledRun += converted ? 1 : 0;
        // The work file has no name until it is whole: a killed run leaves nothing behind.
        for (const QString& name :
             QDir(folder.dir())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            EXPECT_TRUE(name == QLatin1String("Data.mdb") || name.startsWith("Data.mdb.jet"))
                << name.toStdString();
    }
    EXPECT_GT(killedMidWork, kRounds / 2) << "the converter was killed while it worked";
    std::printf("%d of %d kills hit a running conversion (a full one takes %d ms); %d rounds "
                "ended with the new catalog in place\n",
                killedMidWork, kRounds, fullRunMs, convertedByKilledRun);
}

} // namespace
} // namespace qh
