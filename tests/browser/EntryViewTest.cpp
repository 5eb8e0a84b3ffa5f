/*
 * Clicks entries and categories in the tree and checks what the entry view makes of them: the
 * heading, the six text boxes, the copy buttons and the text in quick find. SetUp fills the
 * catalog and builds the driver but does not load, so a case can still add rows before it calls
 * Start. Rows changed after Start test how the view copes with a tree that is older than the
 * database. The plain tests at the end build their own catalog and look at the statements sent and
 * at names with invalid bytes.
 */
#include "TestSupport.h"
#include "core/AppState.h"
#include "uikit/Heading.h"

#include <QComboBox>
#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qh {
namespace {

// Every case runs on the file and on a server catalog.
class EntryViewTest : public testing::TestWithParam<Engine> {
protected:
    void Start() { ASSERT_TRUE(driver->Load()); }
    MainUi& ui() { return driver->ui(); }

    // Members are destroyed in reverse order, so the driver goes first, while the catalog and the
    // dialogs it works with still exist.
    CatalogFixture catalog{GetParam()};
    FakeDialogs dialogs;
    std::unique_ptr<WindowDriver> driver;
    void SetUp() override {
        // Only the name and the example are set; the other columns stay NULL. The example has CR
        // LF line ends and a tab, to show what becomes of them in the box and on the clipboard.
        Entry sparse;
        sparse.name = QStringLiteral("Sparse");
        sparse.example = QStringLiteral("Zeile 1\r\nZeile 2\r\n\tZeile 3");
        // Two rows of one name, told apart by their descriptions alone.
        Entry first = Entry::Full(QStringLiteral("Twice"));
        first.description = QStringLiteral("erste Zeile");
        Entry second = Entry::Full(QStringLiteral("Twice"));
        second.description = QStringLiteral("zweite Zeile");
        catalog.AddCategory(QStringLiteral("_Strings"),
                            {Entry::Full(QStringLiteral("Left")), sparse, first, second});
        catalog.AddCategory(QStringLiteral("_Datum"), {Entry::Full(QStringLiteral("AddDays"))});
        driver = std::make_unique<WindowDriver>(catalog);
    }
};

TEST_P(EntryViewTest, ClickingAnEntryShowsItsSixTexts) {
    Start();
    // The second tab is chosen first, so that the return to the first one below is the work of the
    // click on the entry.
    driver->ClickTab(1);
    driver->ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
    EXPECT_EQ(driver->Heading(), QStringLiteral("Strings.Left"));
    EXPECT_EQ(driver->HeadingColour(), kRed);
    EXPECT_EQ(driver->window().entryView().shown().table, QStringLiteral("_Strings"));
    EXPECT_EQ(driver->window().entryView().shown().name, QStringLiteral("Left"));
    const Entry e = Entry::Full(QStringLiteral("Left"));
    EXPECT_EQ(driver->BoxTexts(),
              (QStringList{*e.description, *e.declaration, *e.arguments, *e.returnValue, *e.notes,
                           QStringLiteral("Dim s As String\ns = Left()")}));
    for (const QPlainTextEdit* box : ui().txt)
        EXPECT_TRUE(box->isReadOnly());
    EXPECT_FALSE(ui().frameStart->isVisible());
    EXPECT_EQ(ui().TS->currentIndex(), 0);
    // Tabs count from 0 and frames from 1 here: tab 0 goes with frame[1].
    EXPECT_TRUE(ui().frame[1]->isVisible());
    EXPECT_FALSE(ui().frame[2]->isVisible());
    EXPECT_EQ(ui().cbSearch->currentText(), QStringLiteral("Strings.Left"));
    EXPECT_TRUE(ui().butDeclareCopy->isEnabled());
    EXPECT_TRUE(ui().butCopy->isEnabled());
}

TEST_P(EntryViewTest, ClickingACategoryClearsButKeepsPageTabAndQuickFind) {
    Start();
    driver->ClickNode(QStringLiteral("_Datum"));
    // A category alone does not end the start page; the first entry shown does.
    EXPECT_TRUE(ui().frameStart->isVisible()) << "no entry was shown yet";
    driver->ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
    // The tab is changed after the entry is shown, since showing an entry goes back to the first
    // tab. The category clicked next must leave it at 1.
    driver->ClickTab(1);
    driver->ClickNode(QStringLiteral("_Datum"));
    EXPECT_EQ(driver->Heading(), QStringLiteral("Funktion"));
    EXPECT_EQ(driver->HeadingColour(), kBlack);
    EXPECT_EQ(driver->BoxTexts(), QStringList(6, QString()));
    EXPECT_FALSE(ui().butCopy->isEnabled());
    EXPECT_FALSE(ui().butDeclareCopy->isEnabled());
    EXPECT_EQ(ui().TS->currentIndex(), 1);
    EXPECT_EQ(ui().cbSearch->currentText(), QStringLiteral("Strings.Left"));
}

TEST_P(EntryViewTest, TwoRowsOfOneNameShowTheFirst) {
    Start();
    QTreeWidgetItem* strings = driver->Node(QStringLiteral("_Strings"));
    // By name the children are Left, Sparse, Twice, Twice, which puts the twins at 2 and 3.
    ASSERT_EQ(strings->child(2)->text(0), QStringLiteral("Twice"));
    ASSERT_EQ(strings->child(3)->text(0), QStringLiteral("Twice"));
    // The view finds its row by the name, so a click on the second node cannot reach the second
    // row and shows the first one's text.
    driver->ClickNode(strings->child(3));
    EXPECT_EQ(driver->BoxTexts().at(0), QStringLiteral("erste Zeile"));
}

TEST_P(EntryViewTest, NullColumnsLeaveBoxesEmptyAndCopyFollowsTheBoxes) {
    Start();
    driver->ClickNode(QStringLiteral("_Strings"), QStringLiteral("Sparse"));
    // The box gives its lines back with a plain \n in place of the stored CR LF, and the tab is
    // kept. NULL columns read as empty texts and raise no error.
    EXPECT_EQ(driver->BoxTexts(),
              (QStringList{QString(), QString(), QString(), QString(), QString(),
                           QStringLiteral("Zeile 1\nZeile 2\n\tZeile 3")}));
    // Each button follows its own text: the declaration is empty, so its button is off, while the
    // example can be copied.
    EXPECT_FALSE(ui().butDeclareCopy->isEnabled());
    ASSERT_TRUE(ui().butCopy->isEnabled());
    driver->ClickTab(1);
    // What is copied is the text of the box, with its \n line ends, and not the stored one.
    // Showing Left then returns to the first tab, where the declaration's button is clicked.
    driver->Click(ui().butCopy);
    EXPECT_EQ(dialogs.clipboard, QStringList{QStringLiteral("Zeile 1\nZeile 2\n\tZeile 3")});
    driver->ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
    driver->Click(ui().butDeclareCopy);
    EXPECT_EQ(dialogs.clipboard.last(), QStringLiteral("Public Function Left() As String"));
}

TEST_P(EntryViewTest, QuickFindSelectsTheItemSpeltAsTheEntry) {
    // Added before Start, so the first load already brings both spellings.
    catalog.AddEntries(QStringLiteral("_Datum"), {Entry::Full(QStringLiteral("adddays"))});
    Start();
    driver->ClickNode(QStringLiteral("_Datum"), QStringLiteral("adddays"));
    // Both spellings are tried because a search that ignores case would pick the same item for
    // both, and one of the two checks would fail.
    EXPECT_EQ(ui().cbSearch->currentText(), QStringLiteral("Datum.adddays"));
    driver->ClickNode(QStringLiteral("_Datum"), QStringLiteral("AddDays"));
    EXPECT_EQ(driver->Heading(), QStringLiteral("Datum.AddDays"));
    EXPECT_EQ(ui().cbSearch->currentText(), QStringLiteral("Datum.AddDays"));
}

TEST_P(EntryViewTest, EntryAddedByAnotherProgramIsInTheQuickFindListAfterAReload) {
    Start();
    driver->ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
    catalog.AddEntries(QStringLiteral("_Datum"), {Entry::Full(QStringLiteral("Neu"))});
    // Without the reload the tree would have no node for the new row to click.
    driver->Key(ui().TV, Qt::Key_F5);
    driver->ClickNode(QStringLiteral("_Datum"), QStringLiteral("Neu"));
    EXPECT_EQ(driver->Heading(), QStringLiteral("Datum.Neu"));
    EXPECT_EQ(driver->BoxTexts().at(0), QStringLiteral("Beschreibung von Neu"));
    EXPECT_EQ(ui().cbSearch->currentText(), QStringLiteral("Datum.Neu"));
}

TEST_P(EntryViewTest, EntryWhoseRowWentAwayShowsNothing) {
    Start();
    driver->ClickNode(QStringLiteral("_Strings"), QStringLiteral("Left"));
    // The rows go after the load, so the tree still has the node; the click on it is what finds
    // the row missing.
    catalog.Exec(QStringLiteral("DELETE FROM \"_Datum\""));
    driver->ClickNode(QStringLiteral("_Datum"), QStringLiteral("AddDays"));
    EXPECT_EQ(driver->BoxTexts(), QStringList(6, QString()));
    // Neither the entry shown before stays (a save would go into its row) nor the gone one.
    EXPECT_EQ(driver->Heading(), QStringLiteral("Funktion"));
    EXPECT_TRUE(driver->window().entryView().shown().name.isEmpty());
    // The user is told once, even though the heading, the boxes and the shown entry are all reset.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("nicht mehr im Katalog")));
}

// The show reads a stored name without a byte-order mark before it: "Mark" shows the row first
// in the table that reads so, whichever of the two forms it holds.
TEST_P(EntryViewTest, NameAfterAByteOrderMarkReadsAsTheName) {
    // The marked row is stored first and so wins. In the other order the same rule would show
    // "ohne Marke".
    Entry marked = Entry::Full(QChar(0xFEFF) + QStringLiteral("Mark"));
    marked.description = QStringLiteral("mit Marke");
    Entry plain = Entry::Full(QStringLiteral("Mark"));
    plain.description = QStringLiteral("ohne Marke");
    catalog.AddCategory(QStringLiteral("_Marken"), {marked, plain});
    Start();
    driver->ClickNode(QStringLiteral("_Marken"), QStringLiteral("Mark"));
    EXPECT_EQ(driver->Heading(), QStringLiteral("Marken.Mark"));
    EXPECT_EQ(driver->BoxTexts().at(0), QStringLiteral("mit Marke"));
    EXPECT_TRUE(dialogs.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Engines, EntryViewTest, testing::ValuesIn(AllEngines()), EngineCaseName());

// The show reads the rows of the entry's name, not the whole table.
TEST(EntryViewReads, OnlyTheRowsOfTheName) {
    CatalogFixture catalog;
    catalog.AddCategory(QStringLiteral("_Strings"),
                        {Entry::Full(QStringLiteral("Left")), Entry::Full(QStringLiteral("Mid"))});
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    ASSERT_TRUE(driver.Load());
    // Recording starts after the load, which reads the table too; the one statement expected below
    // is that of the click.
    RunStatements run(driver.state().gConnection->handle());
    driver.ClickNode(QStringLiteral("_Strings"), QStringLiteral("Mid"));
    ASSERT_EQ(driver.BoxTexts().at(0), QStringLiteral("Beschreibung von Mid"));
    const QStringList reads = run.Reading(QStringLiteral("_Strings"));
    ASSERT_EQ(reads.size(), 1) << run.texts.join(QLatin1Char('\n')).toStdString();
    // The condition is what keeps the show from fetching the whole table to find one row.
    EXPECT_TRUE(reads.at(0).contains(QStringLiteral(" WHERE "))) << reads.at(0).toStdString();
}

// Names that are not valid UTF-8 read with U+FFFD in place of the bad bytes, so one name in the
// tree stands for every such spelling: the row first in the table is shown for each of them,
// also where a later row holds that very text.
TEST(EntryViewReads, NamesWithBytesThatAreNotUtf8ShowTheFirstRowOfTheirReading) {
    CatalogFixture catalog;
    catalog.AddCategory(QStringLiteral("_Bytes"), {});
    catalog.Exec(QStringLiteral(
        "INSERT INTO \"_Bytes\" (\"Function\", \"Beschreibung\") VALUES "
        "(CAST(X'4D61FF72' AS TEXT), 'erste'), (CAST(X'4D61FE72' AS TEXT), 'zweite'), "
        "(CAST(X'4D61EFBFBD72' AS TEXT), 'dritte')"));
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    ASSERT_TRUE(driver.Load());
    QTreeWidgetItem* bytes = driver.Node(QStringLiteral("_Bytes"));
    ASSERT_EQ(bytes->childCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(bytes->child(i)->text(0), QStringLiteral("Ma\uFFFDr"));
        // The third row holds exactly the text the node shows, so looking for an equal name alone
        // would find "dritte". The reading of each stored name has to be compared, and then the
        // first row wins for all three nodes.
        driver.ClickNode(bytes->child(i));
        EXPECT_EQ(driver.BoxTexts().at(0), QStringLiteral("erste"));
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

} // namespace
} // namespace qh
