#include "TestSupport.h"
#include "catalogimport/JetImport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace qh {
namespace {

// The reading process the converter started, once it runs: its process id, or 0.
qint64 ReadingChild(qint64 converter) {
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(converter));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    return children.readAll().trimmed().split(' ').value(0).toLongLong();
}

// How many bytes a process has written so far.
long long BytesWritten(qint64 pid) {
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("wchar: "))
            return line.mid(7).toLongLong();
    }
    return -1;
}

// Whether a process still runs (and is not a zombie waiting to be reaped).
bool Running(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end > 0 && line.mid(end + 2, 1) != "Z";
}

bool ConvertedWhole(const TracedRun& run) {
    return run.started && !run.killed && run.exitCode == 0;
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
// the whole new catalog with the Access file kept beside it; running it again finishes it. The
// converter is killed before each of its calls that change files in turn, and while its
// reading process runs: as soon as it runs, and once it has written the new catalog.
TEST(KillDuringConversion, DataMdbIsAlwaysTheOldOrTheWholeNewFile) {
    if (!CanTrace())
        GTEST_SKIP() << "this machine lets no process trace another";
    ASSERT_TRUE(ExpectedTables().ok);
    CatalogFixture folder;
    CopyAccessSample(QStringLiteral("nwind.mdb"), folder.dbPath());
    const QByteArray original = folder.FileBytes();
    const QString converter = QStringLiteral(QH_CONVERTER_PATH);

    const TracedRun full = RunKillingAtFileChange(converter, {folder.dbPath()}, 0);
    ASSERT_TRUE(ConvertedWhole(full));
    ASSERT_GT(full.changes, 0);
    const long long catalogSize = QFileInfo(folder.dbPath()).size();

    // Kill points: before each call that changes files, then the two in the reading process's
    // life.
    struct KillPoint {
        int call = 0;
        std::function<bool(qint64)> when;
        std::string what;
    };
    std::vector<KillPoint> points;
    for (int call = 1; call <= full.changes; ++call)
        points.push_back({call, {}, "before call " + std::to_string(call)});
    points.push_back(
        {0, [](qint64 pid) { return ReadingChild(pid) != 0; }, "as the reading process runs"});
    // (Or, should it end before it is seen to have written, as soon as it has ended: still
    // before the converter does anything with the work file.)
    qint64 reader = 0;
    points.push_back({0,
                      [catalogSize, &reader](qint64 pid) {
                          if (const qint64 child = ReadingChild(pid); child != 0)
                              reader = child;
                          if (reader == 0)
                              return false;
                          const long long written = BytesWritten(reader);
                          return written < 0 || written >= catalogSize || !Running(reader);
                      },
                      "once the reading process has written the catalog"});

    int convertedByKilledRun = 0;
    int wholeWorkFilesLeft = 0;
    for (const KillPoint& point : points) {
        SCOPED_TRACE(point.what);
        for (const QString& name : QDir(folder.dir()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(folder.dir() + QLatin1Char('/') + name);
        WriteFile(folder.dbPath(), original);

        const TracedRun run =
            RunKillingAtFileChange(converter, {folder.dbPath()}, point.call, point.when);
        ASSERT_TRUE(run.killed) << "the converter was killed in the middle of its work";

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
            ASSERT_TRUE(ConvertedWhole(RunKillingAtFileChange(converter, {folder.dbPath()}, 0)));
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
        // The work file has no name until it is whole. Linux cannot put an unnamed file in the
        // place of another in one step: the whole file gets a hidden name of its own first, and
        // a kill just before the rename leaves it there, whole. Nothing else stays behind.
        for (const QString& name : QDir(folder.dir())
                                       .entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                  QDir::Hidden | QDir::System)) {
            if (name.startsWith(QLatin1String(".quandor-")) &&
                name.endsWith(QLatin1String(".neu"))) {
                ++wholeWorkFilesLeft;
                QString error;
                EXPECT_TRUE(VerifyImportedCatalog(folder.dir() + QLatin1Char('/') + name,
                                                  ExpectedTables(), &error))
                    << error.toStdString();
                continue;
            }
            EXPECT_TRUE(name == QLatin1String("Data.mdb") || name.startsWith("Data.mdb.jet"))
                << name.toStdString();
        }
    }
    // Kills before the rename left the Access file, after it the new catalog.
    EXPECT_GT(convertedByKilledRun, 0);
    EXPECT_LE(wholeWorkFilesLeft, 1) << "only a kill right before the rename leaves a work file";
    std::printf("%zu kills: before each of the converter's %d calls that change files and twice "
                "while it reads; %d left the new catalog in place, %d a whole work file beside "
                "the Access file\n",
                points.size(), full.changes, convertedByKilledRun, wholeWorkFilesLeft);
}

} // namespace
} // namespace qh
