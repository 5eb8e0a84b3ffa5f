#include "CatalogFixture.h"
#include "core/RuntimeFolder.h"
#include "shell/MainLayout.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string_view>

int main(int argc, char** argv) {
    // Offscreen on a screen of a usual desktop's size (the plugin's own is 800x600, smaller
    // than the window), so the window stands on it as on a desktop.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    QTemporaryFile screens;
    if ((!platform || std::string_view(platform) == "offscreen") && screens.open()) {
        screens.write(R"({"screens": [{"name": "Bildschirm", "x": 0, "y": 0, "width": 1920,
                          "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        screens.flush();
        const QByteArray platform = "offscreen:configfile=" + QFile::encodeName(screens.fileName());
        setenv("QT_QPA_PLATFORM", platform.constData(), 1);
    }
    // As the program does: Qt finds its runtime folder without a warning.
    qh::PrepareRuntimeFolder();
    // What the program keeps in the user's cache folder (the search's index of a catalog whose
    // folder cannot be written) goes to a folder of the test run's own.
    QTemporaryDir cache;
    if (cache.isValid())
        setenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()).constData(), 1);
    QApplication app(argc, argv);
    qh::InstallFontSubstitutes();
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    qh::test::StopSharedPgServer();
    return result;
}
