#include "TestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace qh {
namespace {

// The Debian package builds, names the runtime packages it needs, and holds the program, its
// desktop files and the sample catalog in the system's places.
TEST(Package, BuildsWithItsDependenciesAndFiles) {
    const QString buildDir = QStringLiteral(QH_BUILD_DIR "/package");
    const ToolRun built =
        RunTool(QStringLiteral(QH_SOURCE_DIR "/scripts/package.sh"), {buildDir}, 1800000);
    ASSERT_EQ(built.exitCode, 0) << built.out.toStdString() << built.err.toStdString();
    const QStringList packages =
        QDir(buildDir).entryList({QStringLiteral("quandor-hilfe_*.deb")}, QDir::Files);
    ASSERT_EQ(packages.size(), 1);
    const QString deb = buildDir + QLatin1Char('/') + packages[0];

    const ToolRun infoRun = RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--info"), deb});
    ASSERT_EQ(infoRun.exitCode, 0) << infoRun.err.toStdString();
    const QString& info = infoRun.out;
    const QRegularExpressionMatch depends =
        QRegularExpression(QStringLiteral("\\n Depends: ([^\\n]*)\\n")).match(info);
    ASSERT_TRUE(depends.hasMatch()) << info.toStdString();
    for (const char* package : {"libqt6widgets6", "libqt6gui6", "libqt6core6", "libsqlite3-0",
                                "libmdb3", "qt6-qpa-plugins", "fonts-liberation2"})
        EXPECT_TRUE(depends.captured(1).contains(QLatin1String(package)))
            << package << " in " << depends.captured(1).toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral(" Version: 1."))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("postinst")));

    const ToolRun contentsRun =
        RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), deb});
    ASSERT_EQ(contentsRun.exitCode, 0) << contentsRun.err.toStdString();
    const QString& contents = contentsRun.out;
    for (const char* path :
         {"./opt/quandor-hilfe/quandor-hilfe", "./opt/quandor-hilfe/quandor-import",
          "./usr/bin/quandor-hilfe -> ../../opt/quandor-hilfe/quandor-hilfe",
          "./usr/share/applications/quandor-hilfe.desktop",
          "./usr/share/icons/hicolor/scalable/apps/quandor-hilfe.svg",
          "./usr/share/quandor-hilfe/Data.mdb", "./opt/quandor-hilfe/Lizenzen/LGPL-3"})
        EXPECT_TRUE(contents.contains(QLatin1String(path))) << path;
    // The catalog is never part of the package's files, so no upgrade can replace it.
    EXPECT_FALSE(contents.contains(QStringLiteral("/var/lib/")));
    EXPECT_FALSE(contents.contains(QStringLiteral("./opt/quandor-hilfe/Data.mdb")));
}

} // namespace
} // namespace qh
