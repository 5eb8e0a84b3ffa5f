// „Versionen…“ under what other copies and programs do meanwhile: the list and its comparison
// stand against the entry as the catalog holds it when the dialog opens, not as it was shown.
#include "TestSupport.h"
#include "catalogdb/CatalogStore.h"
#include "catalogdb/Connection.h"
#include "core/AppState.h"
#include "editor/VersionsDialog.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTextBrowser>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qh {
namespace {

const QString kStrings = QStringLiteral("_Strings");
const QString kLeft = QStringLiteral("Left");

class VersionsMeanwhile : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        catalog.AddStandardCatalog();
        driver = std::make_unique<WindowDriver>(catalog, QStringLiteral("work"));
        ASSERT_TRUE(driver->Load());
    }
    MainUi& ui() { return driver->ui(); }
    void SaveDescription(const QString& typed) {
        driver->ClickNode(kStrings, kLeft);
        driver->ClickMenuItem(ui().mnuFile, ui().mnuEdit);
        ASSERT_TRUE(driver->state().gBusy);
        ui().txt[0]->selectAll();
        driver->TypeIntoFocus(typed);
        driver->Click(ui().butOK);
        ASSERT_FALSE(driver->state().gBusy) << dialogs.messages.back().text.toStdString();
    }

    CatalogFixture catalog{GetParam()};
    FakeDialogs dialogs;
    std::unique_ptr<WindowDriver> driver;
};

// Another copy saved the entry on display (with its version) after this window showed it: the
// list is no „geändert ohne Version“, and the comparison and a restore start from the entry as
// it is now, which the window shows again.
TEST_P(VersionsMeanwhile, AnotherCopysSaveIsNoChangeWithoutVersion) {
    SaveDescription(QStringLiteral("eins"));
    catalog.SaveAsAnotherCopy(kStrings, kLeft, QStringLiteral("von der anderen Kopie"));
    ASSERT_TRUE(driver->WithVersionsDialog(
        dialogs,
        [&](VersionsDialog& versions) {
            EXPECT_FALSE(versions.changedWithoutVersion());
            EXPECT_FALSE(versions.lblNotice->isVisible())
                << versions.lblNotice->text().toStdString();
            ASSERT_EQ(versions.lstVersions->topLevelItemCount(), 3);
            EXPECT_EQ(versions.txtCompare->accessibleDescription(),
                      QStringLiteral("Alle sechs Texte sind wie heute."));
            // The version the user wrote, restored over the other copy's text.
            driver->KeyIntoFocus(Qt::Key_Down);
            EXPECT_EQ(versions.txtCompare->accessibleDescription(),
                      QStringLiteral("Anders als heute: Beschreibung."));
            driver->Click(versions.butRestore);
        },
        true));
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text.toStdString();
    EXPECT_FALSE(driver->state().gBusy);
    EXPECT_EQ(catalog.Rows(kStrings).at(1).at(2), QStringLiteral("eins"));
    EXPECT_EQ(driver->BoxTexts().at(0), QStringLiteral("eins"));
    const VersionHistory history =
        VersionsOf(driver->state().gConnection->store(), kStrings, kLeft);
    ASSERT_EQ(history.versions.size(), 4u);
    EXPECT_EQ(history.versions[1].row.text(kDescriptionColumn),
              QStringLiteral("von der anderen Kopie"));
}

// Reading the entry anew for its versions keeps the tab the user was on.
TEST_P(VersionsMeanwhile, TheEntryReadAnewStaysOnItsTab) {
    driver->ClickNode(kStrings, kLeft);
    driver->ClickTab(1);
    ASSERT_EQ(ui().TS->currentIndex(), 1);
    catalog.SaveAsAnotherCopy(kStrings, kLeft, QStringLiteral("von der anderen Kopie"));
    ASSERT_TRUE(driver->WithVersionsDialog(
        dialogs, [](VersionsDialog&) {}, true));
    EXPECT_EQ(ui().TS->currentIndex(), 1);
    EXPECT_TRUE(ui().frame[2]->isVisible());
    EXPECT_EQ(driver->BoxTexts().at(0), QStringLiteral("von der anderen Kopie"));
}

// Another program took the entry away after it was shown: F9 says so, as showing it would, and
// opens no list of a row that is no longer there.
TEST_P(VersionsMeanwhile, AnEntryRemovedSinceItWasShownIsSaidToBeGone) {
    SaveDescription(QStringLiteral("eins"));
    catalog.Exec(QStringLiteral("DELETE FROM \"_Strings\" WHERE \"Function\" = 'Left'"));
    EXPECT_FALSE(driver->WithVersionsDialog(
        dialogs, [](VersionsDialog&) {}, true));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("ist nicht mehr im Katalog")))
        << dialogs.messages[0].text.toStdString();
}

// A version with a text longer than the window shows is compared by its length and not
// restored (the save would cut it short); both say its length as a German reader writes it.
TEST_P(VersionsMeanwhile, AVersionTooLongToRestoreSaysItsLength) {
    catalog.SaveAsAnotherCopy(kStrings, kLeft, QString(2100000, u'a'));
    catalog.Exec(QStringLiteral("UPDATE \"_Strings\" SET \"Beschreibung\" = 'kurz' WHERE "
                                "\"Function\" = 'Left'"));
    driver->ClickNode(kStrings, kLeft);
    ASSERT_TRUE(driver->WithVersionsDialog(dialogs, [&](VersionsDialog& versions) {
        ASSERT_EQ(versions.lstVersions->topLevelItemCount(), 3) << "changed without version";
        versions.lstVersions->setCurrentItem(versions.lstVersions->topLevelItem(1));
        EXPECT_TRUE(versions.txtCompare->toPlainText().contains(
            QStringLiteral("(2.100.000 Zeichen, zu lang, um die Wörter hier zu vergleichen)")))
            << versions.txtCompare->toPlainText().left(300).toStdString();
        driver->Click(versions.butRestore);
    }));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains(
        QStringLiteral("ist 2.100.000 Zeichen lang, das Fenster zeigt nur die ersten 2.000.000")))
        << dialogs.messages[0].text.toStdString();
    EXPECT_FALSE(driver->state().gBusy);
    EXPECT_EQ(catalog.Rows(kStrings).at(1).at(2), QStringLiteral("kurz"));
}

INSTANTIATE_TEST_SUITE_P(Engines, VersionsMeanwhile, testing::ValuesIn(AllEngines()),
                         EngineCaseName());

} // namespace
} // namespace qh

namespace qh {
namespace {

// A save cut off by a power cut leaves the versions file with its hot journal: „Versionen…“
// plays it back and lists the versions as the last whole save left them, for readers too.
TEST(VersionsAfterACut, ASaveCutOffLeavesTheListAsTheLastWholeSave) {
    CatalogFixture catalog;
    catalog.AddStandardCatalog();
    catalog.SaveAsAnotherCopy(kStrings, kLeft, QStringLiteral("eins"));
    const QString versions = catalog.dbPath() + QStringLiteral(".versionen");
    LeaveHotJournal(versions, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                                             "i + 1 FROM n WHERE i < 300) INSERT INTO fassungen "
                                             "(tabelle, zeit, wer, art, name, beschreibung) "
                                             "SELECT '_Strings', 'x', 'y', 'E', 'Left', "
                                             "hex(randomblob(2000)) FROM n"));
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    ASSERT_TRUE(driver.Load());
    driver.ClickNode(kStrings, kLeft);
    ASSERT_TRUE(driver.WithVersionsDialog(
        dialogs,
        [&](VersionsDialog& list) {
            EXPECT_EQ(list.lstVersions->topLevelItemCount(), 2);
            EXPECT_FALSE(list.changedWithoutVersion());
        },
        true))
        << dialogs.messages.front().text.toStdString();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(QFile::exists(versions + QStringLiteral("-journal")));
}

} // namespace
} // namespace qh
