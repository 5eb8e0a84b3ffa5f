/*
 * Drives the main window through synthetic keys, clicks and close requests and checks what it
 * shows, which keys it lets through and what it tells screen readers. A catalog fixture supplies
 * the entries, a window driver loads them and sends the input, and fake dialogs record messages
 * and hand modal dialogs to a callback. Two tests install a hook in the event pump, so that input
 * arrives in the middle of the closing animation or of the load. The busy flag and the open
 * connection in the window's state decide what such input may do.
 */
#include "TestSupport.h"
#include "core/AppState.h"
#include "core/EventPump.h"
#include "search/SearchDialog.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace qh {
namespace {

// Every case runs on the file and on a server catalog.
class MainWindowTest : public testing::TestWithParam<Engine> {
protected:
    // The catalog must be filled before Load, which reads it. A failed assertion here is fatal, so
    // the test body then doesn't run on an empty window.
    void SetUp() override {
        catalog.AddStandardCatalog();
        ASSERT_TRUE(driver.Load());
    }
    // Declared before the driver, which is built from it: members are destroyed in reverse order,
    // so the catalog outlives the window that uses it.
    CatalogFixture catalog{GetParam()};
    FakeDialogs dialogs;
    WindowDriver driver{catalog};
};

TEST_P(MainWindowTest, F5ReloadsAndModifiersDoNotMatter) {
    catalog.AddCategory(QStringLiteral("_Neu"), {Entry::Full(QStringLiteral("Eins"))});
    driver.Key(driver.ui().TV, Qt::Key_F5, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_NE(driver.Node(QStringLiteral("_Neu"), QStringLiteral("Eins")), nullptr);
    // The totals include the category and entry added after the first load, so they show that the
    // counts were refreshed along with the tree.
    EXPECT_EQ(driver.ui().lblOver->text(), QStringLiteral("6 Funktionen/subs in 4 Kategorien"));
}

TEST_P(MainWindowTest, FunctionKeysDoNothingWhileBusy) {
    catalog.AddCategory(QStringLiteral("_Neu"), {Entry::Full(QStringLiteral("Eins"))});
    QPlainTextEdit* box = driver.ui().txt[0];
    box->setReadOnly(false);
    box->setPlainText(QStringLiteral("abc"));
    box->setFocus();
    // Set by hand, without opening the form, so that the flag alone is what holds the function
    // keys back.
    driver.state().gBusy = true;
    driver.Key(box, Qt::Key_F5);
    EXPECT_EQ(driver.Node(QStringLiteral("_Neu")), nullptr);
    // Keys reach the control untouched: End moves the caret.
    driver.Key(box, Qt::Key_End);
    EXPECT_EQ(box->textCursor().position(), 3);
    driver.state().gBusy = false;
}

TEST_P(MainWindowTest, KeysWithoutCharactersAreSwallowedWhileNotBusy) {
    QPlainTextEdit* box = driver.ui().txt[0];
    box->setReadOnly(false);
    box->setPlainText(QStringLiteral("abc"));
    box->setFocus();
    box->moveCursor(QTextCursor::Start);
    for (int key : {Qt::Key_End, Qt::Key_Right, Qt::Key_Down, Qt::Key_Delete})
        driver.Key(box, key);
    // Any key that got through would leave a trace: End would put the caret at 3, Right at 1, and
    // Delete would shorten the text to "bc".
    EXPECT_EQ(box->textCursor().position(), 0);
    EXPECT_EQ(box->toPlainText(), QStringLiteral("abc"));
    // Characters, Backspace and Enter still arrive.
    box->moveCursor(QTextCursor::End);
    // From "abc" the typing gives "abcxü", Backspace takes the ü away again and Return adds the
    // line break: "abcx\n".
    driver.Type(box, QStringLiteral("xü"));
    driver.Key(box, Qt::Key_Backspace);
    driver.Key(box, Qt::Key_Return);
    EXPECT_EQ(box->toPlainText(), QStringLiteral("abcx\n"));
}

TEST_P(MainWindowTest, CloseIsRefusedWhileBusy) {
    driver.state().gBusy = true;
    driver.window().close();
    EXPECT_TRUE(driver.window().isVisible());
    // A refused close must not have begun the shutdown: the connection is still open and the
    // window remains usable.
    EXPECT_TRUE(driver.state().gConnection);
    driver.state().gBusy = false;
    driver.ClickMenuItem(driver.ui().mnuFile, driver.ui().mnuEnd);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !driver.window().isVisible(); }, 30000));
    EXPECT_FALSE(driver.state().gConnection);
    EXPECT_FALSE(driver.state().gRecordset);
}

TEST_P(MainWindowTest, EventsDuringTheClosingAnimationFindNoConnection) {
    // Reload, click and quick find at every pump of the animation while the window shrinks:
    // nothing may touch the catalog.
    int fired = 0;
    // The input sent by the hook may itself pump events and so enter the hook again. The flag cuts
    // that recursion short, and the rollback guard clears it when the outer call ends.
    bool firing = false;
    SetDoEventsHook([&] {
        if (firing)
            return;
        const QScopedValueRollback guard(firing, true);
        ++fired;
        driver.ui().mnuReadDatabase->trigger();
        driver.ui().cbSearch->setEditText(QStringLiteral("strings.l"));
        QTest::keyClick(driver.ui().cbSearch, Qt::Key_Return);
        driver.ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
    });
    driver.window().close();
    // The hook refers to local variables of this test, so it has to be removed before they go out
    // of scope.
    SetDoEventsHook(nullptr);
    // Without this check the test would also pass if the animation never pumped events and no
    // input had been sent.
    EXPECT_GT(fired, 0);
    EXPECT_FALSE(driver.state().gConnection);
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
    // Put in front by hand, since tab 0 is already the current one: the click changes no index and
    // must still take the page away.
    ui.frame[3]->raise();
    driver.ClickTab(0);
    EXPECT_FALSE(ui.frame[3]->isVisible());
}

TEST_P(MainWindowTest, EntryBoxesHaveGreenTextButPlainScrollBars) {
    driver.ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
    const QColor green(0x00, 0x80, 0x00);
    for (QPlainTextEdit* box : driver.ui().txt) {
        EXPECT_EQ(box->palette().color(QPalette::Text), green) << box->objectName().toStdString();
        for (const QScrollBar* bar : {box->verticalScrollBar(), box->horizontalScrollBar()}) {
            // Child widgets inherit palette colours from their parent, so the green of a box could
            // spread to its scroll bars. They are compared with the application's own palette for
            // that kind of widget.
            EXPECT_EQ(bar->palette().color(QPalette::ButtonText),
                      QApplication::palette(bar).color(QPalette::ButtonText));
            EXPECT_NE(bar->palette().color(QPalette::ButtonText), green);
        }
    }
}

TEST_P(MainWindowTest, StayOnTopKeepsPlaceSizeAndTheNativeWindow) {
    const QRect before = driver.window().geometry();
    QWindow* handle = driver.window().windowHandle();
    driver.Click(driver.ui().chkStayTop);
    EXPECT_TRUE(driver.window().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(handle->flags().testFlag(Qt::WindowStaysOnTopHint));
    driver.Click(driver.ui().chkStayTop);
    EXPECT_FALSE(driver.window().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(handle->flags().testFlag(Qt::WindowStaysOnTopHint));
    // Changing the flags through QWidget hides a window and can recreate its native one. The same
    // handle, still visible, shows that neither was left behind by the switch.
    EXPECT_EQ(driver.window().windowHandle(), handle);
    EXPECT_TRUE(driver.window().isVisible());
    EXPECT_EQ(driver.window().geometry().size(), before.size());
}

// Covers each case of this fixture, including the one defined further down, because parameterised
// tests are expanded only when the test program starts up. A fixture derived from this one is a
// suite of its own and needs its own instantiation.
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
    // Counts modal dialogs, so that an F3 that got through would show up as a search dialog.
    dialogs.onModal = [&](QDialog&) { ++modals; };
    WindowDriver driver(catalog);
    bool sent = false;
    SetDoEventsHook([&] {
        if (sent || !driver.window().loader().IsLoading())
            return;
        // Set before the keys are sent, because handling them may pump events and call the hook
        // again.
        sent = true;
        EXPECT_TRUE(driver.state().gBusy);
        for (int key : {Qt::Key_F1, Qt::Key_F3, Qt::Key_F5, Qt::Key_F12})
            QTest::keyClick(driver.ui().TV, Qt::Key(key));
        driver.window().close();
    });
    ASSERT_TRUE(driver.Load());
    SetDoEventsHook(nullptr);
    // Proves that the hook met the window while it was loading; otherwise the checks below would
    // hold without any key having been sent.
    EXPECT_TRUE(sent);
    EXPECT_TRUE(dialogs.messages.empty()) << "no about box";
    EXPECT_EQ(modals, 0) << "no search dialog";
    EXPECT_TRUE(driver.ui().frame[1]->isVisible()) << "no help page in front";
    EXPECT_TRUE(driver.ui().frameStart->isVisible());
    EXPECT_TRUE(driver.window().isVisible()) << "the close request was refused";
}

} // namespace
} // namespace qh

namespace qh {
namespace {

// Whether a visible widget in front of w (or of one of its parents) lies over it.
bool IsCovered(const QWidget* w) {
    // A widget can be hidden by something in front of its parent, so each level up to the window
    // is checked. A box inside one page counts as covered when another page lies over that page.
    for (; w && !w->isWindow(); w = w->parentWidget()) {
        const QObjectList& siblings = w->parentWidget()->children();
        // Qt keeps children in stacking order, with later ones in front, and raise() moves a
        // widget to the end. Only siblings after w can therefore cover it.
        for (qsizetype i = siblings.indexOf(w) + 1; i < siblings.size(); ++i) {
            const auto* front = qobject_cast<const QWidget*>(siblings.at(i));
            // Both rectangles are in the coordinates of the same parent. Only full cover counts: a
            // sibling from 0 to 50 doesn't cover a widget from 40 to 90.
            if (front && front->isVisible() && front->geometry().contains(w->geometry()))
                return true;
        }
    }
    return false;
}

class FocusChain : public MainWindowTest {
protected:
    // Every control Tab reaches from the tree, once round.
    QList<QWidget*> TabRound() {
        driver.Click(driver.ui().TV);
        QList<QWidget*> reached;
        for (int i = 0; i < 60; ++i) {
            driver.KeyIntoFocus(Qt::Key_Tab);
            QWidget* focus = driver.FocusWidget();
            // The tree isn't entered at the start, so it is added when Tab comes back to it, and
            // the next control ends the loop as a repeat. The limit of 60 stops a focus that
            // sticks or wanders.
            if (!focus || reached.contains(focus))
                break;
            reached << focus;
        }
        return reached;
    }
    void ExpectAllInSight(const char* state) {
        const QList<QWidget*> reached = TabRound();
        // An empty or very short round would pass the checks below without showing anything.
        EXPECT_GE(reached.size(), 3) << state;
        for (QWidget* w : reached) {
            EXPECT_TRUE(w->isVisible()) << state << ": " << w->objectName().toStdString();
            EXPECT_FALSE(IsCovered(w)) << state << ": " << w->objectName().toStdString();
        }
    }
};

// The steps build on each other: every state is reached from the one before, so pages left open
// behind the current one are part of the check.
TEST_P(FocusChain, TabReachesOnlyControlsInSight) {
    ExpectAllInSight("start page");
    driver.ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
    ExpectAllInSight("entry");
    driver.ClickTab(1);
    ExpectAllInSight("second tab");
    driver.ClickMenuItem(driver.ui().mnuHelp, driver.ui().mnuHelp1);
    ExpectAllInSight("declaration help");
    driver.ClickMenuItem(driver.ui().mnuHelp, driver.ui().mnuHelpDebug);
    ExpectAllInSight("logging help");
    driver.Click(driver.ui().butBack);
    ExpectAllInSight("back from logging");
    EXPECT_TRUE(driver.ui().butCopyDec[0]->isVisible());
}

// The layout is the same whatever the catalog: the file suffices.
INSTANTIATE_TEST_SUITE_P(File, FocusChain, testing::Values(Engine::Sqlite), EngineCaseName());

} // namespace
} // namespace qh

namespace qh {
namespace {

QString SpokenName(QObject* object) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    // The placeholder makes a control without an interface fail with a readable text instead of a
    // null access. Two such controls also compare equal, which fails a check that their names
    // differ.
    return face ? face->text(QAccessible::Name) : QStringLiteral("<keine Schnittstelle>");
}

TEST_P(MainWindowTest, ScreenReadersHearWhatEachControlIsFor) {
    MainUi& ui = driver.ui();
    struct Case {
        QObject* control;
        const char16_t* name;
    };
    for (const Case& c :
         {Case{ui.TV, u"Kategorien"}, Case{ui.cbSearch, u"Schnellsuche"},
          Case{ui.butDeclareCopy, u"Deklaration kopieren"}, Case{ui.butCopy, u"Beispiel kopieren"}})
        EXPECT_EQ(SpokenName(c.control), QString::fromUtf16(c.name));
    // Two copy buttons with the same spoken name couldn't be told apart by ear.
    EXPECT_NE(SpokenName(ui.butCopyDec[0]), SpokenName(ui.butCopyDec[1]));

    // The menu bar's "?" is announced as what it is.
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(ui.window->menuBar());
    ASSERT_NE(bar, nullptr);
    QStringList titles;
    for (int i = 0; i < bar->childCount(); ++i)
        titles << bar->child(i)->text(QAccessible::Name);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Datei"), QStringLiteral("Suchen"),
                                   QStringLiteral("Hilfe")}));
    // Index 2 is the third title, "Hilfe", and exists only if the list above matched in length.
    // The title is a menu item whose single child is the menu itself.
    QAccessibleInterface* help = bar->child(2);
    EXPECT_EQ(help->role(), QAccessible::MenuItem);
    ASSERT_EQ(help->childCount(), 1);
    EXPECT_EQ(help->child(0)->object(), ui.mnuHelp);

    bool searched = false;
    // Runs while the search dialog is open, the only time its controls can be asked for their
    // names. Escape then closes the dialog so that the F3 call below can return.
    dialogs.onModal = [&](QDialog& dialog) {
        auto& search = static_cast<SearchDialog&>(dialog);
        EXPECT_EQ(SpokenName(search.txt), QStringLiteral("Suchtext"));
        EXPECT_EQ(SpokenName(search.lb), QStringLiteral("Suchergebnisse"));
        searched = true;
        QTest::keyClick(search.txt, Qt::Key_Escape);
    };
    driver.Key(ui.TV, Qt::Key_F3);
    EXPECT_TRUE(searched);
}

} // namespace
} // namespace qh
