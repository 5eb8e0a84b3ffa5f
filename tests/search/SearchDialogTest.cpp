/*
 * Opens the search dialog over small known catalogs and checks its hits, labels, counters and
 * closing by sending it keys and clicks. The dialog is modal, so a test hands over a script,
 * through WithDialog or dialogs.onModal, that runs while the dialog is open; locals set in the
 * script are checked after it has closed. Tests that watch or interrupt a running search install a
 * callback with SetDoEventsHook, which counts pumps and can act at a chosen count. That hook
 * refers to the dialog and to locals, so it is removed before the script ends.
 */
#include "search/SearchDialog.h"
#include "TestSupport.h"
#include "catalogdb/CatalogStore.h"
#include "catalogdb/Connection.h"
#include "core/AppState.h"
#include "core/EventPump.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <optional>

namespace qh {
namespace {

// Every case runs on the file and on a server catalog.
class SearchDialogTest : public testing::TestWithParam<Engine> {
protected:
    // Other tests rely on these exact rows: four in _Strings and one in _Datum give the total of 5
    // used below, and Cut mentions TRIM in its description so that one word hits two rows.
    void SetUp() override {
        Entry trim = Entry::Full(QStringLiteral("Trim"));
        trim.description = QStringLiteral("Entfernt Leerzeichen");
        Entry cut = Entry::Full(QStringLiteral("Cut"));
        cut.description = QStringLiteral("Wie TRIM, nur links");
        Entry both = Entry::Full(QStringLiteral("Zahl"));
        both.description = QStringLiteral("Zahl als Text");
        Entry umlaut = Entry::Full(QStringLiteral("Größe"));
        umlaut.description = QStringLiteral("MASSE UND GRÖSSE");
        catalog.AddCategory(QStringLiteral("_Strings"), {trim, cut, both, umlaut});
        catalog.AddCategory(QStringLiteral("_Datum"), {Entry::Full(QStringLiteral("AddDays"))});
        // A fatal failure here keeps the test body from running on a window without a catalog.
        ASSERT_TRUE(driver.Load());
    }

    // Opens the dialog with F3 and runs `script` while it is open.
    void WithDialog(const std::function<void(SearchDialog&)>& script) {
        driver.WithSearchDialog(dialogs, script);
    }

    // Return is sent to the text box, so this works even while the button is disabled. The search
    // has finished when the call returns, so callers read the list and labels straight away.
    void SearchFor(SearchDialog& dialog, const QString& text) {
        dialog.txt->setFocus();
        dialog.txt->clear();
        driver.Type(dialog.txt, text);
        driver.Key(dialog.txt, Qt::Key_Return);
    }

    // Order matters: the driver is built from the catalog, and members are destroyed in reverse,
    // so the driver goes first.
    CatalogFixture catalog{GetParam()};
    FakeDialogs dialogs;
    WindowDriver driver{catalog};
};

TEST_P(SearchDialogTest, OpensFreshWithAllBoxesTicked) {
    WithDialog([&](SearchDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Suchen"));
        for (const QCheckBox* box : d.chk)
            EXPECT_TRUE(box->isChecked());
        EXPECT_TRUE(d.butSearch->isEnabled());
        EXPECT_TRUE(d.txt->text().isEmpty());
        EXPECT_TRUE(d.lbl->text().isEmpty());
        EXPECT_EQ(d.lbl1[3]->text(), QStringLiteral("Funktionen/Subs  durchsucht"));
        EXPECT_EQ(d.lbl1[0]->text(), QStringLiteral("Übereinstimmungen  gefunden"));
        EXPECT_FALSE(driver.ui().frameStart->isVisible());
    });
}

// "TRIM" hits Trim by its name and Cut by its description "Wie TRIM, nur links". Lines are shown
// without the category's leading underscore.
TEST_P(SearchDialogTest, FindsNamesAndTextsIgnoringCaseOncePerRow) {
    WithDialog([&](SearchDialog& d) {
        SearchFor(d, QStringLiteral("TRIM"));
        EXPECT_EQ(test::ListLines(d.lb),
                  (QStringList{QStringLiteral("Strings.Cut"), QStringLiteral("Strings.Trim")}));
        EXPECT_EQ(d.lbl->text(), QStringLiteral("2 Übereinstimmungen gefunden"));
        // Name and description both hold "zahl": listed once.
        SearchFor(d, QStringLiteral("zahl"));
        EXPECT_EQ(test::ListLines(d.lb), QStringList{QStringLiteral("Strings.Zahl")});
        // Exactly one hit takes the singular; zero takes the plural, as checked further down.
        EXPECT_EQ(d.lbl->text(), QStringLiteral("1 Übereinstimmung gefunden"));
        SearchFor(d, QStringLiteral("größe"));
        EXPECT_EQ(test::ListLines(d.lb), QStringList{QStringLiteral("Strings.Größe")});
        SearchFor(d, QStringLiteral("nirgends"));
        EXPECT_TRUE(d.lb->count() == 0);
        EXPECT_EQ(d.lbl->text(), QStringLiteral("0 Übereinstimmungen gefunden"));
        // Once a search is over, the progress panel is hidden again and its counter is back at 0.
        EXPECT_FALSE(d.frameCount->isVisible());
        EXPECT_EQ(d.lblCount->text(), QStringLiteral("0"));
    });
}

// The text stands in the declaration of all five rows. _Strings was added before _Datum, yet Datum
// leads, and Trim, Cut, Zahl, Größe come out as Cut, Größe, Trim, Zahl, so the order of adding
// plays no part.
TEST_P(SearchDialogTest, HitsComeByCategoryInTableOrderThenByName) {
    WithDialog([&](SearchDialog& d) {
        SearchFor(d, QStringLiteral("public function"));
        EXPECT_EQ(test::ListLines(d.lb),
                  (QStringList{QStringLiteral("Datum.AddDays"), QStringLiteral("Strings.Cut"),
                               QStringLiteral("Strings.Größe"), QStringLiteral("Strings.Trim"),
                               QStringLiteral("Strings.Zahl")}));
    });
}

TEST_P(SearchDialogTest, OnlyTheTickedColumnsAreSearched) {
    WithDialog([&](SearchDialog& d) {
        // Leaves only box 3 ticked, which covers descriptions: "leerzeichen" is found in Trim's,
        // while "public" is not found.
        for (int i : {0, 1, 2})
            driver.Click(d.chk[size_t(i)]);
        ASSERT_TRUE(d.chk[3]->isChecked());
        SearchFor(d, QStringLiteral("public")); // only in declarations
        EXPECT_EQ(d.lb->count(), 0);
        SearchFor(d, QStringLiteral("leerzeichen"));
        EXPECT_EQ(test::ListLines(d.lb), QStringList{QStringLiteral("Strings.Trim")});
    });
}

TEST_P(SearchDialogTest, NothingTickedStillSearchesOnEnter) {
    int pumps = 0;
    WithDialog([&](SearchDialog& d) {
        for (QCheckBox* box : d.chk)
            driver.Click(box);
        EXPECT_FALSE(d.butSearch->isEnabled());
        // Counts only pumps made during a search, so those caused by typing do not distort the
        // total.
        SetDoEventsHook([&] { pumps += d.IsSearching() ? 1 : 0; });
        SearchFor(d, QStringLiteral("a"));
        SetDoEventsHook(nullptr);
        EXPECT_EQ(d.lbl->text(), QStringLiteral("0 Übereinstimmungen gefunden"));
    });
    // Four rows in _Strings plus one in _Datum: rows are still walked when no column is tested.
    EXPECT_EQ(pumps, 5) << "one pump per row of every table";
}

TEST_P(SearchDialogTest, EmptyTextClearsAndOpensNothing) {
    WithDialog([&](SearchDialog& d) {
        SearchFor(d, QStringLiteral("trim"));
        ASSERT_EQ(d.lb->count(), 2);
        d.txt->clear();
        driver.Click(d.butSearch);
        // The two hits of the previous search must go too, not just the label.
        EXPECT_EQ(d.lb->count(), 0);
        EXPECT_TRUE(d.lbl->text().isEmpty());
        EXPECT_FALSE(d.frameCount->isVisible());
        // Blanks are text: every row with a blank in a tested column is found.
        SearchFor(d, QStringLiteral(" "));
        EXPECT_EQ(d.lb->count(), 5);
    });
}

TEST_P(SearchDialogTest, EscapeClosesFromAnyControl) {
    for (int control = 0; control < 4; ++control) {
        // Starts as true so that a script that never ran fails the test. Escape closes the dialog,
        // hence a new one for each control.
        bool stillOpen = true;
        WithDialog([&](SearchDialog& d) {
            QWidget* targets[] = {d.txt, d.chk[2], d.lb, d.butSearch};
            targets[control]->setFocus();
            driver.Type(d.txt, QStringLiteral("x"));
            driver.Key(targets[control], Qt::Key_Escape);
            stillOpen = d.isVisible();
        });
        EXPECT_FALSE(stillOpen) << control;
    }
}

TEST_P(SearchDialogTest, DoubleClickOnAHitShowsItAndCloses) {
    bool closed = false;
    WithDialog([&](SearchDialog& d) {
        SearchFor(d, QStringLiteral("cut"));
        // With a single hit, the point near the bottom of the list lies below the last row.
        ASSERT_EQ(d.lb->count(), 1);
        // A double-click with nothing selected does nothing.
        QTest::mouseDClick(d.lb->viewport(), Qt::LeftButton, Qt::NoModifier,
                           QPoint(5, d.lb->height() - 10));
        EXPECT_TRUE(d.isVisible());
        // The rectangle is in viewport coordinates, so the mouse events go to the viewport and not
        // to the list itself.
        const QRect rect = d.lb->visualItemRect(d.lb->item(0));
        QTest::mouseClick(d.lb->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        QTest::mouseDClick(d.lb->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
        closed = !d.isVisible();
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(driver.Heading(), QStringLiteral("Strings.Cut"));
    EXPECT_EQ(driver.BoxTexts().at(0), QStringLiteral("Wie TRIM, nur links"));
}

// A catalog large enough that a search is still running when the test steps in.
class SearchDialogLong : public testing::Test {
protected:
    // 3000 rows leave ample room for the hooks below, which step in at pumps 100 and 200.
    void SetUp() override {
        std::vector<Entry> many;
        for (int i = 0; i < 3000; ++i)
            many.push_back(Entry::Full(QStringLiteral("F") + QString::number(i)));
        catalog.AddCategory(QStringLiteral("_Viel"), many);
        ASSERT_TRUE(driver.Load());
        // Rows read one by one however soon the search's index is ready: the tests step in
        // while they are read.
        driver.state().gConnection->store()->UseSearchIndex(false);
    }
    CatalogFixture catalog;
    FakeDialogs dialogs;
    WindowDriver driver{catalog};
};

// One counter runs across both searches. The second starts at pump 100 and Escape closes the
// dialog at pump 200; if either search read on after that, the total would exceed 200.
TEST_F(SearchDialogLong, ClosingOrSearchingAgainStopsARunningSearch) {

    int pumps = 0;
    dialogs.onModal = [&](QDialog& dialog) {
        auto& d = static_cast<SearchDialog&>(dialog);
        SetDoEventsHook([&] {
            ++pumps;
            if (pumps == 100)
                QTest::keyClick(d.txt, Qt::Key_Return); // a second search while one runs
            if (pumps == 200)
                QTest::keyClick(d.lb, Qt::Key_Escape);
        });
        d.txt->setText(QStringLiteral("public"));
        QTest::keyClick(d.txt, Qt::Key_Return);
        SetDoEventsHook(nullptr);
        EXPECT_FALSE(d.isVisible());
    };
    // Returns only after the modal script has ended, so pumps is final here.
    driver.Key(driver.ui().TV, Qt::Key_F3);
    EXPECT_EQ(pumps, 200) << "both searches stopped when the dialog closed";
    EXPECT_TRUE(driver.window().isVisible());
}

// Runs each TEST_P case once per engine, with the engine in the case name.
INSTANTIATE_TEST_SUITE_P(Engines, SearchDialogTest, testing::ValuesIn(AllEngines()),
                         EngineCaseName());

TEST_F(SearchDialogLong, ASearchCutShortByAnEmptyTextLeavesNoProgressPanel) {

    bool ran = false;
    dialogs.onModal = [&](QDialog& dialog) {
        auto& d = static_cast<SearchDialog&>(dialog);
        int pumps = 0;
        // The test for exactly 100 makes the hook act once, although the key presses inside it may
        // pump again.
        SetDoEventsHook([&] {
            if (++pumps != 100)
                return;
            // A failed ASSERT leaves only this lambda; the rest of the script still runs.
            ASSERT_TRUE(d.frameCount->isVisible());
            // The user empties the box and presses Enter while the search runs.
            d.txt->selectAll();
            QTest::keyClick(d.txt, Qt::Key_Delete);
            QTest::keyClick(d.txt, Qt::Key_Return);
        });
        d.txt->setText(QStringLiteral("public"));
        QTest::keyClick(d.txt, Qt::Key_Return);
        SetDoEventsHook(nullptr);
        // Without this flag the checks below would also pass if the search had ended before the
        // hook acted.
        ran = pumps >= 100;
        EXPECT_FALSE(d.frameCount->isVisible());
        EXPECT_EQ(d.lblCount->text(), QStringLiteral("0"));
        EXPECT_EQ(d.lblFound->text(), QStringLiteral("0"));
        EXPECT_EQ(d.lb->count(), 0);
        // Six digits fit the counters.
        d.lblCount->setText(QStringLiteral("100000"));
        // The label must be as wide as its text needs, and its right edge must not run into the
        // caption beside it.
        EXPECT_GE(d.lblCount->width(), d.lblCount->sizeHint().width());
        EXPECT_LE(d.lblCount->geometry().right(), d.lbl1[3]->geometry().left());
        QTest::keyClick(d.txt, Qt::Key_Escape);
    };
    driver.Key(driver.ui().TV, Qt::Key_F3);
    EXPECT_TRUE(ran);
}

// How many statements read the schema table while a search runs over `tables` categories.
int SchemaReadsDuringSearch(int tables) {
    CatalogFixture catalog;
    for (int t = 0; t < tables; ++t)
        catalog.AddCategory(QStringLiteral("_K") + QString::number(t),
                            {Entry::Full(QStringLiteral("Eins"))});
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    // ASSERT macros need a void function, so failure is reported as -1, which can't equal the
    // expected 0.
    if (!driver.Load())
        return -1;
    // Filled only once the dialog is open, so that schema reads made while loading are not
    // counted. If it is still empty at the end, the script never ran and the result is -1.
    std::optional<SchemaReads> reads;
    dialogs.onModal = [&](QDialog& dialog) {
        auto& search = static_cast<SearchDialog&>(dialog);
        reads.emplace(driver.state().gConnection->handle());
        driver.Type(search.txt, QStringLiteral("eins"));
        driver.Key(search.txt, Qt::Key_Return);
        // Each category holds one entry named Eins, so the hits equal the number of tables and
        // prove that all were searched.
        EXPECT_EQ(search.lb->count(), tables);
    };
    driver.Key(driver.ui().TV, Qt::Key_F3);
    return reads ? reads->count() : -1;
}

// Two sizes show that the count stays at zero and does not grow with the number of tables.
TEST(SearchDialogSchema, ReadsNoSchemaForTheTablesItSearches) {
    EXPECT_EQ(SchemaReadsDuringSearch(2), 0);
    EXPECT_EQ(SchemaReadsDuringSearch(30), 0);
}

} // namespace
} // namespace qh
