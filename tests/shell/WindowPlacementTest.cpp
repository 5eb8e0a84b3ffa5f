#include "TestSupport.h"
#include "uikit/WindowHelpers.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMargins>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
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

// Tab from the control with the focus once round the window: every stop is a control that a
// screen reader names, never the scroll area that holds them, which shows no focus. The
// controls in the order reached.
QList<QWidget*> ExpectEveryTabStopIsNamed(QWidget* window) {
    QList<QWidget*> reached{QApplication::focusWidget()};
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus == reached.first())
            break;
        reached << focus;
    }
    EXPECT_EQ(QApplication::focusWidget(), reached.first()) << "the focus comes round";
    for (QWidget* stop : reached) {
        if (!stop)
            continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(stop);
        EXPECT_FALSE(qobject_cast<QScrollArea*>(stop)) << stop->objectName().toStdString();
        EXPECT_TRUE(face && !face->text(QAccessible::Name).isEmpty())
            << stop->metaObject()->className() << " " << stop->objectName().toStdString();
    }
    return reached;
}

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
    ui.txt[0]->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(ExpectEveryTabStopIsNamed(&window).contains(ui.butCancel));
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

#include "editor/CategoryChooser.h"
#include "search/SearchDialog.h"

#include <QLineEdit>
#include <QListWidget>

namespace qh {
namespace {

std::string Name(const QWidget* widget) {
    return widget ? widget->objectName().toStdString() : std::string("<kein Fokus>");
}

// Whether the widget lies whole in the part of its dialog's scroll area that can be seen.
bool InSight(QWidget* widget) {
    auto* scroll = widget->window()->findChild<QScrollArea*>(QStringLiteral("bodyScroll"));
    if (!scroll)
        return false;
    const QRect shown(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
    return scroll->viewport()->rect().contains(shown);
}

// The screens of the cases: 1920x1080 at the scale factors 1, 1.5 and 2 and 1024x768 at 1 and 2,
// in device-independent pixels, below a panel of 40 pixels. `scrolls` is the search dialog's.
class DialogPlacement : public testing::TestWithParam<ScreenCase> {
protected:
    // The dialog shown and active, fitted into the case's screen; Tab walks from its first
    // control to every button, each of which is then in sight.
    void ExpectFitsAndEveryButtonCanBeReached(QDialog& dialog, QWidget* first,
                                              const QList<QPushButton*>& buttons) {
        const ScreenCase& c = GetParam();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 30000));
        QApplication::setActiveWindow(&dialog);
        // The dialog opens with the focus in its first control.
        EXPECT_TRUE(
            QTest::qWaitFor([first] { return QApplication::focusWidget() == first; }, 30000))
            << Name(QApplication::focusWidget());
        const QSize body = dialog.findChild<QWidget*>(QStringLiteral("body"))->size();
        const QSize room = c.available.size().shrunkBy(c.frame);
        const bool scrolls = body.width() > room.width() || body.height() > room.height();
        EXPECT_EQ(FitDialogInto(&dialog, c.available, c.frame), scrolls);
        EXPECT_EQ(dialog.size(), scrolls ? dialog.size().boundedTo(room) : body);
        const QRect outer(dialog.pos(), dialog.size().grownBy(c.frame));
        EXPECT_TRUE(c.available.contains(outer))
            << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
        first->setFocus(Qt::TabFocusReason);
        for (QPushButton* button : buttons) {
            for (int i = 0; i < 20 && QApplication::focusWidget() != button; ++i)
                QTest::keyClick(dialog.windowHandle(), Qt::Key_Tab);
            ASSERT_EQ(QApplication::focusWidget(), button) << button->text().toStdString();
            EXPECT_TRUE(InSight(button)) << button->text().toStdString();
        }
        ExpectEveryTabStopIsNamed(&dialog);
    }
};

TEST_P(DialogPlacement, TheSearchDialogStaysOnTheScreenWithItsButtonsInReach) {
    CatalogFixture catalog;
    catalog.AddStandardCatalog();
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    ASSERT_TRUE(driver.Load());
    SearchDialog search(driver.ui(), driver.state(), driver.window().entryView());
    ExpectFitsAndEveryButtonCanBeReached(search, search.txt, {search.butCancel, search.butSearch});
    // A click on the button scrolled into sight searches.
    search.txt->setText(QStringLiteral("mid"));
    driver.Click(search.butSearch);
    EXPECT_EQ(test::ListLines(search.lb), QStringList{QStringLiteral("Strings.Mid")});
}

TEST_P(DialogPlacement, TheCategoryChooserStaysOnTheScreenWithItsButtonsInReach) {
    CatalogFixture catalog;
    FakeDialogs dialogs;
    CategoryChooser chooser({QStringLiteral("Datum"), QStringLiteral("Strings")});
    ExpectFitsAndEveryButtonCanBeReached(chooser, chooser.lb, {chooser.butOK, chooser.butCancel});
    // Enter on a category chosen with the arrow keys takes it.
    chooser.lb->setFocus(Qt::TabFocusReason);
    QTest::keyClick(chooser.windowHandle(), Qt::Key_Down);
    QTest::keyClick(chooser.windowHandle(), Qt::Key_Down);
    QTest::keyClick(chooser.windowHandle(), Qt::Key_Return);
    EXPECT_EQ(chooser.result(), QDialog::Accepted);
    EXPECT_EQ(chooser.chosen(), QStringLiteral("Strings"));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, DialogPlacement,
    testing::Values(
        ScreenCase{"FullHd", QRect(0, 0, 1920, 1040), QMargins(1, 24, 1, 1), false},
        ScreenCase{"FullHdAtScale15", QRect(0, 0, 1280, 693), QMargins(1, 16, 1, 1), false},
        ScreenCase{"FullHdAtScale2", QRect(0, 0, 960, 520), QMargins(1, 12, 1, 1), true},
        ScreenCase{"Xga", QRect(0, 0, 1024, 728), QMargins(1, 24, 1, 1), false},
        ScreenCase{"XgaAtScale2", QRect(0, 20, 512, 364), QMargins(1, 12, 1, 1), true}),
    [](const testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.what); });

} // namespace
} // namespace qh
