#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace qh {
namespace {

// A program folder of its own: a copy of the program beside a catalog.
struct ProgramFolder {
    CatalogFixture catalog;
    QString program = catalog.dir() + QStringLiteral("/quandor-hilfe");
    ProgramFolder() {
        catalog.AddStandardCatalog();
        EXPECT_TRUE(QFile::copy(QStringLiteral(QH_APP_PATH), program));
    }
};

// The real program; its copies share a private runtime folder, where their locks lie apart
// from any other run.
class SecondCopy : public testing::Test {
protected:
    SecondCopy() {
        mEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), mLockDir.path());
        mEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    ~SecondCopy() override {
        for (const auto& copy : mCopies) {
            copy->terminate();
            if (!copy->waitForFinished(5000))
                copy->kill();
            copy->waitForFinished(5000);
        }
    }

    QProcess& Start(const QString& program, const QStringList& arguments = {}) {
        mCopies.push_back(std::make_unique<QProcess>());
        QProcess& copy = *mCopies.back();
        copy.setProcessEnvironment(mEnvironment);
        copy.start(program, arguments);
        EXPECT_TRUE(copy.waitForStarted(5000));
        return copy;
    }

    // Waits until `count` copies hold their locks.
    bool LocksTaken(qsizetype count) {
        return QTest::qWaitFor(
            [&] { return QDir(mLockDir.path()).entryList(QDir::Files).size() >= count; }, 30000);
    }

private:
    QTemporaryDir mLockDir;
    QProcessEnvironment mEnvironment = QProcessEnvironment::systemEnvironment();
    std::vector<std::unique_ptr<QProcess>> mCopies;
};

// A copy that holds its catalog open has taken its lock and opened the catalog: it is past
// every point where it could end by itself, and it runs until it is closed.

// Twice on the same folder: the second copy ends at once with status 1, having asked the first
// to bring its window to the front, and says so; the first runs on.
TEST_F(SecondCopy, EndsAtOnceAndBringsTheFirstToTheFront) {
    const ProgramFolder folder;
    QProcess& first = Start(folder.program);
    ASSERT_TRUE(LocksTaken(1)) << "the first copy takes its lock";
    ASSERT_TRUE(WaitUntilHoldsOpen(first, folder.catalog.dbPath())) << "the first copy is up";

    QProcess& second = Start(folder.program, {QStringLiteral("Strings.Left")});
    ASSERT_TRUE(second.waitForFinished(30000) || second.state() == QProcess::NotRunning)
        << "the second copy ends by itself";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(second.readAllStandardError()),
              QStringLiteral("quandor-hilfe läuft schon für den Ordner ") + folder.catalog.dir() +
                  QStringLiteral("; sein Fenster ist jetzt vorn.\n"));
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_TRUE(HoldsOpen(first.processId(), folder.catalog.dbPath()));
}

// Two folders with two catalogs: both copies run side by side.
TEST_F(SecondCopy, AnotherFoldersCopyRunsBesideIt) {
    const ProgramFolder one;
    const ProgramFolder other;
    QProcess& first = Start(one.program);
    ASSERT_TRUE(WaitUntilHoldsOpen(first, one.catalog.dbPath()));
    QProcess& second = Start(other.program);
    EXPECT_TRUE(LocksTaken(2)) << "the second folder's copy takes a lock of its own";
    EXPECT_TRUE(WaitUntilHoldsOpen(second, other.catalog.dbPath()))
        << "the second folder's copy runs on and opens its catalog";
    EXPECT_EQ(second.state(), QProcess::Running);
    EXPECT_EQ(first.state(), QProcess::Running);
}

} // namespace
} // namespace qh
