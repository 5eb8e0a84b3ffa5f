/*
 * Drives the window through saving a new or edited entry, then reads the catalog back to see what
 * was stored. Each test fills the catalog first, calls Start to load the window, enters edit mode
 * through Edit or StartNew, puts text into the boxes and ends with ClickSave. The flag gBusy tells
 * the outcome: false after a save that landed, still true after a refused one, when the typed text
 * must also still be in its box. Refusals come from the declaration check, a row that has gone, a
 * read-only file, a lock held elsewhere and a trigger.
 */
#include "TestSupport.h"
#include "browser/BoxText.h"
#include "core/AppState.h"
#include "editor/ChangeStamp.h"
#include "uikit/Heading.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qh {
namespace {

// Holds the catalog, the scripted dialogs and the window for one test. The driver is a pointer
// built only in Start, so a test can create tables, rows or triggers before the window loads them;
// ui() and the helpers that use it dereference that pointer and must not run before Start.
class SaveTest : public testing::Test {
protected:
    // The ASSERT in this and the other void helpers ends only the helper, not the calling test,
    // which goes on after recording the failure.
    void Start() {
        driver = std::make_unique<WindowDriver>(catalog, QStringLiteral("work"));
        ASSERT_TRUE(driver->Load());
    }
    MainUi& ui() { return driver->ui(); }
    void Edit(const QString& table, const QString& entry) {
        driver->ClickNode(table, entry);
        driver->ClickMenuItem(ui().mnuFile, ui().mnuEdit);
        ASSERT_TRUE(driver->state().gBusy);
    }
    // Empties the box and types by way of the driver's key input, whereas FillNew sets the text
    // directly. Box n is stored in column n + 2, so box 0 is read back as column 2.
    void Replace(int box, const QString& text) {
        ui().txt[size_t(box)]->selectAll();
        driver->Key(ui().txt[size_t(box)], Qt::Key_Backspace);
        driver->Type(ui().txt[size_t(box)], text);
    }
    // Answers both questions of "Neu" in advance, since the menu click returns only after the
    // dialogs are done: onModal picks the category in the list and presses OK, and inputAnswers
    // supplies the name.
    void StartNew(const QString& table, const QString& name) {
        dialogs.onModal = [table](QDialog& dialog) {
            auto* list = dialog.findChild<QListWidget*>(QStringLiteral("lb"));
            list->setCurrentItem(list->findItems(table, Qt::MatchExactly).value(0));
            dialog.findChild<QPushButton*>(QStringLiteral("butOK"))->click();
        };
        dialogs.inputAnswers = QStringList{name};
        driver->ClickMenuItem(ui().mnuFile, ui().mnuNew);
        // The hook holds this call's table, so it is cleared lest a later modal dialog be answered
        // with it.
        dialogs.onModal = nullptr;
        ASSERT_TRUE(driver->state().gBusy);
    }
    // An empty text leaves its box untouched. That is the default for the notes in box 4, and the
    // test of "Keiner" relies on it.
    void FillNew(const QString& declaration, const QString& notes = QString()) {
        const QStringList texts = {
            QStringLiteral("Beschreibung"), declaration, QStringLiteral("Argumente"),
            QStringLiteral("Rückgabe"),     notes,       QStringLiteral("Zeile 1\nZeile 2")};
        for (int i = 0; i < 6; ++i) {
            if (!texts.at(i).isEmpty())
                ui().txt[size_t(i)]->setPlainText(texts.at(i));
        }
    }
    void ClickSave() { driver->Click(ui().butOK); }

    // Members are destroyed in reverse order, so the window goes before the dialogs and the
    // catalog it was built on.
    CatalogFixture catalog;
    FakeDialogs dialogs;
    std::unique_ptr<WindowDriver> driver;
};

// The check compares the start of the text without regard to case and without trimming: a leading
// blank or line break fails, and so does "Public Functio", one letter short. "Public Subroutine X"
// passes because it begins with "Public Sub".
TEST_F(SaveTest, DeclarationMustBeginWithPublicFunctionOrSub) {
    catalog.AddStandardCatalog();
    Start();
    struct Case {
        const char* declaration;
        bool passes;
    };
    for (const Case& c : {Case{" Public Function X()", false}, Case{"\nPublic Sub X()", false},
                          Case{"Private Function X()", false}, Case{"Public Functio", false},
                          Case{"Public Function X()", true}, Case{"PUBLIC SUB X()", true},
                          Case{"Public Subroutine X", true}}) {
        dialogs.messages.clear();
        // Taken anew for each case, because the cases that pass add rows to the same catalog.
        const QByteArray before = catalog.FileBytes();
        StartNew(QStringLiteral("_Datum"), QStringLiteral("Neu"));
        FillNew(QString::fromLatin1(c.declaration));
        ClickSave();
        if (c.passes) {
            EXPECT_TRUE(dialogs.messages.empty()) << c.declaration;
            EXPECT_FALSE(driver->state().gBusy) << c.declaration;
        } else {
            ASSERT_EQ(dialogs.messages.size(), 1u) << c.declaration;
            EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("Fehler in Deklaration !"));
            EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("Fehler"));
            EXPECT_EQ(dialogs.messages[0].icon, Dialogs::Icon::Error);
            EXPECT_TRUE(driver->state().gBusy);
            EXPECT_EQ(BoxText(ui().txt[1]), QString::fromLatin1(c.declaration));
            EXPECT_EQ(catalog.FileBytes(), before);
            dialogs.questionAnswers = {true}; // yes, throw the typed texts away
            // Edit mode has to end before the next case: StartNew asserts gBusy, which a leftover
            // edit mode would satisfy without a new entry having begun.
            driver->Click(ui().butCancel);
        }
    }
    // One row from the standard catalog plus one "Neu" for each of the three passing declarations.
    EXPECT_EQ(catalog.Column(QStringLiteral("_Datum"), 1),
              (QStringList{QStringLiteral("AddDays"), QStringLiteral("Neu"), QStringLiteral("Neu"),
                           QStringLiteral("Neu")}))
        << "a new entry of an existing name adds a row";
}

TEST_F(SaveTest, ANewEntryIsStoredWithKeinerAndItsStamp) {
    catalog.AddStandardCatalog();
    Start();
    // An entry of another category is shown first, so the new row must follow the category chosen
    // in the dialog and not the one on display.
    driver->ClickNode(QStringLiteral("_Strings"), QStringLiteral("Mid"));
    StartNew(QStringLiteral("_Datum"), QStringLiteral("Neu"));
    FillNew(QStringLiteral("Public Function Neu() As Long"));
    ClickSave();
    ASSERT_FALSE(driver->state().gBusy);
    EXPECT_EQ(catalog.Column(QStringLiteral("_Datum"), 1).last(), QStringLiteral("Neu"));
    EXPECT_EQ(catalog.Column(QStringLiteral("_Datum"), 6).last(), QStringLiteral("Keiner"));
    // The box held a bare line feed; the stored text has CR LF.
    EXPECT_EQ(catalog.Column(QStringLiteral("_Datum"), 7).last(),
              QStringLiteral("Zeile 1\r\nZeile 2"));
    EXPECT_EQ(catalog.Column(QStringLiteral("_Datum"), 8).last(), ChangeStamp(true));
    EXPECT_EQ(catalog.Column(QStringLiteral("_Datum"), 0).last(), QStringLiteral("2"))
        << "the key numbers itself";
    // The tree has the new entry, and it is shown.
    EXPECT_NE(driver->Node(QStringLiteral("_Datum"), QStringLiteral("Neu")), nullptr);
    EXPECT_EQ(driver->Heading(), QStringLiteral("Datum.Neu"));
    EXPECT_TRUE(driver->Node(QStringLiteral("_Datum"))->isExpanded());
}

// Two rows share the name "Left", and the table has a column the entry has no box for. Only the
// first row may change. The keys staying 1, 2, 3 show that no row was replaced by a newly numbered
// one, and "bleibt" in all three rows shows that the extra column survives.
TEST_F(SaveTest, AnEditChangesOnlyTheFirstRowOfItsNameAndShowsItAgain) {
    catalog.Exec(QStringLiteral(
        "CREATE TABLE \"_Strings\" (ID INTEGER PRIMARY KEY, \"Function\", Beschreibung, "
        "Deklaration, Argumente, Rueckgabe, Hinweise, Beispiel, Stand, "
        "Extra DEFAULT 'bleibt')"));
    catalog.AddEntries(QStringLiteral("_Strings"),
                       {Entry::Full(QStringLiteral("Left")), Entry::Full(QStringLiteral("Left")),
                        Entry::Full(QStringLiteral("Mid"))});
    catalog.AddCategory(QStringLiteral("_Datum"), {Entry::Full(QStringLiteral("AddDays"))});
    Start();
    Edit(QStringLiteral("_Strings"), QStringLiteral("Left"));
    Replace(0, QStringLiteral("Neue Beschreibung"));
    // Leaves the first tab, so that index 0 at the end proves the entry was shown afresh after the
    // save.
    driver->ClickTab(1);
    ClickSave();
    ASSERT_FALSE(driver->state().gBusy)
        << (dialogs.messages.empty() ? "" : dialogs.messages[0].text.toStdString());
    EXPECT_EQ(
        catalog.Column(QStringLiteral("_Strings"), 2),
        (QStringList{QStringLiteral("Neue Beschreibung"), QStringLiteral("Beschreibung von Left"),
                     QStringLiteral("Beschreibung von Mid")}));
    EXPECT_EQ(catalog.Column(QStringLiteral("_Strings"), 8).at(0), ChangeStamp(false));
    EXPECT_EQ(catalog.Column(QStringLiteral("_Strings"), 0),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(catalog.Column(QStringLiteral("_Strings"), 9),
              QStringList(3, QStringLiteral("bleibt")));
    EXPECT_EQ(driver->Heading(), QStringLiteral("Strings.Left"));
    EXPECT_EQ(driver->BoxTexts().at(0), QStringLiteral("Neue Beschreibung"));
    EXPECT_TRUE(driver->Node(QStringLiteral("_Strings"))->isExpanded());
    EXPECT_EQ(ui().TS->currentIndex(), 0);
}

TEST_F(SaveTest, AnEntryThatWentAwayIsReportedAndTheTextsStay) {
    catalog.AddStandardCatalog();
    Start();
    Edit(QStringLiteral("_Strings"), QStringLiteral("Left"));
    Replace(0, QStringLiteral("getippt"));
    // The row vanishes after edit mode began, so only the save itself can discover it.
    catalog.Exec(QStringLiteral("DELETE FROM \"_Strings\" WHERE \"Function\" = 'Left'"));
    ClickSave();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("Schwerer Fehler "));
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(
        QStringLiteral("Kategorie: _Strings\r\nFunktion/Sub: Left\r\n\r\n"
                       "Die Funktion wurde nicht gefunden !")));
    EXPECT_TRUE(driver->state().gBusy);
    EXPECT_EQ(BoxText(ui().txt[0]), QStringLiteral("getippt"));
}

// The catalog becomes read-only while an entry is being edited.
TEST_F(SaveTest, AReadOnlyCatalogRefusesTheSaveAndKeepsEditMode) {
    catalog.AddStandardCatalog();
    // Taken before the window loads, so the final comparison also covers loading and entering edit
    // mode.
    const QByteArray before = catalog.FileBytes();
    Start();
    Edit(QStringLiteral("_Strings"), QStringLiteral("Left"));
    Replace(0, QStringLiteral("getippt"));
    // Must come after Edit, because "Bearbeiten" already refuses a catalog that cannot be written
    // and the save would never be reached.
    const ReadOnlyFile readOnly(catalog.dbPath());
    if (!readOnly.IsEffective())
        GTEST_SKIP() << "this file system cannot make a file read-only for root";
    ClickSave();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].icon, Dialogs::Icon::Error);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(
        QStringLiteral("Der Eintrag wurde nicht gespeichert.")));
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("schreibgeschützt")))
        << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(driver->state().gBusy);
    EXPECT_TRUE(ui().butOK->isVisible());
    EXPECT_EQ(BoxText(ui().txt[0]), QStringLiteral("getippt"));
    EXPECT_EQ(catalog.FileBytes(), before);
}

TEST_F(SaveTest, ALockedCatalogRefusesTheSaveUntilTheLockIsGone) {
    catalog.AddStandardCatalog();
    Start();
    Edit(QStringLiteral("_Strings"), QStringLiteral("Left"));
    Replace(0, QStringLiteral("getippt"));
    // Held from after edit mode began until Release, so the first ClickSave meets the lock and the
    // second does not.
    WriteLock lock(catalog.dbPath());
    ClickSave();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("anderen Programm")))
        << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(driver->state().gBusy);
    EXPECT_EQ(BoxText(ui().txt[0]), QStringLiteral("getippt"));
    lock.Release();
    EXPECT_EQ(catalog.Column(QStringLiteral("_Strings"), 2).at(1),
              QStringLiteral("Beschreibung von Left"));
    // Nothing is retyped: the text kept in the box is what the second attempt stores, and the
    // message count stays at 1.
    ClickSave();
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_FALSE(driver->state().gBusy);
    EXPECT_EQ(catalog.Column(QStringLiteral("_Strings"), 2).at(1), QStringLiteral("getippt"));
}

// A catalog may refuse a change through a trigger of its own: the message says in German that
// the entry was refused, then what the catalog's own text says.
TEST_F(SaveTest, ATriggersRefusalIsShownInItsOwnWords) {
    catalog.AddStandardCatalog();
    // The trigger fires on UPDATE only, which is what saving an edited entry runs; RAISE(ABORT)
    // makes that statement fail with the given text.
    catalog.Exec(QStringLiteral("CREATE TRIGGER sperre BEFORE UPDATE ON _Strings BEGIN "
                                "SELECT RAISE(ABORT, 'Dieser Katalog ist gesperrt'); END"));
    Start();
    Edit(QStringLiteral("_Strings"), QStringLiteral("Left"));
    Replace(0, QStringLiteral("getippt"));
    ClickSave();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const QString text = dialogs.messages[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n\r\nDie Datenbank hat die Änderung "
                                             "abgewiesen. Sie meldet: Dieser Katalog ist "
                                             "gesperrt\r\n\r\n")))
        << text.toStdString();
    // The database's generic wording for a broken constraint must not appear beside the trigger's
    // own text.
    EXPECT_FALSE(text.contains(QStringLiteral("constraint failed")));
    EXPECT_TRUE(driver->state().gBusy);
    EXPECT_EQ(BoxText(ui().txt[0]), QStringLiteral("getippt"));
}

} // namespace
} // namespace qh
