#include "AppState.h"
#include "EventPump.h"
#include "TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qh {
namespace {

// Every case runs on the file and on a server catalog.
class MainWindowTest : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        catalog.AddStandardCatalog();
        ASSERT_TRUE(driver.Load());
    }
    CatalogFixture catalog{GetParam()};
    FakeDialogs dialogs;
    WindowDriver driver{catalog};
};

TEST_P(MainWindowTest, F5ReloadsAndModifiersDoNotMatter) {
    catalog.AddCategory(QStringLiteral("_Neu"), {Entry::Full(QStringLiteral("Eins"))});
    driver.Key(driver.ui().TV, Qt::Key_F5, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_NE(driver.Node(QStringLiteral("_Neu"), QStringLiteral("Eins")), nullptr);
    EXPECT_EQ(driver.ui().lblOver->text(), QStringLiteral("6 Funktionen/subs in 4 Kategorien"));
}

TEST_P(MainWindowTest, FunctionKeysDoNothingWhileBusy) {
    catalog.AddCategory(QStringLiteral("_Neu"), {Entry::Full(QStringLiteral("Eins"))});
    QPlainTextEdit* box = driver.ui().txt[0];
    box->setReadOnly(false);
    box->setPlainText(QStringLiteral("abc"));
    box->setFocus();
    gBusy = true;
    driver.Key(box, Qt::Key_F5);
    EXPECT_EQ(driver.Node(QStringLiteral("_Neu")), nullptr);
    // Keys reach the control untouched: End moves the caret.
    driver.Key(box, Qt::Key_End);
    EXPECT_EQ(box->textCursor().position(), 3);
    gBusy = false;
}

TEST_P(MainWindowTest, KeysWithoutCharactersAreSwallowedWhileNotBusy) {
    QPlainTextEdit* box = driver.ui().txt[0];
    box->setReadOnly(false);
    box->setPlainText(QStringLiteral("abc"));
    box->setFocus();
    box->moveCursor(QTextCursor::Start);
    for (int key : {Qt::Key_End, Qt::Key_Right, Qt::Key_Down, Qt::Key_Delete})
        driver.Key(box, key);
    EXPECT_EQ(box->textCursor().position(), 0);
    EXPECT_EQ(box->toPlainText(), QStringLiteral("abc"));
    // Characters, Backspace and Enter still arrive.
    box->moveCursor(QTextCursor::End);
    driver.Type(box, QStringLiteral("xü"));
    driver.Key(box, Qt::Key_Backspace);
    driver.Key(box, Qt::Key_Return);
    EXPECT_EQ(box->toPlainText(), QStringLiteral("abcx\n"));
}

TEST_P(MainWindowTest, CloseIsRefusedWhileBusy) {
    gBusy = true;
    driver.window().close();
    EXPECT_TRUE(driver.window().isVisible());
    EXPECT_TRUE(gConnection);
    gBusy = false;
    driver.ClickMenuItem(driver.ui().mnuFile, driver.ui().mnuEnd);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !driver.window().isVisible(); }, 5000));
    EXPECT_FALSE(gConnection);
    EXPECT_FALSE(gRecordset);
}

TEST_P(MainWindowTest, EventsDuringTheClosingAnimationFindNoConnection) {
    // Reload, click and quick find while the window shrinks: nothing may touch the catalog.
    int fired = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++fired;
        driver.ui().mnuReadDatabase->trigger();
        driver.ui().cbSearch->setEditText(QStringLiteral("strings.l"));
        QTest::keyClick(driver.ui().cbSearch, Qt::Key_Return);
        driver.ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
    });
    timer.start(0);
    driver.window().close();
    timer.stop();
    EXPECT_GT(fired, 0);
    EXPECT_FALSE(gConnection);
    EXPECT_EQ(driver.Heading(), QStringLiteral("Funktion"));
}

TEST_P(MainWindowTest, TabsSwitchPagesAndTabOneShowsTheStartPageAgain) {
    MainUi& ui = driver.ui();
    driver.ClickTab(1);
    EXPECT_TRUE(ui.frame[2]->isVisible());
    EXPECT_FALSE(ui.frame[1]->isVisible());
    EXPECT_FALSE(ui.frame[3]->isVisible());
    driver.ClickTab(0);
    EXPECT_TRUE(ui.frame[1]->isVisible());
    EXPECT_TRUE(ui.frameStart->isVisible());
    // A click on the selected tab still hides a help page in front.
    ui.frame[3]->show();
    ui.frame[3]->raise();
    driver.ClickTab(0);
    EXPECT_FALSE(ui.frame[3]->isVisible());
}

TEST_P(MainWindowTest, StayOnTopKeepsPlaceAndSize) {
    const QRect before = driver.window().geometry();
    driver.Click(driver.ui().chkStayTop);
    EXPECT_TRUE(driver.window().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    driver.Click(driver.ui().chkStayTop);
    EXPECT_FALSE(driver.window().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(driver.window().isVisible());
    EXPECT_EQ(driver.window().geometry().size(), before.size());
}

INSTANTIATE_TEST_SUITE_P(Engines, MainWindowTest, testing::ValuesIn(AllEngines()),
                         EngineCaseName());

} // namespace
} // namespace qh

namespace qh {
namespace {

TEST(StartupLoad, FunctionKeysDuringTheLoadDoNothing) {
    CatalogFixture catalog;
    catalog.AddStandardCatalog();
    FakeDialogs dialogs;
    int modals = 0;
    dialogs.onModal = [&](QDialog&) { ++modals; };
    WindowDriver driver(catalog);
    bool sent = false;
    SetDoEventsHook([&] {
        if (sent || !driver.window().loader().IsLoading())
            return;
        sent = true;
        EXPECT_TRUE(gBusy);
        for (int key : {Qt::Key_F1, Qt::Key_F3, Qt::Key_F5, Qt::Key_F12})
            QTest::keyClick(driver.ui().TV, Qt::Key(key));
        driver.window().close();
    });
    ASSERT_TRUE(driver.Load());
    SetDoEventsHook(nullptr);
    EXPECT_TRUE(sent);
    EXPECT_TRUE(dialogs.messages.empty()) << "no about box";
    EXPECT_EQ(modals, 0) << "no search dialog";
    EXPECT_TRUE(driver.ui().frame[1]->isVisible()) << "no help page in front";
    EXPECT_TRUE(driver.ui().frameStart->isVisible());
    EXPECT_TRUE(driver.window().isVisible()) << "the close request was refused";
}

} // namespace
} // namespace qh
