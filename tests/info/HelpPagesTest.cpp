/*
 * Exercises the two help pages and the about box through a real window, with input sent as keys,
 * clicks and menu choices. The fixture fills a catalog, loads the window over it and compares what
 * the widgets, the recorded clipboard and the recorded messages hold afterwards. The help boxes
 * take their texts from the row in "_Log_", and a double click on one of them leads to an entry
 * that has to exist under its exact name. Categories and log rows are therefore set up before
 * Load, except where a case changes the row on purpose. The about box cases build their own
 * catalogs and do not depend on the engine parameter.
 */
#include "TestSupport.h"
#include "browser/BoxText.h"
#include "core/AppState.h"
#include "core/VersionText.h"
#include "info/AboutBox.h"

#include <QAction>
#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qh {
namespace {

// Every case runs on the file and on a server catalog.
class HelpPagesTest : public testing::TestWithParam<Engine> {
protected:
    // With no argument the log gets four known texts, one for each box; otherwise the given SQL
    // builds the log instead. The function returns void because a fatal gtest assertion leaves it
    // with a plain return.
    void Start(const QString& logSql = QString()) {
        // Two names that differ in letter case alone, the wrong one first: a lookup that ignored
        // case could stop at "setdebuginfo" and miss the expected "SetDebugInfo".
        catalog.AddCategory(QStringLiteral("_Debug"),
                            {Entry::Full(QStringLiteral("setdebuginfo")),
                             Entry::Full(QStringLiteral("SetDebugInfo"))});
        // The first text carries a CR LF so that the cases can see it arrive in the box, and on
        // the clipboard, as a single LF.
        if (logSql.isEmpty())
            catalog.AddLog({QStringLiteral("Erster\r\nText"), QStringLiteral("Zweiter Text"),
                            QStringLiteral("Debuggen"), QStringLiteral("Logging")});
        else
            catalog.Exec(logSql);
        ASSERT_TRUE(driver.Load());
    }
    // Keeps the order of txtOver, which is also the column order of the log row, so the results
    // can be compared by position.
    QStringList HelpTexts() {
        QStringList texts;
        for (const QPlainTextEdit* box : driver.ui().txtOver)
            texts << BoxText(box);
        return texts;
    }
    // The event goes to the viewport, since that is the child widget in which a QPlainTextEdit
    // receives its mouse input. Callers first open the page that holds the box: 0 and 1 are on the
    // first page, 2 and 3 on the second.
    void DoubleClick(int box) {
        QWidget* viewport = driver.ui().txtOver[size_t(box)]->viewport();
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    }

    // Members are built in this order and destroyed in reverse, so the window is gone before the
    // dialogs and the catalog it was made with.
    CatalogFixture catalog{GetParam()};
    FakeDialogs dialogs;
    WindowDriver driver{catalog};
};

TEST_P(HelpPagesTest, F1OpensTheFirstPageEvenFromTheSecond) {
    Start();
    MainUi& ui = driver.ui();
    // Starting on the second page makes F1 do real work: it has to hide frameLog, not just show
    // frame[3], which holds both pages.
    driver.ClickMenuItem(ui.mnuHelp, ui.mnuHelpDebug);
    EXPECT_TRUE(ui.frameLog->isVisible());
    driver.Key(ui.TV, Qt::Key_F1);
    EXPECT_TRUE(ui.frame[3]->isVisible());
    EXPECT_FALSE(ui.frameLog->isVisible());
    EXPECT_FALSE(ui.frame[1]->isVisible());
    EXPECT_FALSE(ui.frameStart->isVisible());
    EXPECT_EQ(HelpTexts(),
              (QStringList{QStringLiteral("Erster\nText"), QStringLiteral("Zweiter Text"),
                           QStringLiteral("Debuggen"), QStringLiteral("Logging")}));
    // The cursor stands behind the "E" of "Erster" with nothing selected, so opening the page must
    // not mark the text.
    EXPECT_EQ(ui.txtOver[0]->textCursor().position(), 1);
    EXPECT_FALSE(ui.txtOver[0]->textCursor().hasSelection());
    // The next tab click shows the entry page again.
    driver.ClickTab(0);
    EXPECT_FALSE(ui.frame[3]->isVisible());
    EXPECT_TRUE(ui.frame[1]->isVisible());
}

TEST_P(HelpPagesTest, BothDebugItemsShowTheSecondPageAndTheButtonsSwitch) {
    Start();
    MainUi& ui = driver.ui();
    // The second pass begins with the second page still showing, because butLogging was the last
    // click of the first pass. The menu item has to cope with that state too.
    for (QAction* item : {ui.mnuHelpDebug, ui.mnuHelpLog}) {
        driver.ClickMenuItem(ui.mnuHelp, item);
        EXPECT_TRUE(ui.frame[3]->isVisible());
        EXPECT_TRUE(ui.frameLog->isVisible());
        driver.Click(ui.butBack);
        EXPECT_FALSE(ui.frameLog->isVisible());
        driver.Click(ui.butLogging);
        EXPECT_TRUE(ui.frameLog->isVisible());
    }
}

TEST_P(HelpPagesTest, CopyButtonsCopyExactlyTheirBox) {
    Start();
    driver.Key(driver.ui().TV, Qt::Key_F1);
    // Copied in reverse order, so the recorded list shows which button supplied which text.
    driver.Click(driver.ui().butCopyDec[1]);
    driver.Click(driver.ui().butCopyDec[0]);
    EXPECT_EQ(dialogs.clipboard,
              (QStringList{QStringLiteral("Zweiter Text"), QStringLiteral("Erster\nText")}));
}

TEST_P(HelpPagesTest, OnlyTheDebuggingTextLeadsToSetDebugInfo) {
    Start();
    driver.ClickMenuItem(driver.ui().mnuHelp, driver.ui().mnuHelpDebug);
    // Box 3 is tried on the second page, then boxes 0 and 1 on the first. The heading must still
    // be "Funktion" after all three, which is what it reads while no entry has been opened.
    DoubleClick(3);
    driver.Key(driver.ui().TV, Qt::Key_F1);
    DoubleClick(0);
    DoubleClick(1);
    EXPECT_EQ(driver.Heading(), QStringLiteral("Funktion"));
    driver.ClickMenuItem(driver.ui().mnuHelp, driver.ui().mnuHelpDebug);
    // Box 2 is the one that jumps: the heading names the category without its underscore, and the
    // entry page replaces the help page.
    DoubleClick(2);
    EXPECT_EQ(driver.Heading(), QStringLiteral("Debug.SetDebugInfo"));
    EXPECT_TRUE(driver.ui().frame[1]->isVisible());
}

TEST_P(HelpPagesTest, OtherLetterCaseIsNoTarget) {
    // Start() is not used here, as it would add the exactly spelled entry and give the double
    // click a target.
    catalog.AddCategory(QStringLiteral("_X"), {Entry::Full(QStringLiteral("SETDEBUGINFO"))});
    catalog.AddLog({});
    ASSERT_TRUE(driver.Load());
    driver.ClickMenuItem(driver.ui().mnuHelp, driver.ui().mnuHelpDebug);
    DoubleClick(2);
    EXPECT_EQ(driver.Heading(), QStringLiteral("Funktion"));
}

TEST_P(HelpPagesTest, AChangedTextShowsWithoutAReload) {
    Start();
    driver.Key(driver.ui().TV, Qt::Key_F1);
    // The row changes behind the window's back after a first F1 has shown the old text. A text
    // kept from that first showing would make the second F1 fail the check.
    catalog.Exec(QStringLiteral("UPDATE \"_Log_\" SET \"A\" = 'Neu geschrieben'"));
    driver.Key(driver.ui().TV, Qt::Key_F1);
    EXPECT_EQ(HelpTexts().at(0), QStringLiteral("Neu geschrieben"));
}

TEST_P(HelpPagesTest, MissingEmptyOrNullLogLeavesTheBoxesEmpty) {
    // Three states of the log: no such table, a table without rows, and a row that has two columns
    // instead of four with NULL in the first.
    for (const char* sql :
         {"CREATE TABLE \"_Kein_Log\" (a TEXT)",
          "CREATE TABLE \"_Log_\" (a TEXT, b TEXT, c TEXT, d TEXT)",
          "CREATE TABLE \"_Log_\" (a TEXT, b TEXT); INSERT INTO \"_Log_\" VALUES (NULL, 'zwei')"}) {
        // A new catalog for each statement, because two of them create the same table.
        CatalogFixture local(GetParam());
        local.AddCategory(QStringLiteral("_A"), {Entry::Full(QStringLiteral("Eins"))});
        local.Exec(QString::fromLatin1(sql));
        WindowDriver window(local);
        ASSERT_TRUE(window.Load());
        // An entry on display first: its row must not show through in the help boxes.
        window.ClickNode(QStringLiteral("_A"), QStringLiteral("Eins"));
        window.Key(window.ui().TV, Qt::Key_F1);
        QStringList texts;
        // Gathered by hand, since HelpTexts() reads the fixture's own window and not this one.
        for (const QPlainTextEdit* box : window.ui().txtOver)
            texts << BoxText(box);
        // Among the three statements the last one alone contains "zwei", so the second box is
        // expected to be filled there and empty for the others.
        const QString second = QString::fromLatin1(sql).contains(QLatin1String("zwei"))
                                   ? QStringLiteral("zwei")
                                   : QString();
        EXPECT_EQ(texts, (QStringList{QString(), second, QString(), QString()})) << sql;
        EXPECT_TRUE(window.window().isVisible());
    }
}

TEST(AboutBox, TextTitleAndIcon) {
    EXPECT_EQ(AboutText(QStringLiteral("QuandorDLL Hilfesystem"), QStringLiteral("1.0.128")),
              QStringLiteral("QuandorDLL Hilfesystem 1.0.128\r\n\r\n Geschrieben von\r\n") +
                  Maintainer::name + QStringLiteral("\r\n\r\n   ") + Maintainer::contact +
                  QStringLiteral("   "));
    CatalogFixture catalog;
    catalog.AddLog({});
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    ASSERT_TRUE(driver.Load());
    // F12 and the menu item are two ways to the same box; the loop below holds both messages to
    // the same text.
    driver.Key(driver.ui().TV, Qt::Key_F12);
    driver.ClickMenuItem(driver.ui().mnuHelp, driver.ui().mnuAbout);
    // Fatal on purpose: with no messages the loop would check nothing and the case would pass.
    ASSERT_EQ(dialogs.messages.size(), 2u);
    for (const auto& shown : dialogs.messages) {
        EXPECT_EQ(shown.title, QStringLiteral("Über"));
        EXPECT_EQ(shown.icon, Dialogs::Icon::Information);
        EXPECT_TRUE(shown.text.startsWith(QStringLiteral("QuandorDLL Hilfesystem ") +
                                          VersionText() + QStringLiteral("\r\n")));
        // After the maker's lines: which catalog is open.
        EXPECT_TRUE(shown.text.endsWith(Maintainer::contact +
                                        QStringLiteral("   \r\n\r\nKatalog: ") + catalog.dbPath()))
            << shown.text.toStdString();
    }
}

// On a server the about box names the database, the server and the login, and whether the
// connection is encrypted; the connection string's password never shows (there is none to
// show: the names come from the connection itself).
TEST(AboutBox, NamesTheServerCatalogAndItsEncryption) {
    // Fixed to Postgres because the expected lines name a database, a socket folder and a login,
    // which a file catalog does not have.
    CatalogFixture catalog(Engine::Postgres);
    catalog.AddLog({});
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    ASSERT_TRUE(driver.Load());
    driver.Key(driver.ui().TV, Qt::Key_F12);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const QStringList lines = dialogs.messages[0].text.split(QStringLiteral("\r\n"));
    // Guards the index size() - 2 below. The last two lines are addressed from the end, so the
    // lines above them may change in number.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.at(lines.size() - 2),
              QStringLiteral("Katalog: Datenbank „") + catalog.database() +
                  QStringLiteral("“ über den Socket in ") + SharedPgServer().socketDir() +
                  QStringLiteral(", angemeldet als „postgres“"));
    EXPECT_EQ(lines.back(), QStringLiteral("Verbindung unverschlüsselt"));
}

// Supplies the engines; without it the TEST_P cases above would have no parameter to run with.
INSTANTIATE_TEST_SUITE_P(Engines, HelpPagesTest, testing::ValuesIn(AllEngines()), EngineCaseName());

} // namespace
} // namespace qh
