#include "CatalogFixture.h"
#include "core/RuntimeFolder.h"
#include "shell/MainLayout.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // As the program does: Qt finds its runtime folder without a warning.
    qh::PrepareRuntimeFolder();
    QApplication app(argc, argv);
    qh::InstallFontSubstitutes();
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    qh::test::StopSharedPgServer();
    return result;
}
