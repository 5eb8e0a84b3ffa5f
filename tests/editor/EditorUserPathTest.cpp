// The editor as a maintainer uses it: the window shown and active, keys typed into whatever has
// the focus, menus opened by clicking, and the catalog read back afterwards.
#include "TestSupport.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/Connection.h"
#include "catalogdb/Recordset.h"
#include "core/AppState.h"
#include "search/SearchDialog.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qh {
namespace {

// The table name keeps its underscore, while captions drop it: entry "Mid" in this table reads
// "Strings.Mid".
const QString kStrings = QStringLiteral("_Strings");

// The stamp a save made today must carry, whatever the locale: dd.MM.yyyy, "/", the kind.
QString TodaysStamp(QChar kind) {
    // Put together from plain numbers with leading zeros, so no locale has a say: 5 March 2024
    // with kind E gives "05.03.2024/E".
    const QDate today = QDate::currentDate();
    return QString::asprintf("%02d.%02d.%04d/", today.day(), today.month(), today.year()) + kind;
}

// Every case runs on the file and on a server catalog.
class EditorUserPath : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        catalog.AddStandardCatalog();
        ASSERT_TRUE(driver.Load());
    }
    MainUi& ui() { return driver.ui(); }

    // Clicks into the quick-find box, selects what it holds, types the caption and presses Enter.
    void QuickFind(const QString& caption) {
        driver.Click(ui().cbSearch->lineEdit());
        // A fatal assertion in a helper ends only the helper, not the case that called it. It also
        // requires the helper to return void.
        ASSERT_TRUE(ui().cbSearch->hasFocus());
        // Selecting everything first makes the typed caption replace the old text instead of being
        // added to it.
        driver.KeyIntoFocus(Qt::Key_A, Qt::ControlModifier);
        driver.TypeIntoFocus(caption);
        driver.KeyIntoFocus(Qt::Key_Return);
    }
    // "Suchen" from the menu, the text typed and Enter, then a double-click on the hit.
    void SearchAndJump(const QString& text, const QString& hit) {
        // Stays false if the dialog never opens, so the check at the end covers both that it
        // appeared and that the double-click closed it.
        bool jumped = false;
        dialogs.onModal = [&](QDialog& dialog) {
            auto& search = static_cast<SearchDialog&>(dialog);
            // Typed without a click first: the dialog must open with the focus in its search
            // field.
            driver.TypeIntoFocus(text);
            driver.KeyIntoFocus(Qt::Key_Return);
            const QList<QListWidgetItem*> items = search.lb->findItems(hit, Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1);
            // A double-click begins with a click, which selects the line.
            const QPoint at = search.lb->visualItemRect(items.first()).center();
            QTest::mouseClick(search.lb->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(search.lb->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            jumped = !search.isVisible();
        };
        driver.ClickMenuItem(ui().mnuSearch, ui().mnuSearch1);
        // The callback holds references to `jumped`, `text` and `hit`, so it must not stay set
        // once this helper returns.
        dialogs.onModal = nullptr;
        EXPECT_TRUE(jumped) << "the double-click closes the dialog";
    }
    void Edit() {
        driver.ClickMenuItem(ui().mnuFile, ui().mnuEdit);
        // Makes sure the menu item took effect; otherwise the keys typed next would go to whatever
        // has the focus in viewing mode.
        ASSERT_TRUE(driver.state().gBusy) << "edit mode";
    }
    // "Neu" with the category picked by a click in the chooser and the name typed.
    void New(const QString& table, const QString& name) {
        driver.ChooseNew(dialogs, table, name);
        ASSERT_TRUE(driver.state().gBusy) << "edit mode";
    }
    // The cases append to a description by typing at once, with no click into the box. That works
    // only if the first box has the focus and the cursor stands behind its text.
    void ExpectTypingStartsAtEndOfFirstBox() {
        EXPECT_EQ(driver.FocusWidget(), ui().txt[0]);
        EXPECT_TRUE(ui().txt[0]->textCursor().atEnd());
    }

    // The engine comes from the test parameter, so the same case runs once on each kind of
    // catalog.
    CatalogFixture catalog{GetParam()};
    FakeDialogs dialogs;
    WindowDriver driver{catalog, QStringLiteral("work")};
};

// However the entry came on screen, "Bearbeiten" edits that entry and the save changes exactly
// its row: the typed text in the description, a fresh stamp, nothing else anywhere.
TEST_P(EditorUserPath, EditingChangesTheRowOfTheEntryOnDisplay) {
    // `how` names the path in a failure message; `show` brings the entry on screen that way.
    struct Case {
        const char* how;
        std::function<void()> show;
    };
    const std::vector<Case> cases = {
        {"quick find", [&] { QuickFind(QStringLiteral("Strings.Mid")); }},
        {"tree click", [&] { driver.ClickNode(kStrings, QStringLiteral("Mid")); }},
        {"tree click, then the tab Rückgabe",
         [&] {
             driver.ClickNode(kStrings, QStringLiteral("Mid"));
             driver.ClickTab(1);
         }},
        {"search dialog",
         [&] { SearchAndJump(QStringLiteral("mid"), QStringLiteral("Strings.Mid")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Read anew in each round, because the rounds share one catalog and each save lengthens
        // the same description: the second round starts from a text that already ends in "
        // geändert".
        const std::vector<QStringList> before = catalog.Rows(kStrings);
        const std::vector<QStringList> otherBefore = catalog.Rows(QStringLiteral("_Datum"));
        c.show();
        // Checked before editing, so that a path that leads to the wrong entry fails here and not
        // as a puzzling difference in the rows.
        ASSERT_EQ(driver.Heading(), QStringLiteral("Strings.Mid"));

        Edit();
        EXPECT_EQ(driver.Heading(), QStringLiteral("Strings.Mid"));
        // Row 2 is "Mid" and column 2 its description, which the first box shows.
        EXPECT_EQ(driver.BoxTexts().at(0), before[2][2]);
        ExpectTypingStartsAtEndOfFirstBox();
        // The first key is a blank: it must land in the text, not press a button.
        driver.TypeIntoFocus(QStringLiteral(" geändert"));
        ASSERT_TRUE(driver.state().gBusy) << "a blank left edit mode";
        driver.Click(ui().butOK);
        EXPECT_FALSE(driver.state().gBusy);
        EXPECT_TRUE(dialogs.messages.empty());

        // The expected table is the old one with two cells changed, the description and the stamp
        // in column 8. Comparing whole tables also catches a change to any other cell or row.
        std::vector<QStringList> expected = before;
        expected[2][2] += QStringLiteral(" geändert");
        expected[2][8] = TodaysStamp(QLatin1Char('E'));
        EXPECT_EQ(catalog.Rows(kStrings), expected);
        EXPECT_EQ(catalog.Rows(QStringLiteral("_Datum")), otherBefore);
        EXPECT_EQ(driver.Heading(), QStringLiteral("Strings.Mid"));
        EXPECT_EQ(driver.BoxTexts().at(0), expected[2][2]);
    }
}

TEST_P(EditorUserPath, ANewEntryAfterTheQuickFindIsSavedAndCanBeFound) {
    QuickFind(QStringLiteral("Strings.Mid"));
    // Typed again, completed, but not jumped to: the focus stays in the quick find.
    driver.KeyIntoFocus(Qt::Key_A, Qt::ControlModifier);
    // Leaves the quick find naming another category than the one picked next, while the heading
    // still belongs to "Strings.Mid". The new entry must follow the chooser, not either of these.
    driver.TypeIntoFocus(QStringLiteral("Datum"));
    ASSERT_EQ(ui().cbSearch->currentText(), QStringLiteral("Datum.AddDays"));
    const std::vector<QStringList> before = catalog.Rows(kStrings);
    New(kStrings, QStringLiteral("MyFunc"));
    EXPECT_EQ(driver.Heading(), QStringLiteral("Strings.MyFunc"));
    EXPECT_EQ(driver.BoxTexts(), QStringList(6, QString()));
    ExpectTypingStartsAtEndOfFirstBox();
    // Five texts for six boxes: the notes are left out, and the row read back below holds "Keiner"
    // in their place.
    driver.TypeEntry({QStringLiteral("Neue Funktion"),
                      QStringLiteral("Public Function MyFunc() As Long"), QStringLiteral("keine"),
                      QStringLiteral("Eine Zahl"), QStringLiteral("x = MyFunc()")});
    ASSERT_TRUE(ui().butOK->isEnabled());
    driver.Click(ui().butOK);
    ASSERT_FALSE(driver.state().gBusy);

    const std::vector<QStringList> after = catalog.Rows(kStrings);
    ASSERT_EQ(after.size(), before.size() + 1);
    // The new row comes last and the rows before it are unchanged.
    EXPECT_EQ(std::vector<QStringList>(after.begin(), after.end() - 1), before);
    const QStringList& added = after.back();
    // Column 0 is left out of the comparison. What remains is the name, the six texts in the order
    // of the boxes, and the stamp, whose kind is A for a new entry where an edit writes E.
    EXPECT_EQ(added.mid(1), (QStringList{QStringLiteral("MyFunc"), QStringLiteral("Neue Funktion"),
                                         QStringLiteral("Public Function MyFunc() As Long"),
                                         QStringLiteral("keine"), QStringLiteral("Eine Zahl"),
                                         QStringLiteral("Keiner"), QStringLiteral("x = MyFunc()"),
                                         TodaysStamp(QLatin1Char('A'))}));

    // The window shows the new entry, and the quick find knows it without a restart.
    EXPECT_EQ(driver.Heading(), QStringLiteral("Strings.MyFunc"));
    EXPECT_EQ(driver.BoxTexts().at(0), QStringLiteral("Neue Funktion"));
    // Moves to another entry first; otherwise the heading would already be right and the quick
    // find would prove nothing.
    driver.ClickNode(kStrings, QStringLiteral("Left"));
    // Only the start of the caption is typed, so the box must complete it to "Strings.MyFunc",
    // which needs the new entry in its list.
    QuickFind(QStringLiteral("Strings.MyF"));
    EXPECT_EQ(driver.Heading(), QStringLiteral("Strings.MyFunc"));
}

// A category may hold a "." (catalogs brought over from Access can): the save goes to the table
// the entry was read from, not to the one the caption would name when split at its first ".".
class EditorUserPathDottedCategory : public testing::TestWithParam<Engine> {};

// Two entries share the caption "a.b.c": "b.c" in table "_a" and "c" in table "_a.b". Split at the
// first point, the caption would name the former, so the save must rely on where the shown entry
// was read.
TEST_P(EditorUserPathDottedCategory, EditingSavesIntoTheTableTheEntryCameFrom) {
    CatalogFixture catalog(GetParam());
    catalog.AddCategory(QStringLiteral("_a"), {Entry::Full(QStringLiteral("b.c"))});
    catalog.AddCategory(QStringLiteral("_a.b"), {Entry::Full(QStringLiteral("c"))});
    FakeDialogs dialogs;
    WindowDriver driver(catalog, QStringLiteral("work"));
    ASSERT_TRUE(driver.Load());
    const std::vector<QStringList> other = catalog.Rows(QStringLiteral("_a"));
    driver.ClickNode(QStringLiteral("_a.b"), QStringLiteral("c"));
    // The caption alone cannot tell the two entries apart; the click on the node decides which one
    // is meant.
    ASSERT_EQ(driver.Heading(), QStringLiteral("a.b.c"));
    driver.ClickMenuItem(driver.ui().mnuFile, driver.ui().mnuEdit);
    driver.TypeIntoFocus(QStringLiteral(" neu"));
    driver.Click(driver.ui().butOK);
    ASSERT_FALSE(driver.state().gBusy);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(catalog.Rows(QStringLiteral("_a.b")).at(0).at(2),
              QStringLiteral("Beschreibung von c neu"));
    // The table that a split caption would have named must stay as it was, down to the last cell.
    EXPECT_EQ(catalog.Rows(QStringLiteral("_a")), other);
}

TEST_P(EditorUserPath, TheSavedEntryIsShownWhereAnotherDiffersOnlyInLetterCase) {
    // Now "Mid" and "mid" stand in the same table. A lookup that ignores letter case could come
    // back from the save with the wrong one, which the heading, the description and the quick find
    // would each show.
    catalog.AddEntries(kStrings, {Entry::Full(QStringLiteral("mid"))});
    driver.KeyIntoFocus(Qt::Key_F5);
    driver.ClickNode(kStrings, QStringLiteral("mid"));
    Edit();
    driver.TypeIntoFocus(QStringLiteral("!"));
    driver.Click(ui().butOK);
    EXPECT_EQ(driver.Heading(), QStringLiteral("Strings.mid"));
    EXPECT_EQ(driver.BoxTexts().at(0), QStringLiteral("Beschreibung von mid!"));
    EXPECT_EQ(ui().cbSearch->currentText(), QStringLiteral("Strings.mid"));
}

TEST_P(EditorUserPath, TypingInTheQuickFindAndLeavingItJumpsNowhere) {
    driver.Click(ui().cbSearch->lineEdit());
    // A complete, valid caption, but without Enter: losing the focus must not count as confirming
    // it, so the start heading and the empty boxes remain.
    driver.TypeIntoFocus(QStringLiteral("Strings.Mid"));
    // Focus moves to the tree by a click into its empty part.
    QTest::mouseClick(ui().TV->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(10, ui().TV->viewport()->height() - 5));
    EXPECT_TRUE(ui().TV->hasFocus());
    EXPECT_EQ(driver.Heading(), QStringLiteral("Funktion"));
    EXPECT_EQ(driver.BoxTexts(), QStringList(6, QString()));
}

TEST_P(EditorUserPath, AbbrechenAsksOnlyWhenATextWasChanged) {
    // Taken before the first edit and compared at the very end, so none of the three cancels may
    // have written anything.
    const QByteArray before = catalog.Snapshot();
    driver.ClickNode(kStrings, QStringLiteral("Left"));
    Edit();
    driver.Click(ui().butCancel);
    EXPECT_FALSE(driver.state().gBusy) << "nothing changed: left at once";
    EXPECT_TRUE(dialogs.questions.empty());

    driver.ClickNode(kStrings, QStringLiteral("Left"));
    Edit();
    driver.TypeIntoFocus(QStringLiteral(" neu"));
    const QStringList typed = driver.BoxTexts();
    // The first answer is Nein, which has to leave both edit mode and the typed text as they are.
    dialogs.questionAnswers = {false};
    driver.Click(ui().butCancel);
    // Exactly one question so far: the cancel without changes above added none.
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0].text, QStringLiteral("Sollen die Änderungen verworfen werden?"));
    EXPECT_EQ(dialogs.questions[0].title, QStringLiteral("Abbrechen"));
    // With No as the default, confirming the question without thinking does not throw the texts
    // away.
    EXPECT_EQ(dialogs.questionDefaults[0], Dialogs::Default::No);
    EXPECT_TRUE(driver.state().gBusy) << "Nein keeps editing";
    EXPECT_EQ(driver.BoxTexts(), typed);

    dialogs.questionAnswers = {true};
    driver.Click(ui().butCancel);
    EXPECT_FALSE(driver.state().gBusy);
    EXPECT_EQ(driver.BoxTexts(), QStringList(6, QString()));
    EXPECT_EQ(catalog.Snapshot(), before);
}

TEST_P(EditorUserPath, LineBreaksAreStoredAsCrLfHoweverTheyCameIn) {
    driver.ClickNode(kStrings, QStringLiteral("Left"));
    Edit();
    ui().txt[0]->selectAll();
    driver.TypeIntoFocus(QStringLiteral("A"));
    // In a Qt text box Shift+Enter inserts a line separator and Enter starts a new paragraph. They
    // are different characters inside the document, yet both must reach the catalog as CR LF.
    driver.KeyIntoFocus(Qt::Key_Return, Qt::ShiftModifier);
    driver.TypeIntoFocus(QStringLiteral("B"));
    driver.KeyIntoFocus(Qt::Key_Return);
    driver.TypeIntoFocus(QStringLiteral("C"));

    driver.Click(ui().txt[2]);
    ui().txt[2]->selectAll();
    // Five different breaks between six digits: LF, CR, CR LF, U+2028 and U+2029. The CR LF pair
    // must count as one break, so that no empty line appears between 3 and 4.
    QGuiApplication::clipboard()->setText(QStringLiteral("1\n2\r3\r\n4") + QChar(0x2028) +
                                          QStringLiteral("5") + QChar(0x2029) +
                                          QStringLiteral("6"));
    driver.KeyIntoFocus(Qt::Key_V, Qt::ControlModifier);
    driver.Click(ui().butOK);
    ASSERT_FALSE(driver.state().gBusy);

    // Row 1 is "Left"; columns 2 and 4 belong to the boxes 0 and 2 filled above.
    const QStringList left = catalog.Rows(kStrings).at(1);
    EXPECT_EQ(left.at(2).toUtf8(), QByteArray("A\r\nB\r\nC"));
    EXPECT_EQ(left.at(4).toUtf8(), QByteArray("1\r\n2\r\n3\r\n4\r\n5\r\n6"));
}

TEST_P(EditorUserPath, TheStampIsAGermanDateInEveryLocale) {
    for (const char* name : {"C", "en_US", "de_DE"}) {
        SCOPED_TRACE(name);
        // Set before the save, since a date formatted through the default locale would differ from
        // pass to pass; the stamp must have the same form in all three.
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        driver.ClickNode(kStrings, QStringLiteral("Left"));
        Edit();
        driver.TypeIntoFocus(QStringLiteral("."));
        driver.Click(ui().butOK);
        EXPECT_EQ(catalog.Rows(kStrings).at(1).at(8), TodaysStamp(QLatin1Char('E')));
    }
    // The default locale belongs to the whole process, so it is set back for the cases that run
    // afterwards.
    QLocale::setDefault(QLocale::system());
}

TEST_P(EditorUserPath, ASaveOverAnotherCopysChangeIsRefusedAndKeepsTheTexts) {
    driver.ClickNode(kStrings, QStringLiteral("Left"));
    Edit();
    // The order makes the conflict: the other copy saves after edit mode has taken over the entry
    // and before this window saves its own text.
    catalog.SaveAsAnotherCopy(kStrings, QStringLiteral("Left"), QStringLiteral("von B"));
    driver.TypeIntoFocus(QStringLiteral(" von A"));
    const QStringList typed = driver.BoxTexts();
    driver.Click(ui().butOK);

    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(
        QStringLiteral("Der Eintrag wurde inzwischen von einem anderen Programm geändert")))
        << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(driver.state().gBusy) << "edit mode stays";
    EXPECT_EQ(driver.BoxTexts(), typed);
    // The refused save wrote nothing: the description is still the other copy's, not "Beschreibung
    // von Left von A".
    EXPECT_EQ(catalog.Rows(kStrings).at(1).at(2), QStringLiteral("von B"));
}

TEST_P(EditorUserPath, AnEntryRemovedMeanwhileIsReportedAndTheTextsStay) {
    driver.ClickNode(kStrings, QStringLiteral("Left"));
    Edit();
    // The row disappears while its texts are open in the editor, so the save finds nothing to
    // update. This is reported with a different message from that for a changed row, but the
    // window likewise stays in edit mode.
    catalog.Exec(QStringLiteral("DELETE FROM \"_Strings\" WHERE \"Function\" = 'Left'"));
    driver.TypeIntoFocus(QStringLiteral(" geändert"));
    const QStringList typed = driver.BoxTexts();
    driver.Click(ui().butOK);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // The title ends in a blank, and the comparison is exact.
    EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("Schwerer Fehler "));
    EXPECT_TRUE(
        dialogs.messages[0].text.contains(QStringLiteral("Die Funktion wurde nicht gefunden !")));
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("„Neu“")));
    EXPECT_TRUE(driver.state().gBusy);
    EXPECT_EQ(driver.BoxTexts(), typed);
}

// Runs each case of the suite once per engine, with the engine's name in the case name.
INSTANTIATE_TEST_SUITE_P(Engines, EditorUserPath, testing::ValuesIn(AllEngines()),
                         EngineCaseName());
// The second suite needs its own instantiation: the line above covers only EditorUserPath, and
// parameterised cases without one do not run.
INSTANTIATE_TEST_SUITE_P(Engines, EditorUserPathDottedCategory, testing::ValuesIn(AllEngines()),
                         EngineCaseName());

} // namespace
} // namespace qh
