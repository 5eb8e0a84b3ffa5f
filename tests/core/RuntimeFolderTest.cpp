#include "core/RuntimeFolder.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qh {
namespace {

QString UserName() {
    const passwd* entry = ::getpwuid(::geteuid());
    return entry ? QFile::decodeName(entry->pw_name) : QString::number(::geteuid());
}

int ModeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777)
                                                                    : -1;
}

// Each case runs with its own temporary folder as TMPDIR and no XDG_RUNTIME_DIR; the test
// process's own values come back afterwards.
class RuntimeFolder : public testing::Test {
protected:
    RuntimeFolder()
        : mOldRuntime(qgetenv("XDG_RUNTIME_DIR")),
          mHadRuntime(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")), mOldTmp(qgetenv("TMPDIR")),
          mHadTmp(qEnvironmentVariableIsSet("TMPDIR")) {
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(mTmp.path()));
    }
    ~RuntimeFolder() override {
        mHadRuntime ? qputenv("XDG_RUNTIME_DIR", mOldRuntime) : qunsetenv("XDG_RUNTIME_DIR");
        mHadTmp ? qputenv("TMPDIR", mOldTmp) : qunsetenv("TMPDIR");
    }
    QString Expected() const { return mTmp.path() + QStringLiteral("/runtime-") + UserName(); }

    QTemporaryDir mTmp;

private:
    QByteArray mOldRuntime;
    bool mHadRuntime;
    QByteArray mOldTmp;
    bool mHadTmp;
};

TEST_F(RuntimeFolder, MakesAPrivateFolderAndNamesIt) {
    EXPECT_EQ(PrepareRuntimeFolder(), Expected());
    EXPECT_EQ(qgetenv("XDG_RUNTIME_DIR"), QFile::encodeName(Expected()));
    EXPECT_EQ(ModeOf(Expected()), 0700);
}

TEST_F(RuntimeFolder, TightensItsOwnFolderThatOthersCouldRead) {
    ASSERT_TRUE(QDir().mkdir(Expected()));
    ASSERT_EQ(::chmod(QFile::encodeName(Expected()).constData(), 0755), 0);
    EXPECT_EQ(PrepareRuntimeFolder(), Expected());
    EXPECT_EQ(ModeOf(Expected()), 0700);
}

// A link in the shared temporary folder may lead anywhere: Qt is left to refuse it aloud.
TEST_F(RuntimeFolder, LeavesALinkAlone) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), Expected()));
    EXPECT_EQ(PrepareRuntimeFolder(), QString());
    EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"));
    EXPECT_EQ(ModeOf(elsewhere.path()), 0700);
}

TEST_F(RuntimeFolder, KeepsAFolderTheSessionNamed) {
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(mTmp.path()));
    EXPECT_EQ(PrepareRuntimeFolder(), QString());
    EXPECT_EQ(qgetenv("XDG_RUNTIME_DIR"), QFile::encodeName(mTmp.path()));
    EXPECT_FALSE(QFileInfo::exists(Expected()));
}

// The real program started as root is, or as a service would be: no session, no
// XDG_RUNTIME_DIR. It prints nothing while it opens its catalog and shows its window.
TEST(QuietStart, TheProgramPrintsNothingWithoutARuntimeFolder) {
    test::CatalogFixture catalog;
    catalog.AddStandardCatalog();
    const QString program = catalog.dir() + QStringLiteral("/quandor-hilfe");
    ASSERT_TRUE(QFile::copy(QStringLiteral(QH_APP_PATH), program));
    QTemporaryDir tmp;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("TMPDIR"), tmp.path());
    // The test's own platform: offscreen on a screen of a desktop's size (see TestMain).
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), qEnvironmentVariable("QT_QPA_PLATFORM"));
    QProcess run;
    run.setProcessEnvironment(environment);
    run.start(program, {QStringLiteral("Strings.Left")});
    ASSERT_TRUE(run.waitForStarted(5000));
    // Once the catalog is open the start is past Qt's set-up and the catalog's opening.
    const QString fds = QStringLiteral("/proc/%1/fd").arg(run.processId());
    const bool opened = QTest::qWaitFor(
        [&] {
            for (const QFileInfo& fd : QDir(fds).entryInfoList(QDir::Files | QDir::System))
                if (fd.symLinkTarget() == catalog.dbPath())
                    return true;
            return false;
        },
        20000);
    run.terminate();
    run.waitForFinished(10000);
    EXPECT_TRUE(opened) << "the program opens its catalog";
    EXPECT_EQ(QString::fromLocal8Bit(run.readAllStandardError()), QString());
    EXPECT_EQ(QString::fromLocal8Bit(run.readAllStandardOutput()), QString());
    EXPECT_EQ(ModeOf(tmp.path() + QStringLiteral("/runtime-") + UserName()), 0700);
}

} // namespace
} // namespace qh
