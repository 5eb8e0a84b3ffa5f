/*
 * Drives the main window through edit mode with simulated clicks and keys: entering it by "Neu" or
 * "Bearbeiten", when saving is allowed, and leaving it by cancel. The fixture fills a catalog,
 * loads a window on it and lets the fake dialogs answer whatever the window asks. Answers are
 * queued before the click that needs them, because the dialog comes up inside that click. Checks
 * then read both the widgets and the application state, where gBusy tells editing from viewing. A
 * last test without the fixture loads the window without "work" and looks at what its file menu
 * still offers.
 */
#include "TestSupport.h"
#include "core/AppState.h"
#include "editor/CategoryChooser.h"
#include "uikit/Heading.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qh {
namespace {

class EditModeTest : public testing::Test {
protected:
    void SetUp() override {
        // The catalog has to be filled before the load, since the tests click entries the window
        // has read from it. A failed assertion here makes GoogleTest skip the test body.
        catalog.AddStandardCatalog();
        ASSERT_TRUE(driver.Load());
    }
    MainUi& ui() { return driver.ui(); }
    // Opens "Datei" with a click and reads whether "Bearbeiten" may be chosen.
    bool EditItemEnabled() {
        QMenuBar* bar = driver.window().menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                          bar->actionGeometry(ui().mnuFile->menuAction()).center());
        // The state is read while the menu is open, because opening it is what brings "Bearbeiten"
        // up to date. Closing it afterwards keeps the popup from catching the next click of the
        // test.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ui().mnuFile->isVisible(); }, 30000));
        const bool enabled = ui().mnuEdit->isEnabled();
        ui().mnuFile->close();
        return enabled;
    }
    // "Neu" with the chooser answered by clicking `table` (or nothing) and then `button`.
    void ChooseNew(const QString& table, bool accept, const QString& name) {
        // `table` and `accept` are copied, the rest is captured by reference, so the handler is
        // taken out again at the end of this call. While it is set, no other dialog may reach it:
        // the cast takes what it gets for a CategoryChooser.
        dialogs.onModal = [&, table, accept](QDialog& dialog) {
            auto& chooser = static_cast<CategoryChooser&>(dialog);
            EXPECT_TRUE(chooser.windowFlags().testFlag(Qt::FramelessWindowHint));
            QStringList lines;
            for (int i = 0; i < chooser.lb->count(); ++i)
                lines << chooser.lb->item(i)->text();
            EXPECT_EQ(lines, driver.state().gCategoryTables);
            EXPECT_TRUE(chooser.lb->selectedItems().isEmpty());
            if (!table.isEmpty()) {
                const auto items = chooser.lb->findItems(table, Qt::MatchExactly);
                EXPECT_EQ(items.size(), 1);
                // visualItemRect gives viewport coordinates, so the click goes to the viewport and
                // not to the list itself.
                QTest::mouseClick(chooser.lb->viewport(), Qt::LeftButton, Qt::NoModifier,
                                  chooser.lb->visualItemRect(items.value(0)).center());
            }
            driver.Click(accept ? chooser.butOK : chooser.butCancel);
        };
        dialogs.inputAnswers = QStringList{name};
        driver.ClickMenuItem(ui().mnuFile, ui().mnuNew);
        dialogs.onModal = nullptr;
    }
    void ExpectViewing() {
        EXPECT_FALSE(driver.state().gBusy);
        EXPECT_FALSE(ui().butOK->isVisible());
        EXPECT_FALSE(ui().butCancel->isVisible());
        EXPECT_TRUE(ui().TV->isEnabled());
        EXPECT_TRUE(ui().cbSearch->isEnabled());
        EXPECT_TRUE(ui().mnuFile->menuAction()->isEnabled());
        for (const QPlainTextEdit* box : ui().txt)
            EXPECT_TRUE(box->isReadOnly());
    }

    // Declaration order matters: the driver is built from the catalog, so the catalog comes first
    // and is destroyed last.
    CatalogFixture catalog;
    FakeDialogs dialogs;
    WindowDriver driver{catalog, QStringLiteral("work")};
};

TEST_F(EditModeTest, EditIsOnlyOfferedWhileAnEntryIsShown) {
    EXPECT_FALSE(EditItemEnabled());
    driver.ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
    EXPECT_TRUE(EditItemEnabled());
    // Clicking the category alone takes the entry off display, so the item that was just enabled
    // goes back to disabled.
    driver.ClickNode(QStringLiteral("_Strings"));
    EXPECT_FALSE(EditItemEnabled());
}

TEST_F(EditModeTest, NewAsksForCategoryAndNameThenOffersEmptyBoxes) {
    ChooseNew(QStringLiteral("_Strings"), true, QStringLiteral("MyFunc"));
    EXPECT_EQ(dialogs.beeps, 1) << "the chooser beeps when it opens";
    EXPECT_EQ(dialogs.inputPrompts,
              QStringList{QStringLiteral("Bitte Funktionsnamen eingeben | Eingabe erforderlich")});
    EXPECT_EQ(driver.Heading(), QStringLiteral("Strings.MyFunc"));
    EXPECT_EQ(driver.HeadingColour(), kRed);
    EXPECT_TRUE(driver.state().gBusy);
    EXPECT_TRUE(driver.state().gNewEntry);
    EXPECT_EQ(driver.state().gCurrentCategory, QStringLiteral("_Strings"));
    EXPECT_EQ(driver.BoxTexts(), QStringList(6, QString()));
    EXPECT_FALSE(ui().TV->isEnabled());
    EXPECT_FALSE(ui().cbSearch->isEnabled());
    EXPECT_TRUE(ui().cbSearch->currentText().isEmpty());
    for (QMenu* menu : {ui().mnuFile, ui().mnuHelp, ui().mnuSearch})
        EXPECT_FALSE(menu->menuAction()->isEnabled());
    ASSERT_TRUE(ui().butOK->isVisible());
    EXPECT_FALSE(ui().butOK->isEnabled());

    // Box 4 holds the notes and is left out. With 0 to 3 filled, box 5 is still empty and blocks
    // saving; filling it is enough to enable the button.
    for (int box : {0, 1, 2, 3}) {
        driver.Type(ui().txt[size_t(box)], QStringLiteral("x"));
        EXPECT_FALSE(ui().butOK->isEnabled()) << box;
    }
    driver.Type(ui().txt[5], QStringLiteral("x"));
    EXPECT_TRUE(ui().butOK->isEnabled()) << "the notes may stay empty";
    // In edit mode keys reach the boxes: the window is busy and closes on no request.
    driver.Key(ui().txt[5], Qt::Key_Left);
    // One typed character puts the cursor at 1, so 0 shows that the box itself handled the Left
    // key.
    EXPECT_EQ(ui().txt[5]->textCursor().position(), 0);
    driver.window().close();
    EXPECT_TRUE(driver.window().isVisible());
}

TEST_F(EditModeTest, CancellingTheChooserOrTheNameChangesNothing) {
    ChooseNew(QStringLiteral("_Strings"), false, QStringLiteral("MyFunc"));
    EXPECT_FALSE(driver.state().gBusy);
    // The chosen line does not count once the chooser is cancelled: the name is never asked for.
    EXPECT_TRUE(dialogs.inputPrompts.isEmpty());
    ChooseNew(QString(), true, QStringLiteral("MyFunc"));
    EXPECT_FALSE(driver.state().gBusy) << "Übernehmen without a line is like Abbrechen";
    ChooseNew(QStringLiteral("_Datum"), true, QString());
    EXPECT_FALSE(driver.state().gBusy);
    EXPECT_EQ(driver.Heading(), QStringLiteral("Funktion"));
    EXPECT_FALSE(ui().frameStart->isVisible());
}

TEST_F(EditModeTest, EditKeepsTheTextsAndEnablesSaveAtOnce) {
    driver.ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
    // Leaves the first tab on purpose, so that the later check for index 0 proves that entering
    // edit mode switches back.
    driver.ClickTab(1);
    const QStringList texts = driver.BoxTexts();
    driver.ClickMenuItem(ui().mnuFile, ui().mnuEdit);
    EXPECT_TRUE(driver.state().gBusy);
    EXPECT_FALSE(driver.state().gNewEntry);
    EXPECT_EQ(driver.state().gCurrentCategory, QStringLiteral("_Strings"));
    EXPECT_EQ(driver.window().editMode().entryName(), QStringLiteral("Left"));
    EXPECT_EQ(driver.BoxTexts(), texts);
    EXPECT_EQ(ui().TS->currentIndex(), 0);
    // Emptying the quick-find text fills in the first item of its list.
    EXPECT_EQ(ui().cbSearch->currentText(), QStringLiteral("Datum.AddDays"));
    for (const QPlainTextEdit* box : ui().txt)
        EXPECT_FALSE(box->isReadOnly());
    EXPECT_TRUE(ui().butOK->isEnabled());
    ui().txt[3]->selectAll();
    driver.Key(ui().txt[3], Qt::Key_Backspace);
    EXPECT_FALSE(ui().butOK->isEnabled());
    // With the notes emptied too, refilling box 3 alone must enable saving again.
    ui().txt[4]->clear();
    driver.Type(ui().txt[3], QStringLiteral("neu"));
    EXPECT_TRUE(ui().butOK->isEnabled());
}

TEST_F(EditModeTest, AnEntryNameWithAPointSplitsAtTheFirst) {
    catalog.AddEntries(QStringLiteral("_Strings"), {Entry::Full(QStringLiteral("Foo.Bar"))});
    // The entry was added after the window had loaded, so its node exists only once F5 has read
    // the catalog again.
    driver.Key(ui().TV, Qt::Key_F5);
    driver.ClickNode(QStringLiteral("_Strings"), QStringLiteral("Foo.Bar"));
    driver.ClickMenuItem(ui().mnuFile, ui().mnuEdit);
    EXPECT_EQ(driver.state().gCurrentCategory, QStringLiteral("_Strings"));
    // Splitting at the last point instead would leave only "Bar" as the name.
    EXPECT_EQ(driver.window().editMode().entryName(), QStringLiteral("Foo.Bar"));
}

TEST_F(EditModeTest, CancelRestoresTheViewingState) {
    driver.ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
    driver.ClickMenuItem(ui().mnuFile, ui().mnuEdit);
    driver.Type(ui().txt[0], QStringLiteral(" geändert"));
    // The typed change makes cancel ask first; this answer lets it go on and discard the text.
    dialogs.questionAnswers = {true};
    driver.Click(ui().butCancel);
    ExpectViewing();
    EXPECT_FALSE(driver.state().gNewEntry);
    // Cancel does not return to "Left": the window ends up with no entry shown, as after loading.
    EXPECT_EQ(driver.Heading(), QStringLiteral("Funktion"));
    EXPECT_EQ(driver.HeadingColour(), kBlack);
    EXPECT_EQ(driver.BoxTexts(), QStringList(6, QString()));
    EXPECT_EQ(ui().cbSearch->currentText(), QStringLiteral("Datum.AddDays"));
    // Row 1 of column 2 is the stored description of "Left"; the typed " geändert" must not have
    // reached it.
    EXPECT_EQ(catalog.Column(QStringLiteral("_Strings"), 2).at(1),
              QStringLiteral("Beschreibung von Left"));
}

// Without "work": no "Neu" and no "Bearbeiten"; the versions stay to be read.
TEST(EditModeWithoutWork, OffersNoEditorItems) {
    CatalogFixture catalog;
    catalog.AddStandardCatalog();
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    ASSERT_TRUE(driver.Load());
    for (QAction* item : driver.ui().mnuFile->actions()) {
        // Hidden items are skipped, so an item added to this menu later fails here only if it
        // shows without "work".
        if (item->isVisible()) {
            EXPECT_TRUE(item == driver.ui().mnuReadDatabase || item == driver.ui().mnuEnd ||
                        item == driver.ui().mnuVersions || item->isSeparator())
                << item->text().toStdString();
        }
    }
    // The loop would also pass if this item were hidden, so its presence is checked separately.
    EXPECT_TRUE(driver.ui().mnuVersions->isVisible());
}

} // namespace
} // namespace qh
