#include "TestSupport.h"
#include "uikit/WindowHelpers.h"

#include <QAction>
#include <QApplication>
#include <QMargins>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace qh {
namespace {

// The screens of the cases in device-independent pixels: 1920x1080 at QT_SCALE_FACTOR=2 is
// 960x540, 1366x768 at 1.25 is 1093x614, each less a panel where the desktop has one.
struct ScreenCase {
    const char* what;
    QRect available;
    QMargins frame;
    bool scrolls;
    friend void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.what; }
};

class WindowPlacement : public testing::TestWithParam<ScreenCase> {};

// The whole window, title bar and menus included, lies inside the screen's work area; where
// it cannot fit, its controls scroll below the menu bar and the edit buttons can be reached.
TEST_P(WindowPlacement, TheWindowStaysInsideTheWorkArea) {
    const ScreenCase& c = GetParam();
    CatalogFixture catalog;
    catalog.AddStandardCatalog();
    FakeDialogs dialogs;
    WindowDriver driver(catalog, QStringLiteral("work"));
    ASSERT_TRUE(driver.Load());
    MainWindow& window = driver.window();
    MainUi& ui = driver.ui();

    // What the test's platform puts around the window, and on top what a window manager would.
    const QMargins platform(window.geometry().left() - window.frameGeometry().left(),
                            window.geometry().top() - window.frameGeometry().top(),
                            window.frameGeometry().right() - window.geometry().right(),
                            window.frameGeometry().bottom() - window.geometry().bottom());
    EXPECT_EQ(FitWindowInto(&window, c.available, c.frame + platform), c.scrolls);
    // A window's position is that of its frame's corner, as under a window manager.
    const QRect outer(window.pos(), window.size().grownBy(c.frame + platform));
    EXPECT_TRUE(c.available.contains(outer))
        << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
    // The menu bar sits at the top of the window, whole.
    EXPECT_EQ(window.menuBar()->geometry().top(), 0);
    EXPECT_TRUE(window.rect().contains(window.menuBar()->geometry()));
    auto* scroll = qobject_cast<QScrollArea*>(window.centralWidget());
    EXPECT_EQ(scroll != nullptr, c.scrolls);
    if (!c.scrolls) {
        EXPECT_EQ(window.centralWidget()->size(), QSize(855, 594));
        return;
    }
    // Edit mode scrolls the two buttons into sight, and a click on them works.
    driver.ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
    driver.ClickMenuItem(ui.mnuFile, ui.mnuEdit);
    ASSERT_TRUE(ui.butOK->isVisible());
    for (QPushButton* button : {ui.butOK, ui.butCancel}) {
        const QRect shown(button->mapTo(scroll->viewport(), QPoint(0, 0)), button->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(shown))
            << button->objectName().toStdString() << " at " << shown.y() << " in "
            << scroll->viewport()->height();
    }
    driver.Click(ui.butCancel);
    EXPECT_FALSE(ui.butOK->isVisible());
    EXPECT_FALSE(driver.state().gBusy);

    // Back on a screen large enough, the window is whole again, without a scroll area.
    EXPECT_FALSE(FitWindowInto(&window, QRect(0, 0, 1920, 1040), QMargins()));
    EXPECT_EQ(qobject_cast<QScrollArea*>(window.centralWidget()), nullptr);
    EXPECT_EQ(window.centralWidget()->size(), QSize(855, 594));
    EXPECT_EQ(window.centralWidget()->objectName(), QStringLiteral("client"));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WindowPlacement,
    testing::Values(
        ScreenCase{"FullHd", QRect(0, 0, 1920, 1040), QMargins(1, 24, 1, 1), false},
        ScreenCase{"FullHdAtScale2", QRect(0, 0, 960, 540), QMargins(), true},
        ScreenCase{"FullHdAtScale2BelowAPanel", QRect(0, 14, 960, 526), QMargins(0, 15, 0, 0),
                   true},
        ScreenCase{"LaptopAtScale125", QRect(0, 0, 1093, 614), QMargins(0, 20, 0, 0), true},
        ScreenCase{"LaptopAtScale1", QRect(0, 0, 1366, 740), QMargins(1, 24, 1, 1), false},
        ScreenCase{"Tiny", QRect(100, 50, 640, 400), QMargins(2, 20, 2, 2), true}),
    [](const testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.what); });

// The program's own start: on the test's screen the window stands whole in the middle.
TEST(WindowPlacementAtStart, TheWindowStandsInTheMiddleOfALargeScreen) {
    CatalogFixture catalog;
    catalog.AddStandardCatalog();
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    ASSERT_TRUE(driver.Load());
    const QRect available = driver.window().screen()->availableGeometry();
    ASSERT_GE(available.height(), 700) << "the test's screen";
    EXPECT_TRUE(available.contains(driver.window().frameGeometry()));
    EXPECT_EQ(qobject_cast<QScrollArea*>(driver.window().centralWidget()), nullptr);
    EXPECT_NEAR(driver.window().frameGeometry().center().x(), available.center().x(), 2);
}

} // namespace
} // namespace qh
