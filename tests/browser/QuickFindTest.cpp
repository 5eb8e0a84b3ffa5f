/*
 * Types, presses keys and clicks in the quick-find box of a loaded window and checks which entry
 * is shown. Typing completes the text but shows nothing; Enter, the arrow keys and a pick from the
 * list do the jump, which the tests read from the heading. Showing an entry in turn moves the box
 * to that entry's item, so control runs both ways between the two. The fixtures load in SetUp, and
 * the row numbers used below come from the sorted list, not from the order in which the entries
 * were added.
 */
#include "TestSupport.h"
#include "core/AppState.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qh {
namespace {

// Every case runs on the file and on a server catalog.
class QuickFindTest : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        catalog.AddCategory(QStringLiteral("_Strings"), {Entry::Full(QStringLiteral("Mid")),
                                                         Entry::Full(QStringLiteral("Left"))});
        // Its name begins like _Strings, so "str" fits items of both tables and only the dot in
        // "strings." tells them apart.
        catalog.AddCategory(QStringLiteral("_StringsExtra"), {Entry::Full(QStringLiteral("Pad"))});
        catalog.AddCategory(QStringLiteral("_Datum"), {Entry::Full(QStringLiteral("AddDays"))});
        ASSERT_TRUE(driver.Load());
        combo()->setFocus();
    }
    QComboBox* combo() { return driver.ui().cbSearch; }
    QLineEdit* edit() { return combo()->lineEdit(); }

    CatalogFixture catalog{GetParam()};
    FakeDialogs dialogs;
    // The driver is built while the catalog is still empty; that works because the tables are read
    // by Load, which SetUp calls after filling them.
    WindowDriver driver{catalog};
};

TEST_P(QuickFindTest, TypingCompletesAndSelectsTheCompletedPart) {
    // Three items begin with "str" and the first in the list is taken. Each typed letter replaces
    // the selected rest of the completion before it, so the text grows as if nothing had been
    // added.
    driver.Type(combo(), QStringLiteral("str"));
    EXPECT_EQ(combo()->currentText(), QStringLiteral("Strings.Left"));
    EXPECT_EQ(edit()->selectedText(), QStringLiteral("ings.Left"));
    // The next character replaces the selection; nothing begins with "strm".
    driver.Type(combo(), QStringLiteral("m"));
    // The capital S is left over from the completion, which had replaced the typed letters with
    // the item's own.
    EXPECT_EQ(combo()->currentText(), QStringLiteral("Strm"));
    EXPECT_TRUE(edit()->selectedText().isEmpty());
    EXPECT_EQ(driver.Heading(), QStringLiteral("Funktion")) << "typing alone jumps nowhere";
}

TEST_P(QuickFindTest, BackspaceRemovesTheCompletionWithoutCompletingAgain) {
    driver.Type(combo(), QStringLiteral("da"));
    ASSERT_EQ(combo()->currentText(), QStringLiteral("Datum.AddDays"));
    // Backspace deletes the selected rest, "tum.AddDays", and not the typed "a". Were the text
    // completed again at once, it could never be shortened.
    driver.Key(combo(), Qt::Key_Backspace);
    EXPECT_EQ(combo()->currentText(), QStringLiteral("Da"));
}

TEST_P(QuickFindTest, EnterJumpsToTheFirstEntryTheTextBegins) {
    struct Case {
        const char* text;
        const char* heading;
    };
    // "strings." fits Left and Mid, and Left is first in the list although Mid was added first.
    // The other texts show that letter case does not matter and that a part of the name is enough.
    for (const Case& c :
         {Case{"strings.", "Strings.Left"}, Case{"strings.left", "Strings.Left"},
          Case{"STRINGSEXTRA.PAD", "StringsExtra.Pad"}, Case{"datum.a", "Datum.AddDays"}}) {
        combo()->setEditText(QString::fromLatin1(c.text)); // as pasted
        driver.Key(combo(), Qt::Key_Return);
        EXPECT_EQ(driver.Heading(), QString::fromLatin1(c.heading)) << c.text;
    }
}

TEST_P(QuickFindTest, AWholeCaptionInOtherLetterCaseIsNotCompletedButFound) {
    combo()->setEditText(QStringLiteral("strings.left"));
    // The text matches a whole item, so it is neither respelt nor selected; Enter still finds the
    // entry, whose own spelling then appears in the heading.
    EXPECT_EQ(combo()->currentText(), QStringLiteral("strings.left"));
    EXPECT_TRUE(edit()->selectedText().isEmpty());
    driver.Key(combo(), Qt::Key_Return);
    EXPECT_EQ(driver.Heading(), QStringLiteral("Strings.Left"));
}

TEST_P(QuickFindTest, EnterWithNoMatchOrEmptyTextDoesNothing) {
    combo()->setEditText(QStringLiteral("xyz"));
    driver.Key(combo(), Qt::Key_Return);
    EXPECT_EQ(driver.Heading(), QStringLiteral("Funktion"));
    // The start page is still there, so no entry has been shown since the load.
    EXPECT_TRUE(driver.ui().frameStart->isVisible());
}

TEST_P(QuickFindTest, ArrowKeysStepOneItemPerPress) {
    // Items: Datum.AddDays, Strings.Left, Strings.Mid, StringsExtra.Pad.
    ASSERT_EQ(combo()->currentIndex(), -1);
    // With no current item the first Down goes from -1 to 0 and shows that entry.
    driver.Key(combo(), Qt::Key_Down);
    EXPECT_EQ(combo()->currentIndex(), 0);
    EXPECT_EQ(driver.Heading(), QStringLiteral("Datum.AddDays"));
    // At the first item Up stays where it is and does not wrap round to the last.
    driver.Key(combo(), Qt::Key_Up);
    EXPECT_EQ(combo()->currentIndex(), 0);
    driver.Key(combo(), Qt::Key_Down);
    driver.Key(combo(), Qt::Key_Down);
    EXPECT_EQ(combo()->currentIndex(), 2);
    EXPECT_EQ(driver.Heading(), QStringLiteral("Strings.Mid"));
    // Only the first of the three presses has an item to go to, from 2 to 3; the other two stay on
    // the last one.
    for (int i = 0; i < 3; ++i)
        driver.Key(combo(), Qt::Key_Down);
    EXPECT_EQ(combo()->currentIndex(), 3);
    EXPECT_EQ(driver.Heading(), QStringLiteral("StringsExtra.Pad"));
}

TEST_P(QuickFindTest, ArrowKeysStepFromTheItemTheCompletionFilledIn) {
    // Showing this entry puts the box on item 0. A step counted from there would lead to
    // Strings.Left, while one from the completed item 2 leads to StringsExtra.Pad, so the two can
    // be told apart.
    driver.ClickNode(QStringLiteral("_Datum"), QStringLiteral("AddDays"));
    driver.Click(edit());
    // Selects the old text, so that the typing replaces it.
    driver.KeyIntoFocus(Qt::Key_A, Qt::ControlModifier);
    driver.TypeIntoFocus(QStringLiteral("strings.m"));
    ASSERT_EQ(combo()->currentText(), QStringLiteral("Strings.Mid"));
    EXPECT_EQ(edit()->selectedText(), QStringLiteral("id"));
    EXPECT_EQ(driver.Heading(), QStringLiteral("Datum.AddDays")) << "the completion jumps nowhere";
    driver.KeyIntoFocus(Qt::Key_Down);
    EXPECT_EQ(driver.Heading(), QStringLiteral("StringsExtra.Pad"));
    driver.KeyIntoFocus(Qt::Key_Up);
    EXPECT_EQ(driver.Heading(), QStringLiteral("Strings.Mid"));
}

TEST_P(QuickFindTest, PickingFromTheListShowsTheEntry) {
    combo()->showPopup();
    QAbstractItemView* view = combo()->view();
    // The popup may take a moment to appear, and a click before that would miss the row.
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->isVisible(); }, 30000));
    const QRect rect = view->visualRect(combo()->model()->index(2, 0));
    // The click goes to the viewport because visualRect gives its rectangle in the viewport's
    // coordinates.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    EXPECT_EQ(driver.Heading(), QStringLiteral("Strings.Mid"));
    EXPECT_EQ(combo()->currentText(), QStringLiteral("Strings.Mid"));
}

TEST_P(QuickFindTest, TheEntryViewMovingTheSelectionDoesNotJump) {
    int shows = 0;
    // Counts the moves of the box's selection. The click in the tree moves it once, from no item
    // to Strings.Mid; a jump set off by that move could move it again.
    QObject::connect(driver.ui().cbSearch, &QComboBox::currentIndexChanged, [&] { ++shows; });
    driver.ClickNode(QStringLiteral("_Strings"), QStringLiteral("Mid"));
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(combo()->currentText(), QStringLiteral("Strings.Mid"));
    // The view marks the time in which it moves the box itself, and the mark must be gone
    // afterwards, or later picks by the user would count as its own.
    EXPECT_FALSE(driver.window().entryView().syncingCombo());
}

// Entries whose names differ only in letter case: a pick and a step reach each of them.
class QuickFindTwins : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        // The twin gets a description of its own, so the first box tells which of the two rows was
        // read.
        Entry twin = Entry::Full(QStringLiteral("left"));
        twin.description = QStringLiteral("Der Zwilling");
        catalog.AddCategory(QStringLiteral("_Strings"), {Entry::Full(QStringLiteral("Mid")),
                                                         Entry::Full(QStringLiteral("Left")), twin,
                                                         Entry::Full(QStringLiteral("Abs"))});
        ASSERT_TRUE(driver.Load());
    }
    QComboBox* combo() { return driver.ui().cbSearch; }

    CatalogFixture catalog{GetParam()};
    FakeDialogs dialogs;
    WindowDriver driver{catalog};
};

TEST_P(QuickFindTwins, PickingTheTwinShowsTheTwin) {
    // Items: Strings.Abs, Strings.Left, Strings.left, Strings.Mid.
    ASSERT_EQ(combo()->itemText(2), QStringLiteral("Strings.left"));
    driver.Click(combo()->lineEdit());
    combo()->showPopup();
    QAbstractItemView* view = combo()->view();
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->isVisible(); }, 2000));
    // Row 2 is the twin. Looking its caption up again without regard to case would end at row 1,
    // Strings.Left.
    const QRect rect = view->visualRect(combo()->model()->index(2, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    EXPECT_EQ(driver.Heading(), QStringLiteral("Strings.left"));
    EXPECT_EQ(driver.BoxTexts().at(0), QStringLiteral("Der Zwilling"));
    EXPECT_EQ(combo()->currentText(), QStringLiteral("Strings.left"));
}

TEST_P(QuickFindTwins, DownStepsPastTheTwinAndUpComesBack) {
    driver.ClickNode(QStringLiteral("_Strings"), QStringLiteral("Abs"));
    driver.Click(combo()->lineEdit());
    QStringList headings;
    // From Strings.Abs at 0 the four presses go to 1, 2, 3 and again 3. A step that looked up its
    // place by the caption, ignoring case, would take the twin for Left and never get past it.
    for (int i = 0; i < 4; ++i) {
        driver.KeyIntoFocus(Qt::Key_Down);
        headings << driver.Heading();
    }
    EXPECT_EQ(headings,
              (QStringList{QStringLiteral("Strings.Left"), QStringLiteral("Strings.left"),
                           QStringLiteral("Strings.Mid"), QStringLiteral("Strings.Mid")}));
    headings.clear();
    // Up goes from 3 through 2 and 1 to 0, so the twin is passed on the way back as well.
    for (int i = 0; i < 3; ++i) {
        driver.KeyIntoFocus(Qt::Key_Up);
        headings << driver.Heading();
    }
    EXPECT_EQ(headings, (QStringList{QStringLiteral("Strings.left"), QStringLiteral("Strings.Left"),
                                     QStringLiteral("Strings.Abs")}));
    // Enter still finds the first entry in the tree that the text begins with.
    combo()->setEditText(QStringLiteral("strings.left"));
    // Enter goes by the text and not by the current item: it ignores case and takes the first
    // match, so it shows Left although the twin is spelt exactly like the text.
    driver.Key(combo(), Qt::Key_Return);
    EXPECT_EQ(driver.Heading(), QStringLiteral("Strings.Left"));
}

INSTANTIATE_TEST_SUITE_P(Engines, QuickFindTwins, testing::ValuesIn(AllEngines()),
                         EngineCaseName());

TEST(QuickFindEmpty, ArrowKeysOnAnEmptyListSelectNothing) {
    CatalogFixture catalog;
    // A log without categories leaves the list empty, so neither key has an item to go to and the
    // index must stay at -1.
    catalog.AddLog({});
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    ASSERT_TRUE(driver.Load());
    driver.ui().cbSearch->setFocus();
    driver.Key(driver.ui().cbSearch, Qt::Key_Down);
    driver.Key(driver.ui().cbSearch, Qt::Key_Up);
    EXPECT_EQ(driver.ui().cbSearch->currentIndex(), -1);
}

INSTANTIATE_TEST_SUITE_P(Engines, QuickFindTest, testing::ValuesIn(AllEngines()), EngineCaseName());

} // namespace
} // namespace qh
