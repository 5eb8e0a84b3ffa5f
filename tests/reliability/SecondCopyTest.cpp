#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace qh {
namespace {

// The real program, twice: the second copy ends at once, the first runs on.
TEST(SecondCopy, EndsAtOnceAndLeavesTheFirstAlone) {
    CatalogFixture catalog;
    catalog.AddStandardCatalog();
    const QString program = catalog.dir() + QStringLiteral("/quandor-hilfe");
    ASSERT_TRUE(QFile::copy(QStringLiteral(QH_APP_PATH), program));
    QTemporaryDir lockDir; // the lock of this test's copies, apart from any other run
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), lockDir.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !QDir(lockDir.path()).entryList(QDir::Files).isEmpty(); }, 10000))
        << "the first copy takes its lock";
    QThread::msleep(300);

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(program, {QStringLiteral("Strings.Left")});
    ASSERT_TRUE(second.waitForFinished(10000)) << "the second copy ends by itself";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();
    if (!first.waitForFinished(5000))
        first.kill();
    first.waitForFinished(5000);
}

} // namespace
} // namespace qh
