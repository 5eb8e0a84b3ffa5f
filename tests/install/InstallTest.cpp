#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>
#include <sqlite3.h>
#include <unistd.h>

namespace qh {
namespace {

ToolRun Install(const QString& prefix, const QString& destDir = QString()) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (destDir.isEmpty())
        environment.remove(QStringLiteral("DESTDIR"));
    else
        environment.insert(QStringLiteral("DESTDIR"), destDir);
    return RunTool(QStringLiteral(QH_CMAKE),
                   {QStringLiteral("--install"), QStringLiteral(QH_BUILD_DIR),
                    QStringLiteral("--prefix"), prefix},
                   environment);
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

// Where an install puts things: the program folder below the prefix, and what makes it known
// to the desktop in bin/ and share/ of the prefix, or of /usr/local for the prefix "/" (root's
// default, staged here with DESTDIR).
struct Layout {
    const char* name;
    bool root;       // install with the prefix "/" into a DESTDIR
    const char* xdg; // bin/ and share/ relative to the staged tree
    QStringList top; // what the staged tree holds at its top
};

void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.name;
}

class InstallLayout : public testing::TestWithParam<Layout> {};

TEST_P(InstallLayout, PutsTheProgramItsCatalogAndItsDesktopFilesInPlace) {
    const Layout& layout = GetParam();
    QTemporaryDir staged;
    const ToolRun install =
        layout.root ? Install(QStringLiteral("/"), staged.path()) : Install(staged.path());
    ASSERT_EQ(install.exitCode, 0) << install.err.toStdString();

    // The paths as the running program sees them, and where they lie in the staged tree.
    const QString prefix = layout.root ? QString() : staged.path();
    const QDir root(staged.path());
    EXPECT_EQ(root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), layout.top);

    const QString program = root.filePath(QStringLiteral(QH_INSTALL_PROGRAM));
    for (const char* file : {"quandor-hilfe", "quandor-import"})
        EXPECT_TRUE(QFileInfo(program + QLatin1Char('/') + QLatin1String(file)).isExecutable())
            << file;
    EXPECT_TRUE(ReadFile(program + QStringLiteral("/Data.mdb")).startsWith("SQLite format 3"));
    for (const char* licence :
         {"THIRD-PARTY.txt", "LGPL-3", "GPL-3", "LGPL-2", "LGPL-2.1", "Apache-2.0"})
        EXPECT_TRUE(
            QFileInfo::exists(program + QStringLiteral("/Lizenzen/") + QLatin1String(licence)))
            << licence;

    const QString xdg = root.filePath(QLatin1String(layout.xdg));
    for (const char* tool : {"quandor-hilfe", "quandor-import"}) {
        const QFileInfo launcher(xdg + QStringLiteral("/bin/") + QLatin1String(tool));
        EXPECT_TRUE(launcher.isSymLink()) << tool;
        // Relative, so that it holds wherever the prefix is moved or staged.
        char link[4096] = {};
        ASSERT_GT(::readlink(launcher.filePath().toUtf8().constData(), link, sizeof link - 1), 0);
        EXPECT_NE(link[0], '/') << link;
        EXPECT_EQ(launcher.canonicalFilePath(),
                  QFileInfo(program + QLatin1Char('/') + QLatin1String(tool)).canonicalFilePath());
    }

    const QString share = xdg + QStringLiteral("/share");
    EXPECT_TRUE(QFileInfo::exists(
        share + QStringLiteral("/icons/hicolor/scalable/apps/quandor-hilfe.svg")));
    for (int size : {48, 64, 128, 256}) {
        const QImage icon(share +
                          QStringLiteral("/icons/hicolor/%1x%1/apps/quandor-hilfe.png").arg(size));
        EXPECT_EQ(icon.size(), QSize(size, size)) << size;
    }
    EXPECT_TRUE(
        QFileInfo::exists(share + QStringLiteral("/metainfo/de.quandor.hilfe.metainfo.xml")));
    // English pages in man1, German ones in de/man1, each its language's own.
    for (const char* page : {"quandor-hilfe.1.gz", "quandor-import.1.gz"}) {
        for (const char* folder : {"/man/man1/", "/man/de/man1/"}) {
            const QString path = share + QLatin1String(folder) + QLatin1String(page);
            const ToolRun text = RunTool(QStringLiteral("gzip"), {QStringLiteral("-dc"), path});
            EXPECT_EQ(text.exitCode, 0) << path.toStdString();
            const bool german = QLatin1String(folder).contains(QLatin1String("/de/"));
            EXPECT_TRUE(text.out.contains(german ? QStringLiteral(".SH BEZEICHNUNG")
                                                 : QStringLiteral(".SH NAME")))
                << path.toStdString();
        }
    }

    const QString desktopFile = share + QStringLiteral("/applications/de.quandor.hilfe.desktop");
    const ToolRun validate = RunTool(QStringLiteral("desktop-file-validate"), {desktopFile});
    EXPECT_EQ(validate.exitCode, 0) << validate.out.toStdString();
    EXPECT_EQ(validate.out + validate.err, QString());
    const QString desktop = QString::fromUtf8(ReadFile(desktopFile));
    EXPECT_TRUE(desktop.contains(QStringLiteral("\nExec=\"") + prefix +
                                 QStringLiteral("/" QH_INSTALL_PROGRAM "/quandor-hilfe\"\n")))
        << desktop.toStdString();
    EXPECT_TRUE(desktop.contains(QStringLiteral("\nCategories=Development;Documentation;\n")));
}

INSTANTIATE_TEST_SUITE_P(
    Install, InstallLayout,
    testing::Values(
        Layout{"Prefix",
               false,
               "",
               {QStringLiteral("bin"), QStringLiteral("opt"), QStringLiteral("share")}},
        Layout{"RootPrefix", true, "usr/local", {QStringLiteral("opt"), QStringLiteral("usr")}}),
    [](const testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// The desktop file of the old name goes when it starts this very program, so that the menu
// shows the program once; one that starts another program is not this install's to take.
TEST(Install, TakesItsOwnDesktopFileOfTheOldNameAway) {
    struct Case {
        const char* name;
        bool sameProgram;
        bool kept;
    };
    for (const Case& c :
         {Case{"this program", true, false}, Case{"another program", false, true}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir prefix;
        const QString program =
            prefix.path() + QStringLiteral("/" QH_INSTALL_PROGRAM "/quandor-hilfe");
        const QString applications = prefix.path() + QStringLiteral("/share/applications");
        ASSERT_TRUE(QDir().mkpath(applications));
        const QString old = applications + QStringLiteral("/quandor-hilfe.desktop");
        WriteFile(old, (QStringLiteral("[Desktop Entry]\nType=Application\nName=QuandorDLL "
                                       "Hilfe\nExec=\"") +
                        (c.sameProgram ? program : QStringLiteral("/elsewhere/quandor-hilfe")) +
                        QStringLiteral("\"\n"))
                           .toUtf8());
        ASSERT_EQ(Install(prefix.path()).exitCode, 0);
        EXPECT_EQ(QFileInfo::exists(old), c.kept);
        EXPECT_TRUE(QFileInfo::exists(applications + QStringLiteral("/de.quandor.hilfe.desktop")));
    }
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
    program.start(root.filePath(QStringLiteral("bin/quandor-hilfe")),
                  {QStringLiteral("Strings.Left")});
    ASSERT_TRUE(program.waitForStarted(10000));
    EXPECT_TRUE(WaitUntilHoldsOpen(program, catalog))
        << "the installed program opened " << catalog.toStdString();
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
