#include "TestSupport.h"
#include "search/SearchDialog.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qh {
namespace {

std::string Name(const QObject* object) {
    return object ? object->objectName().toStdString() : std::string("<nichts>");
}

// The menu item as a screen reader finds it, below its menu.
QAccessibleInterface* SpokenItem(QAction* action) {
    for (QObject* menu : action->associatedObjects()) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(menu);
        for (int i = 0; face && i < face->childCount(); ++i) {
            if (face->child(i)->object() == action)
                return face->child(i);
        }
    }
    return nullptr;
}

// A keyboard user's session: the window shown and active, every key sent to the window that
// has the keyboard, as the keyboard sends it.
class Keyboard : public testing::Test {
protected:
    void SetUp() override {
        catalog.AddStandardCatalog();
        ASSERT_TRUE(driver.Load());
        driver.Click(driver.ui().TV);
    }

    // Tab (or Shift+Tab) until the focus comes back round; the controls in the order reached.
    QList<QWidget*> Round(bool forward) {
        QList<QWidget*> reached{driver.FocusWidget()};
        for (int i = 0; i < 60; ++i) {
            if (forward)
                driver.KeyIntoFocus(Qt::Key_Tab);
            else
                driver.KeyIntoFocus(Qt::Key_Backtab, Qt::ShiftModifier);
            QWidget* focus = driver.FocusWidget();
            if (!focus || focus == reached.first())
                return reached;
            if (reached.contains(focus))
                break;
            reached << focus;
        }
        ADD_FAILURE() << "the focus does not come round";
        return reached;
    }

    // Opens the menu bar with Alt and walks to the item with the arrow keys, watching what is
    // highlighted, as a user does; Return chooses it.
    void ChooseByKeyboard(QMenu* menu, QAction* item) {
        QMenuBar* bar = driver.window().menuBar();
        driver.KeyIntoFocus(Qt::Key_Alt, Qt::AltModifier);
        ASSERT_EQ(driver.FocusWidget(), bar) << "Alt gives the menu bar the keyboard";
        for (int i = 0; i < 5 && bar->activeAction() != menu->menuAction(); ++i)
            driver.KeyIntoFocus(Qt::Key_Right);
        ASSERT_EQ(bar->activeAction(), menu->menuAction());
        driver.KeyIntoFocus(Qt::Key_Down);
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 30000));
        for (int i = 0; i < 20 && menu->activeAction() != item; ++i)
            driver.KeyIntoFocus(Qt::Key_Down);
        ASSERT_EQ(menu->activeAction(), item) << Name(item);
        driver.KeyIntoFocus(Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 30000));
    }

    CatalogFixture catalog;
    FakeDialogs dialogs;
    WindowDriver driver{catalog, QStringLiteral("work")};
};

TEST_F(Keyboard, ShiftTabWalksTheFocusBackThroughWhatTabWalksForward) {
    driver.ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
    driver.Click(driver.ui().TV);
    const QList<QWidget*> forward = Round(true);
    ASSERT_GE(forward.size(), 5);
    QList<QWidget*> backward = Round(false);
    ASSERT_EQ(backward.size(), forward.size());
    std::reverse(backward.begin() + 1, backward.end());
    EXPECT_EQ(backward, forward);
    // Some keyboards send Tab with Shift held instead of Backtab.
    driver.Click(driver.ui().TV);
    driver.KeyIntoFocus(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(driver.FocusWidget(), forward.last());
}

TEST_F(Keyboard, EveryMenuItemIsReachedWithAltAndTheArrowKeys) {
    MainUi& ui = driver.ui();
    driver.ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
    struct Case {
        QMenu* menu;
        QAction* item;
    };
    // "Bearbeiten" while an entry is shown, "Beenden" last: it closes the window.
    for (const Case& c : {Case{ui.mnuFile, ui.mnuEdit}, Case{ui.mnuFile, ui.mnuNew},
                          Case{ui.mnuSearch, ui.mnuRandomSearch}, Case{ui.mnuSearch, ui.mnuSearch1},
                          Case{ui.mnuHelp, ui.mnuHelp1}, Case{ui.mnuHelp, ui.mnuHelpDebug},
                          Case{ui.mnuHelp, ui.mnuHelpLog}, Case{ui.mnuHelp, ui.mnuHistory},
                          Case{ui.mnuHelp, ui.mnuAbout}, Case{ui.mnuFile, ui.mnuReadDatabase},
                          Case{ui.mnuFile, ui.mnuEnd}}) {
        SCOPED_TRACE(Name(c.item));
        const QSignalSpy chosen(c.item, &QAction::triggered);
        ChooseByKeyboard(c.menu, c.item);
        EXPECT_EQ(chosen.count(), 1);
        // "Neu" and "Bearbeiten" open the form; "Abbrechen" leaves it, by keyboard too.
        if (ui.butCancel->isVisible()) {
            ui.butCancel->setFocus(Qt::TabFocusReason);
            driver.KeyIntoFocus(Qt::Key_Space);
            EXPECT_FALSE(ui.butCancel->isVisible());
        }
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !driver.window().isVisible(); }, 30000));
}

// How much of the menu title's place on the bar is painted in the highlight colour.
int HighlightedPixels(QMenuBar* bar, QAction* title) {
    const QImage image = bar->grab(bar->actionGeometry(title)).toImage();
    const QRgb highlight = bar->palette().color(QPalette::Highlight).rgb();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == highlight ? 1 : 0;
    }
    return count;
}

// With the keyboard on the menu bar, before any menu opens, the screen shows which title it is
// on, and Right moves that mark.
TEST_F(Keyboard, TheMenuTitleTheKeyboardIsOnIsMarked) {
    MainUi& ui = driver.ui();
    QMenuBar* bar = driver.window().menuBar();
    EXPECT_EQ(HighlightedPixels(bar, ui.mnuFile->menuAction()), 0);
    driver.KeyIntoFocus(Qt::Key_Alt, Qt::AltModifier);
    ASSERT_EQ(driver.FocusWidget(), bar);
    ASSERT_FALSE(ui.mnuFile->isVisible());
    EXPECT_GT(HighlightedPixels(bar, ui.mnuFile->menuAction()), 20);
    driver.KeyIntoFocus(Qt::Key_Right);
    ASSERT_EQ(bar->activeAction(), ui.mnuSearch->menuAction());
    EXPECT_EQ(HighlightedPixels(bar, ui.mnuFile->menuAction()), 0);
    EXPECT_GT(HighlightedPixels(bar, ui.mnuSearch->menuAction()), 20);
    driver.KeyIntoFocus(Qt::Key_Escape);
    EXPECT_EQ(driver.FocusWidget(), ui.TV);
    EXPECT_EQ(HighlightedPixels(bar, ui.mnuSearch->menuAction()), 0);
}

TEST_F(Keyboard, F10OpensTheFirstMenuAndEscapeGoesBack) {
    driver.KeyIntoFocus(Qt::Key_F10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver.ui().mnuFile->isVisible(); }, 30000));
    driver.KeyIntoFocus(Qt::Key_Escape);
    driver.KeyIntoFocus(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !driver.ui().mnuFile->isVisible(); }, 30000));
    EXPECT_EQ(driver.FocusWidget(), driver.ui().TV);
}

TEST_F(Keyboard, MenusShowTheFunctionKeysWhichStillWorkOnlyWhileNotBusy) {
    MainUi& ui = driver.ui();
    struct Case {
        QAction* item;
        const char* key;
    };
    for (const Case& c : {Case{ui.mnuReadDatabase, "F5"}, Case{ui.mnuSearch1, "F3"},
                          Case{ui.mnuHelp1, "F1"}, Case{ui.mnuAbout, "F12"}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.item->shortcut().toString(), QLatin1String(c.key));
        QAccessibleInterface* item = SpokenItem(c.item);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(QAccessible::Accelerator), QLatin1String(c.key));
        EXPECT_EQ(item->text(QAccessible::Name), c.item->text());
    }
    // In the form a function key reaches the box unchanged and runs nothing.
    driver.ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
    driver.ClickMenuItem(ui.mnuFile, ui.mnuEdit);
    ASSERT_TRUE(driver.state().gBusy);
    catalog.AddCategory(QStringLiteral("_Neu"), {Entry::Full(QStringLiteral("Eins"))});
    driver.Click(ui.txt[0]);
    for (int key : {Qt::Key_F5, Qt::Key_F1, Qt::Key_F12, Qt::Key_F3})
        driver.KeyIntoFocus(key);
    EXPECT_EQ(driver.Node(QStringLiteral("_Neu")), nullptr);
    EXPECT_TRUE(ui.frame[1]->isVisible()) << "no help page";
    EXPECT_TRUE(dialogs.messages.empty()) << "no about box";
    driver.Click(ui.butCancel);
    // Out of it, F5 from the keyboard reloads.
    driver.Click(ui.TV);
    driver.KeyIntoFocus(Qt::Key_F5);
    EXPECT_NE(driver.Node(QStringLiteral("_Neu")), nullptr);
}

TEST_F(Keyboard, CtrlTabAndCtrlPageKeysSwitchTheTabsAndTheSecondTabIsRead) {
    MainUi& ui = driver.ui();
    driver.ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
    driver.Click(ui.TV);
    struct Case {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        int tab = 0;
    };
    for (const Case& c :
         {Case{Qt::Key_Tab, Qt::ControlModifier, 1}, Case{Qt::Key_Tab, Qt::ControlModifier, 0},
          Case{Qt::Key_PageDown, Qt::ControlModifier, 1},
          Case{Qt::Key_PageDown, Qt::ControlModifier, 0},
          Case{Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
          Case{Qt::Key_PageUp, Qt::ControlModifier, 0},
          Case{Qt::Key_PageUp, Qt::ControlModifier, 1}}) {
        driver.KeyIntoFocus(c.key, c.modifiers);
        EXPECT_EQ(ui.TS->currentIndex(), c.tab) << c.key;
        EXPECT_EQ(ui.frame[2]->isVisible(), c.tab == 1);
        EXPECT_EQ(ui.frame[1]->isVisible(), c.tab == 0);
    }
    // On the second tab Tab reaches its three boxes and the example's "Kopieren".
    const QList<QWidget*> round = Round(true);
    for (QWidget* reached : {static_cast<QWidget*>(ui.txt[3]), static_cast<QWidget*>(ui.txt[4]),
                             static_cast<QWidget*>(ui.txt[5]), static_cast<QWidget*>(ui.butCopy)})
        EXPECT_TRUE(round.contains(reached)) << Name(reached);
    ui.butCopy->setFocus(Qt::TabFocusReason);
    driver.KeyIntoFocus(Qt::Key_Space);
    EXPECT_EQ(dialogs.clipboard, QStringList{ui.txt[5]->toPlainText()});

    // A box of the page that goes away hands the focus to the tabs.
    ui.txt[3]->setFocus(Qt::TabFocusReason);
    driver.KeyIntoFocus(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(ui.TS->currentIndex(), 0);
    EXPECT_EQ(driver.FocusWidget(), ui.TS);
}

TEST_F(Keyboard, TheFormsSecondTabIsReachedByKeyboardInEditMode) {
    MainUi& ui = driver.ui();
    driver.ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
    driver.ClickMenuItem(ui.mnuFile, ui.mnuEdit);
    ASSERT_TRUE(driver.state().gBusy);
    driver.Click(ui.txt[0]);
    driver.KeyIntoFocus(Qt::Key_PageDown, Qt::ControlModifier);
    ASSERT_EQ(ui.TS->currentIndex(), 1);
    for (int i = 0; i < 10 && driver.FocusWidget() != ui.txt[3]; ++i)
        driver.KeyIntoFocus(Qt::Key_Tab);
    ASSERT_EQ(driver.FocusWidget(), ui.txt[3]);
    driver.TypeIntoFocus(QStringLiteral("neu"));
    EXPECT_TRUE(ui.txt[3]->toPlainText().contains(QStringLiteral("neu")));
    driver.Click(ui.butCancel);
}

TEST_F(Keyboard, EnterOnASearchHitShowsIt) {
    bool ran = false;
    dialogs.onModal = [&](QDialog& dialog) {
        auto& search = static_cast<SearchDialog&>(dialog);
        ran = true;
        driver.TypeIntoFocus(QStringLiteral("mid\n"));
        ASSERT_EQ(test::ListLines(search.lb), QStringList{QStringLiteral("Strings.Mid")});
        for (int i = 0; i < 10 && driver.FocusWidget() != search.lb; ++i)
            driver.KeyIntoFocus(Qt::Key_Tab);
        ASSERT_EQ(driver.FocusWidget(), search.lb);
        driver.KeyIntoFocus(Qt::Key_Down);
        driver.KeyIntoFocus(Qt::Key_Return);
        EXPECT_FALSE(search.isVisible());
    };
    driver.KeyIntoFocus(Qt::Key_F3);
    EXPECT_TRUE(ran);
    EXPECT_EQ(driver.Heading(), QStringLiteral("Strings.Mid"));
}

// A box the focus reaches while browsing shows that it has the keyboard, read-only as it is:
// its caret stands in it (steady here, blinking on a desktop), as in every box of the help
// pages.
TEST_F(Keyboard, AReadOnlyBoxThatHasTheKeyboardShowsIt) {
    MainUi& ui = driver.ui();
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    driver.ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
    for (QPlainTextEdit* box : {ui.txt[1], ui.txtOver[0]}) {
        SCOPED_TRACE(Name(box));
        if (box == ui.txtOver[0])
            driver.ClickMenuItem(ui.mnuHelp, ui.mnuHelp1);
        ASSERT_TRUE(box->isVisible());
        ASSERT_TRUE(box->isReadOnly());
        driver.Click(ui.TV);
        const QImage away = box->viewport()->grab().toImage();
        for (int i = 0; i < 20 && driver.FocusWidget() != box; ++i)
            driver.KeyIntoFocus(Qt::Key_Tab);
        ASSERT_EQ(driver.FocusWidget(), box);
        EXPECT_TRUE(box->viewport()->grab().toImage() != away) << "nothing shows the focus";
    }
    QApplication::setCursorFlashTime(flashTime);
}

// Enter does what only the mouse did: on the node of the tree the keyboard is on (typing its
// first letters moves it there) it shows that entry, as a click does; in the help page's box
// "DLL debuggen" it opens the entry the box names, as a double-click does.
TEST_F(Keyboard, EnterOpensTheTreeNodeAndTheHelpPagesEntry) {
    MainUi& ui = driver.ui();
    driver.ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
    ASSERT_EQ(driver.FocusWidget(), ui.TV);
    ui.TV->setCurrentItem(driver.Node(QStringLiteral("_Strings"), QStringLiteral("Mid")));
    EXPECT_EQ(driver.Heading(), QStringLiteral("Strings.Left"));
    driver.KeyIntoFocus(Qt::Key_Return);
    EXPECT_EQ(driver.Heading(), QStringLiteral("Strings.Mid"));
    EXPECT_EQ(ui.txt[0]->toPlainText(), QStringLiteral("Beschreibung von Mid"));

    driver.ClickMenuItem(ui.mnuHelp, ui.mnuHelpDebug);
    ASSERT_TRUE(ui.txtOver[2]->isVisible());
    for (int i = 0; i < 20 && driver.FocusWidget() != ui.txtOver[2]; ++i)
        driver.KeyIntoFocus(Qt::Key_Tab);
    ASSERT_EQ(driver.FocusWidget(), ui.txtOver[2]);
    driver.KeyIntoFocus(Qt::Key_Return);
    EXPECT_EQ(driver.Heading(), QStringLiteral("Debug.SetDebugInfo"));
    EXPECT_TRUE(ui.frame[1]->isVisible());
}

TEST_F(Keyboard, AltDownOpensTheQuickFindListWhoseArrowsThenMoveInIt) {
    MainUi& ui = driver.ui();
    driver.Click(ui.cbSearch);
    driver.KeyIntoFocus(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui.cbSearch->view()->isVisible(); }, 30000));
    driver.KeyIntoFocus(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ui.cbSearch->view()->isVisible(); }, 30000));
    // A plain arrow key stays the quick find's: one item per press, on its release.
    ui.cbSearch->setFocus(Qt::TabFocusReason);
    driver.KeyIntoFocus(Qt::Key_Down);
    EXPECT_EQ(ui.cbSearch->currentIndex(), 0);
    EXPECT_FALSE(ui.cbSearch->view()->isVisible());
}

// What a screen reader hears while the focus walks the window: every control it reaches has a
// name, and the focus is never lost. The quick-find box says its text, the tabs the page.
TEST_F(Keyboard, EveryControlTheFocusReachesIsNamedForScreenReaders) {
    QStringList heard;
    const QMetaObject::Connection log =
        QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
            QAccessibleInterface* face = now ? QAccessible::queryAccessibleInterface(now) : nullptr;
            heard << (face ? now->objectName() + QLatin1Char('=') + face->text(QAccessible::Name)
                           : QStringLiteral("<kein Fokus>="));
        });
    driver.ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
    driver.Click(driver.ui().TV);
    heard.clear();
    Round(true);
    driver.KeyIntoFocus(Qt::Key_Tab, Qt::ControlModifier);
    Round(true);
    QObject::disconnect(log);
    EXPECT_GE(heard.size(), 8) << heard.join(QLatin1Char('\n')).toStdString();
    for (const QString& line : heard)
        EXPECT_FALSE(line.endsWith(QLatin1Char('='))) << line.toStdString();
    for (const char* spoken :
         {"TV=Kategorien", "txt1=Deklaration", "txt3=Rückgabewert", "txt5=Beispiel",
          "butCopy=Beispiel kopieren", "cbSearch=Strings.Left", "chkStayTop=Immer oben",
          "TS=Funktion", "TS=Rückgabe"})
        EXPECT_TRUE(heard.contains(QString::fromUtf8(spoken)))
            << spoken << "\n"
            << heard.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace qh
