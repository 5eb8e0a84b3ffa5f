// „Versionen…“ in the window: the versions of the entry on display newest first, the chosen one
// beside today's texts with the words that differ marked, and in the mode "work" its restore
// through the normal save, with the save's check that nobody changed the row meanwhile. The list
// stands against the entry as the catalog holds it when the dialog opens, not as it was shown.
#include "TestSupport.h"
#include "catalogdb/CatalogStore.h"
#include "catalogdb/Connection.h"
#include "core/AppState.h"
#include "editor/ChangeStamp.h"
#include "editor/VersionsDialog.h"

#include <QAction>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace qh {
namespace {

const QString kStrings = QStringLiteral("_Strings");
const QString kLeft = QStringLiteral("Left");

QStringList Lines(const QTreeWidget* list) {
    QStringList lines;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << list->topLevelItem(i)->text(c);
        lines << cells.join(QStringLiteral(" | "));
    }
    return lines;
}

// The words of the comparison shown struck through (only in the older text) and underlined
// (only in today's).
struct Marks {
    QString struck;
    QString underlined;
};
Marks MarksOf(const QTextBrowser* compare) {
    Marks marks;
    for (QTextBlock block = compare->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().fontStrikeOut())
                marks.struck += fragment.text();
            if (fragment.charFormat().fontUnderline())
                marks.underlined += fragment.text();
        }
    }
    return marks;
}

class VersionsWindow : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override { catalog.AddStandardCatalog(); }
    void Start(const QString& commandLine = QStringLiteral("work")) {
        driver = std::make_unique<WindowDriver>(catalog, commandLine);
        ASSERT_TRUE(driver->Load());
    }
    MainUi& ui() { return driver->ui(); }
    QString Saver() const {
        if (GetParam() == Engine::Postgres)
            return LocalPgServer::Superuser();
        const passwd* user = ::getpwuid(::getuid());
        return QString::fromLocal8Bit(user->pw_name);
    }
    // "Bearbeiten" on Strings.Left, its description replaced as typed, "Übernehmen".
    void SaveDescription(const QString& typed) {
        driver->ClickNode(kStrings, kLeft);
        driver->ClickMenuItem(ui().mnuFile, ui().mnuEdit);
        ASSERT_TRUE(driver->state().gBusy);
        ui().txt[0]->selectAll();
        driver->TypeIntoFocus(typed);
        driver->Click(ui().butOK);
        ASSERT_FALSE(driver->state().gBusy) << dialogs.messages.back().text.toStdString();
    }
    VersionHistory History(const QString& name = kLeft) {
        VersionHistory history;
        history = VersionsOf(driver->state().gConnection->store(), kStrings, name);
        return history;
    }

    CatalogFixture catalog{GetParam()};
    FakeDialogs dialogs;
    std::unique_ptr<WindowDriver> driver;
};

TEST_P(VersionsWindow, ListsTheVersionsNewestFirstAndMarksTheWordsThatDiffer) {
    Start();
    SaveDescription(QStringLiteral("Liefert den Anfang eines Textes"));
    SaveDescription(QStringLiteral("Liefert den linken Anfang eines Textes"));
    const QString today = ChangeStamp(false);
    const bool opened = driver->WithVersionsDialog(dialogs, [&](VersionsDialog& versions) {
        EXPECT_EQ(versions.windowTitle(), QStringLiteral("Versionen – Strings.Left"));
        const QStringList lines = Lines(versions.lstVersions);
        ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" | ") + Saver() + QStringLiteral(" | ") +
                                      today + QStringLiteral(" | bearbeitet")))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" | bearbeitet")));
        EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" | unbekannt | 05.03.2008/A | ohne Version "
                                                     "geändert, vorgefunden beim Speichern von ") +
                                      Saver()))
            << lines[2].toStdString();
        EXPECT_FALSE(versions.changedWithoutVersion());
        EXPECT_FALSE(versions.lblNotice->isVisible());
        // The newest is today's text.
        EXPECT_EQ(versions.txtCompare->accessibleDescription(),
                  QStringLiteral("Alle sechs Texte sind wie heute."));
        EXPECT_FALSE(versions.butRestore->isEnabled());
        // The text found before the first save, beside today's.
        EXPECT_EQ(driver->FocusWidget(), versions.lstVersions);
        driver->KeyIntoFocus(Qt::Key_Down);
        driver->KeyIntoFocus(Qt::Key_Down);
        EXPECT_EQ(versions.lstVersions->currentItem(), versions.lstVersions->topLevelItem(2));
        EXPECT_EQ(versions.txtCompare->accessibleDescription(),
                  QStringLiteral("Anders als heute: Beschreibung."));
        const QString shown = versions.txtCompare->toPlainText();
        EXPECT_TRUE(shown.contains(QStringLiteral("Beschreibung: geändert")));
        EXPECT_TRUE(shown.contains(QStringLiteral("Deklaration: unverändert")));
        EXPECT_TRUE(shown.contains(QStringLiteral("Beschreibung von Left")));
        const Marks marks = MarksOf(versions.txtCompare);
        EXPECT_EQ(marks.struck, QStringLiteral("Beschreibung von Left"));
        EXPECT_EQ(marks.underlined, QStringLiteral("Liefert den linken Anfang eines Textes"));
        EXPECT_TRUE(versions.butRestore->isEnabled());
        // The first edit beside today's: one word more.
        driver->KeyIntoFocus(Qt::Key_Up);
        const Marks edit = MarksOf(versions.txtCompare);
        EXPECT_EQ(edit.struck, QString());
        EXPECT_EQ(edit.underlined, QStringLiteral("linken "));
    });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(dialogs.messages.empty());
}

// „Diese Version wiederherstellen“ saves the version's texts as the entry's newest, through the
// normal save: today's stamp, the restore kept as a version of its own, the entry shown again.
TEST_P(VersionsWindow, RestoresAVersionThroughTheSave) {
    Start();
    const QStringList original = [&] {
        driver->ClickNode(kStrings, kLeft);
        return driver->BoxTexts();
    }();
    SaveDescription(QStringLiteral("Falsch eingefügt"));
    ASSERT_TRUE(driver->WithVersionsDialog(dialogs, [&](VersionsDialog& versions) {
        versions.lstVersions->setCurrentItem(versions.lstVersions->topLevelItem(1));
        driver->Click(versions.butRestore);
    }));
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text.toStdString();
    EXPECT_FALSE(driver->state().gBusy);
    EXPECT_EQ(driver->Heading(), QStringLiteral("Strings.Left"));
    EXPECT_EQ(driver->BoxTexts(), original);
    const QStringList row = catalog.Rows(kStrings).at(1);
    EXPECT_EQ(row.at(2), QStringLiteral("Beschreibung von Left"));
    EXPECT_EQ(row.at(8), ChangeStamp(false));
    const VersionHistory history = History();
    ASSERT_EQ(history.versions.size(), 3u);
    EXPECT_EQ(history.versions[0].kind, VersionKind::Restored);
    EXPECT_EQ(history.versions[0].restoredFrom, history.versions[2].number);
    EXPECT_EQ(history.versions[0].row.text(kDescriptionColumn),
              QStringLiteral("Beschreibung von Left"));
    // The list tells where it came from.
    ASSERT_TRUE(driver->WithVersionsDialog(dialogs, [&](VersionsDialog& versions) {
        EXPECT_TRUE(Lines(versions.lstVersions)[0].endsWith(
            QStringLiteral("wiederhergestellt: die Version vom ") +
            VersionTime(history.versions[2])))
            << Lines(versions.lstVersions)[0].toStdString();
    }));
}

// Another program saved meanwhile: the restore is refused like any save of a row that changed,
// and the version's texts stay in the boxes to be copied.
TEST_P(VersionsWindow, ARestoreOverARowChangedMeanwhileIsRefusedAndKeepsTheTexts) {
    Start();
    SaveDescription(QStringLiteral("eins"));
    ASSERT_TRUE(driver->WithVersionsDialog(dialogs, [&](VersionsDialog& versions) {
        catalog.SaveAsAnotherCopy(kStrings, kLeft, QStringLiteral("von der anderen Kopie"));
        versions.lstVersions->setCurrentItem(versions.lstVersions->topLevelItem(1));
        driver->Click(versions.butRestore);
    }));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains(
        QStringLiteral("inzwischen von einem anderen Programm geändert")))
        << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(driver->state().gBusy) << "edit mode stays";
    EXPECT_EQ(driver->BoxTexts().at(0), QStringLiteral("Beschreibung von Left"));
    EXPECT_EQ(catalog.Rows(kStrings).at(1).at(2), QStringLiteral("von der anderen Kopie"));
}

// A text another program wrote is no version: the list says so at its top.
TEST_P(VersionsWindow, ATextChangedWithoutVersionStandsAtTheTop) {
    Start();
    SaveDescription(QStringLiteral("eins"));
    catalog.Exec(QStringLiteral("UPDATE \"_Strings\" SET \"Beispiel\" = 'von außen' WHERE "
                                "\"Function\" = 'Left'"));
    driver->ClickNode(kStrings, QStringLiteral("Mid"));
    driver->ClickNode(kStrings, kLeft);
    ASSERT_TRUE(driver->WithVersionsDialog(dialogs, [&](VersionsDialog& versions) {
        EXPECT_TRUE(versions.changedWithoutVersion());
        const QStringList lines = Lines(versions.lstVersions);
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[0], QStringLiteral("geändert ohne Version | unbekannt | ") +
                                ChangeStamp(false) + QStringLiteral(" | heute im Katalog"));
        EXPECT_TRUE(versions.lblNotice->isVisible());
        EXPECT_TRUE(versions.lblNotice->text().contains(QStringLiteral("ohne Version geändert")));
        EXPECT_EQ(versions.txtCompare->accessibleDescription(),
                  QStringLiteral("Anders als heute: Beispiel."));
        EXPECT_EQ(MarksOf(versions.txtCompare).underlined, QStringLiteral("von außen"));
        EXPECT_FALSE(versions.butRestore->isEnabled());
    }));
}

// Readers (the program without "work") see the versions too, and restore none.
TEST_P(VersionsWindow, ReadersSeeTheVersionsAndRestoreNone) {
    catalog.SaveAsAnotherCopy(kStrings, kLeft, QStringLiteral("eins"));
    Start(QString());
    driver->ClickNode(kStrings, kLeft);
    EXPECT_FALSE(ui().mnuEdit->isVisible());
    EXPECT_TRUE(ui().mnuVersions->isVisible());
    ASSERT_TRUE(driver->WithVersionsDialog(dialogs, [&](VersionsDialog& versions) {
        EXPECT_EQ(versions.butRestore, nullptr);
        EXPECT_EQ(Lines(versions.lstVersions).size(), 2);
    }));
    EXPECT_TRUE(driver->WithVersionsDialog(
        dialogs, [](VersionsDialog&) {}, true))
        << "F9 opens it too";
}

TEST_P(VersionsWindow, AnEntryNoSaveTouchedHasNoneYet) {
    Start();
    driver->ClickNode(kStrings, QStringLiteral("Mid"));
    ASSERT_TRUE(driver->WithVersionsDialog(dialogs, [&](VersionsDialog& versions) {
        EXPECT_EQ(versions.lstVersions->topLevelItemCount(), 0);
        EXPECT_TRUE(versions.lblNotice->text().contains(QStringLiteral("noch keine Version")))
            << versions.lblNotice->text().toStdString();
        EXPECT_FALSE(versions.butRestore->isEnabled());
    }));
}

// With no entry on display there are no versions to show: the item is disabled, F9 does
// nothing.
TEST_P(VersionsWindow, WithoutAnEntryThereIsNothingToShow) {
    Start();
    EXPECT_FALSE(driver->WithVersionsDialog(
        dialogs, [](VersionsDialog&) {}, true));
    driver->ClickMenuItem(ui().mnuFile, ui().mnuReadDatabase);
    EXPECT_FALSE(ui().mnuVersions->isEnabled());
}

// Keys alone: F9, the arrow keys in the list, Tab to the comparison and on to the button, the
// space bar to press it; each control tells a screen reader what it is.
TEST_P(VersionsWindow, EverythingIsReachedByKeysAndNamedForScreenReaders) {
    Start();
    SaveDescription(QStringLiteral("Falsch eingefügt"));
    driver->Click(ui().TV);
    ASSERT_TRUE(driver->WithVersionsDialog(
        dialogs,
        [&](VersionsDialog& versions) {
            EXPECT_EQ(versions.lstVersions->accessibleName(),
                      QStringLiteral("Versionen von Strings.Left"));
            EXPECT_EQ(versions.txtCompare->accessibleName(),
                      QStringLiteral("Vergleich mit dem Eintrag heute"));
            EXPECT_FALSE(versions.butRestore->accessibleDescription().isEmpty());
            EXPECT_EQ(driver->FocusWidget(), versions.lstVersions);
            driver->KeyIntoFocus(Qt::Key_Down);
            driver->KeyIntoFocus(Qt::Key_Tab);
            EXPECT_EQ(driver->FocusWidget(), versions.txtCompare);
            driver->KeyIntoFocus(Qt::Key_Tab);
            ASSERT_EQ(driver->FocusWidget(), versions.butRestore);
            driver->KeyIntoFocus(Qt::Key_Space);
        },
        true));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(catalog.Rows(kStrings).at(1).at(2), QStringLiteral("Beschreibung von Left"));
}

// Another copy saved the entry on display (with its version) after this window showed it: the
// list is no „geändert ohne Version“, and the comparison and a restore start from the entry as
// it is now, which the window shows again.
TEST_P(VersionsWindow, AnotherCopysSaveIsNoChangeWithoutVersion) {
    Start();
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
TEST_P(VersionsWindow, TheEntryReadAnewStaysOnItsTab) {
    Start();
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
TEST_P(VersionsWindow, AnEntryRemovedSinceItWasShownIsSaidToBeGone) {
    Start();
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
TEST_P(VersionsWindow, AVersionTooLongToRestoreSaysItsLength) {
    Start();
    catalog.SaveAsAnotherCopy(kStrings, kLeft, QString(2100000, u'a'));
    catalog.Exec(QStringLiteral("UPDATE \"_Strings\" SET \"Beschreibung\" = 'kurz' WHERE "
                                "\"Function\" = 'Left'"));
    driver->ClickNode(kStrings, kLeft);
    ASSERT_TRUE(driver->WithVersionsDialog(dialogs, [&](VersionsDialog& versions) {
        ASSERT_EQ(versions.lstVersions->topLevelItemCount(), 3) << "changed without version";
        versions.lstVersions->setCurrentItem(versions.lstVersions->topLevelItem(1));
        const QString compared = versions.txtCompare->toPlainText();
        EXPECT_TRUE(compared.contains(
            QStringLiteral("(2.100.000 Zeichen, zu lang, um die Wörter hier zu vergleichen)")))
            << compared.left(300).toStdString();
        // Today's short text beside it is shown whole, not called too long.
        EXPECT_TRUE(compared.contains(QStringLiteral("\nkurz\n"))) << compared.toStdString();
        EXPECT_FALSE(compared.contains(QStringLiteral("(4 Zeichen")));
        driver->Click(versions.butRestore);
    }));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains(
        QStringLiteral("ist 2.100.000 Zeichen lang, das Fenster zeigt nur die ersten 2.000.000")))
        << dialogs.messages[0].text.toStdString();
    EXPECT_FALSE(driver->state().gBusy);
    EXPECT_EQ(catalog.Rows(kStrings).at(1).at(2), QStringLiteral("kurz"));
}

INSTANTIATE_TEST_SUITE_P(Engines, VersionsWindow, testing::ValuesIn(AllEngines()),
                         EngineCaseName());

} // namespace
} // namespace qh

namespace qh {
namespace {

// A versions file the save cannot write: nothing is saved, the message says why, and the typed
// texts stay, as with any save that fails.
class VersionsFileFaults : public testing::Test {
protected:
    void SetUp() override {
        catalog.AddStandardCatalog();
        driver = std::make_unique<WindowDriver>(catalog, QStringLiteral("work"));
        ASSERT_TRUE(driver->Load());
    }
    QString VersionsFile() const { return catalog.dbPath() + QStringLiteral(".versionen"); }
    void BeginEdit(const QString& typed) {
        driver->ClickNode(kStrings, kLeft);
        driver->ClickMenuItem(driver->ui().mnuFile, driver->ui().mnuEdit);
        ASSERT_TRUE(driver->state().gBusy);
        driver->TypeIntoFocus(typed);
    }
    void Save(const QString& typed) {
        BeginEdit(typed);
        driver->Click(driver->ui().butOK);
        ASSERT_FALSE(driver->state().gBusy);
    }

    CatalogFixture catalog;
    FakeDialogs dialogs;
    std::unique_ptr<WindowDriver> driver;
};

TEST_F(VersionsFileFaults, AFullDiskRefusesTheSaveAndKeepsTheTexts) {
    // A versions file larger than the catalog, which a save must make larger still.
    for (int i = 0; i < 30; ++i)
        catalog.SaveAsAnotherCopy(kStrings, kLeft, QString(1000, QChar(u'a' + i % 26)));
    const QByteArray catalogBefore = catalog.FileBytes();
    const QByteArray versionsBefore = ReadFile(VersionsFile());
    ASSERT_GT(versionsBefore.size(), catalogBefore.size());
    BeginEdit(QStringLiteral(" getippt"));
    const QStringList typed = driver->BoxTexts();
    {
        const FileSizeLimit limit(versionsBefore.size());
        ASSERT_TRUE(limit.ok());
        driver->Click(driver->ui().butOK);
    }
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(
        dialogs.messages[0].text.startsWith(QStringLiteral("Der Eintrag wurde nicht gespeichert.")))
        << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("kein Platz mehr")))
        << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(driver->state().gBusy);
    EXPECT_EQ(driver->BoxTexts(), typed);
    EXPECT_EQ(catalog.FileBytes(), catalogBefore);
    // Saved once there is room again, with its version.
    dialogs.messages.clear();
    driver->Click(driver->ui().butOK);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(driver->state().gBusy);
    VersionHistory history;
    history = VersionsOf(driver->state().gConnection->store(), kStrings, kLeft);
    EXPECT_EQ(history.versions.front().row.text(kDescriptionColumn), typed.at(0));
}

TEST_F(VersionsFileFaults, AVersionsFileThatIsReadOnlyIsNamedBeforeAnythingIsTyped) {
    Save(QStringLiteral(" eins"));
    // Read-only already when "Bearbeiten" is chosen: said at once.
    {
        const ReadOnlyFile readOnly(VersionsFile());
        if (!readOnly.IsEffective())
            GTEST_SKIP() << "the file cannot be made read-only here";
        driver->ClickNode(kStrings, kLeft);
        driver->ClickMenuItem(driver->ui().mnuFile, driver->ui().mnuEdit);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("Die Versionsdatei ")) &&
                    dialogs.messages[0].text.contains(QStringLiteral("schreibgeschützt")))
            << dialogs.messages[0].text.toStdString();
        EXPECT_FALSE(driver->state().gBusy);
    }
    // Read-only only after the typing: the save says so and keeps the texts.
    dialogs.messages.clear();
    BeginEdit(QStringLiteral(" zwei"));
    const QStringList typed = driver->BoxTexts();
    const QByteArray catalogBefore = catalog.FileBytes();
    const ReadOnlyFile readOnly(VersionsFile());
    driver->Click(driver->ui().butOK);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(
        QStringLiteral("Der Eintrag wurde nicht gespeichert.")));
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("Die Versionsdatei ")))
        << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(driver->state().gBusy);
    EXPECT_EQ(driver->BoxTexts(), typed);
    EXPECT_EQ(catalog.FileBytes(), catalogBefore);
}

// A damaged versions file is set aside at the save, which says so and keeps its versions in a
// new one.
TEST_F(VersionsFileFaults, ADamagedVersionsFileIsSetAsideWithAMessage) {
    Save(QStringLiteral(" eins"));
    WriteFile(VersionsFile(), QByteArray(6000, 'x'));
    Save(QStringLiteral(" zwei"));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("Versionen"));
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("ist beschädigt")) &&
                dialogs.messages[0].text.contains(VersionsFile() + QStringLiteral(".beiseite")))
        << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(ReadFile(VersionsFile() + QStringLiteral(".beiseite")), QByteArray(6000, 'x'));
    VersionHistory history;
    history = VersionsOf(driver->state().gConnection->store(), kStrings, kLeft);
    ASSERT_EQ(history.versions.size(), 2u);
    EXPECT_TRUE(history.versions[0].row.text(kDescriptionColumn).endsWith(QStringLiteral(" zwei")));
}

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
