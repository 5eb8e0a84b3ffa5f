#include "TestSupport.h"
#include "core/AppState.h"
#include "core/VersionText.h"
#include "uikit/Heading.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qh {
namespace {

class StartupOn : public testing::TestWithParam<Engine> {};

TEST_P(StartupOn, OpensOnTheStartPageWithTitleAndSize) {
    CatalogFixture catalog(GetParam());
    catalog.AddStandardCatalog();
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    ASSERT_TRUE(driver.Load());
    MainUi& ui = driver.ui();
    EXPECT_EQ(driver.window().windowTitle(),
              QStringLiteral("QuandorDLL Hilfesystem ") + VersionText());
    EXPECT_EQ(driver.window().centralWidget()->size(), QSize(855, 594));
    EXPECT_TRUE(ui.frameStart->isVisible());
    EXPECT_TRUE(ui.frame[1]->isVisible());
    EXPECT_FALSE(ui.frame[2]->isVisible());
    EXPECT_FALSE(ui.frameCount->isVisible());
    EXPECT_FALSE(ui.butOK->isVisible());
    EXPECT_FALSE(ui.butDeclareCopy->isEnabled());
    EXPECT_EQ(driver.Heading(), QStringLiteral("Funktion"));
    EXPECT_EQ(driver.HeadingColour(), kBlack);
    EXPECT_FALSE(driver.state().gBusy);
    EXPECT_TRUE(ui.TV->hasFocus());
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(ui.mnuNew->isVisible());
    EXPECT_FALSE(ui.mnuEdit->isVisible());
}

TEST_P(StartupOn, WorkInAnyLetterCaseShowsTheEditorItems) {
    CatalogFixture catalog(GetParam());
    catalog.AddStandardCatalog();
    for (const char* word : {"work", "WORK", "Work"}) {
        FakeDialogs dialogs;
        WindowDriver driver(catalog, QString::fromLatin1(word));
        ASSERT_TRUE(driver.Load());
        for (QAction* item :
             {driver.ui().mnuNew, driver.ui().mnuSep, driver.ui().mnuEdit, driver.ui().mnuSep3})
            EXPECT_TRUE(item->isVisible()) << word;
        EXPECT_TRUE(driver.window().startTarget().isEmpty());
        EXPECT_TRUE(dialogs.messages.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, StartupOn, testing::ValuesIn(AllEngines()), EngineCaseName());

TEST(Startup, WithoutACatalogShowsTheErrorAndEnds) {
    CatalogFixture folder; // no Data.mdb
    FakeDialogs dialogs;
    WindowDriver driver(folder);
    EXPECT_FALSE(driver.Load());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // The second line names the file looked for; the box has no parent window, so it stands
    // in the middle of the screen rather than at the corner of the window never shown.
    EXPECT_EQ(dialogs.messages[0].text,
              QStringLiteral("Die Datenbank konnte nicht geöffnet werden !\n") +
                  QDir(folder.dir()).filePath(QStringLiteral("Data.mdb")) +
                  QStringLiteral("\n\nDie Datei ist nicht vorhanden."));
    EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("Schwerer Fehler"));
    EXPECT_EQ(dialogs.messages[0].icon, Dialogs::Icon::Error);
    EXPECT_EQ(dialogs.messages[0].parent, nullptr);
    EXPECT_FALSE(driver.window().isVisible());
    EXPECT_FALSE(driver.state().gBusy);
    EXPECT_TRUE(QDir(folder.dir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

struct JumpCase {
    const char* commandLine;
    const char* shownHeading; // nullptr: not found
    const char* message;      // the quoted target when not found
};

class CommandLineJump : public testing::TestWithParam<JumpCase> {};

TEST_P(CommandLineJump, ShowsTheEntryOrSaysItIsMissing) {
    const JumpCase& c = GetParam();
    CatalogFixture catalog;
    catalog.AddCategory(QStringLiteral("_Strings"), {Entry::Full(QStringLiteral("Left")),
                                                     Entry::Full(QStringLiteral("Foo.Bar"))});
    catalog.AddCategory(QStringLiteral("_Datum"), {Entry::Full(QStringLiteral("Left"))});
    FakeDialogs dialogs;
    WindowDriver driver(catalog, QString::fromUtf8(c.commandLine));
    ASSERT_TRUE(driver.Load());
    if (c.shownHeading) {
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_EQ(driver.Heading(), QString::fromUtf8(c.shownHeading));
        EXPECT_EQ(driver.HeadingColour(), kRed);
        EXPECT_FALSE(driver.ui().frameStart->isVisible());
    } else {
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Die Funktion '") +
                                                QString::fromUtf8(c.message) +
                                                QStringLiteral("' wurde nicht gefunden-"));
        EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("Hinweis"));
        EXPECT_EQ(dialogs.messages[0].icon, Dialogs::Icon::Warning);
        EXPECT_TRUE(driver.ui().frameStart->isVisible());
    }
    EXPECT_FALSE(driver.state().gBusy);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineJump,
                         testing::Values(JumpCase{"Strings.Left", "Strings.Left", nullptr},
                                         JumpCase{"STRINGS.LEFT", "Strings.Left", nullptr},
                                         JumpCase{"datum.left", "Datum.Left", nullptr},
                                         // Datum comes first in the tree.
                                         JumpCase{"left", "Datum.Left", nullptr},
                                         JumpCase{".left", "Datum.Left", nullptr},
                                         JumpCase{"strings.foo.bar", "Strings.Foo.Bar", nullptr},
                                         JumpCase{"strings.", nullptr, "strings."},
                                         JumpCase{"System.Left", nullptr, "left"},
                                         JumpCase{"_Strings", nullptr, "_strings"},
                                         JumpCase{"NoSuchThing", nullptr, "nosuchthing"}));

} // namespace
} // namespace qh
