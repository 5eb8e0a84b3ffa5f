#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

namespace qh {
namespace {

ToolRun Install(const QString& prefix) {
    return RunTool(QStringLiteral(QH_CMAKE),
                   {QStringLiteral("--install"), QStringLiteral(QH_BUILD_DIR),
                    QStringLiteral("--prefix"), prefix});
}

// Whether the process holds the file open, as the program does with its catalog for its
// whole run once it could open it.
bool HoldsOpen(qint64 pid, const QString& path) {
    const QString fdDir = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QFileInfo& fd : QDir(fdDir).entryInfoList(QDir::System | QDir::Files)) {
        if (QFileInfo(fd.symLinkTarget()).canonicalFilePath() ==
            QFileInfo(path).canonicalFilePath())
            return true;
    }
    return false;
}

void AddEntry(const QString& catalog) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(catalog.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "INSERT INTO _Strings (Function, Beschreibung) VALUES "
                           "('Eigene', 'nach der Installation eingetragen')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

TEST(Install, PutsTheProgramItsCatalogAndItsDesktopFilesInPlace) {
    QTemporaryDir prefix;
    const ToolRun install = Install(prefix.path());
    ASSERT_EQ(install.exitCode, 0) << install.err.toStdString();

    const QDir root(prefix.path());
    const QString program = root.filePath(QStringLiteral(QH_INSTALL_PROGRAM));
    for (const char* file : {"quandor-hilfe", "quandor-import"})
        EXPECT_TRUE(QFileInfo(program + QLatin1Char('/') + QLatin1String(file)).isExecutable())
            << file;
    EXPECT_TRUE(ReadFile(program + QStringLiteral("/Data.mdb")).startsWith("SQLite format 3"));
    for (const char* licence : {"THIRD-PARTY.txt", "LGPL-3", "GPL-3", "LGPL-2", "LGPL-2.1"})
        EXPECT_TRUE(
            QFileInfo::exists(program + QStringLiteral("/Lizenzen/") + QLatin1String(licence)))
            << licence;

    const QFileInfo launcher(root.filePath(QStringLiteral(QH_INSTALL_BIN "/quandor-hilfe")));
    EXPECT_TRUE(launcher.isSymLink());
    // Relative, so that it holds wherever the prefix is moved or staged.
    char link[4096] = {};
    ASSERT_GT(::readlink(launcher.filePath().toUtf8().constData(), link, sizeof link - 1), 0);
    EXPECT_NE(link[0], '/') << link;
    EXPECT_EQ(launcher.canonicalFilePath(),
              QFileInfo(program + QStringLiteral("/quandor-hilfe")).canonicalFilePath());

    const QString share = root.filePath(QStringLiteral(QH_INSTALL_SHARE));
    EXPECT_TRUE(QFileInfo::exists(
        share + QStringLiteral("/icons/hicolor/scalable/apps/quandor-hilfe.svg")));
    const QString desktopFile = share + QStringLiteral("/applications/quandor-hilfe.desktop");
    const ToolRun validate = RunTool(QStringLiteral("desktop-file-validate"), {desktopFile});
    EXPECT_EQ(validate.exitCode, 0) << validate.out.toStdString();
    EXPECT_EQ(validate.out + validate.err, QString());
    const QString desktop = QString::fromUtf8(ReadFile(desktopFile));
    EXPECT_TRUE(desktop.contains(QStringLiteral("\nExec=\"") + program +
                                 QStringLiteral("/quandor-hilfe\"\n")))
        << desktop.toStdString();
    EXPECT_TRUE(desktop.contains(QStringLiteral("\nCategories=Development;Documentation;\n")));
}

// The installed program, started through its launcher, runs on the catalog in its own folder;
// a second install keeps that catalog with the edits made to it.
TEST(Install, TheInstalledProgramRunsOnItsCatalogAndASecondInstallKeepsIt) {
    QTemporaryDir prefix;
    ASSERT_EQ(Install(prefix.path()).exitCode, 0);
    const QDir root(prefix.path());
    const QString catalog = root.filePath(QStringLiteral(QH_INSTALL_PROGRAM "/Data.mdb"));

    QTemporaryDir privateTemp; // its own single-copy lock, apart from other tests
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("TMPDIR"), privateTemp.path());
    program.setProcessEnvironment(environment);
    program.start(root.filePath(QStringLiteral(QH_INSTALL_BIN "/quandor-hilfe")),
                  {QStringLiteral("Strings.Left")});
    ASSERT_TRUE(program.waitForStarted(10000));
    QElapsedTimer clock;
    clock.start();
    bool opened = false;
    while (!opened && clock.elapsed() < 20000 && program.state() == QProcess::Running) {
        opened = HoldsOpen(program.processId(), catalog);
        QThread::msleep(50);
    }
    EXPECT_TRUE(opened) << "the installed program opened " << catalog.toStdString();
    EXPECT_EQ(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished(10000);

    AddEntry(catalog);
    const QByteArray edited = ReadFile(catalog);
    const ToolRun again = Install(prefix.path());
    ASSERT_EQ(again.exitCode, 0) << again.out.toStdString() << again.err.toStdString();
    EXPECT_TRUE(again.out.contains(QStringLiteral("Kept: ")))
        << again.out.toStdString() << again.err.toStdString();
    EXPECT_EQ(ReadFile(catalog), edited);

    // Without a catalog the install lays the sample down again.
    ASSERT_TRUE(QFile::remove(catalog));
    ASSERT_EQ(Install(prefix.path()).exitCode, 0);
    EXPECT_TRUE(ReadFile(catalog).startsWith("SQLite format 3"));
    EXPECT_NE(ReadFile(catalog), edited);
}

} // namespace
} // namespace qh
