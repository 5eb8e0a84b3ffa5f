/*
 * Builds a catalog of awkward table names, value types, column counts and sizes, then drives the
 * main window over it to check that browsing, searching, the history report and saving cope. The
 * fixture fills the database, takes a text snapshot of the tables' rows and only then loads the
 * window. Each test works through simulated clicks and keys. Those that read or save take the
 * snapshot again: reading has to leave it equal, and saving may change just the saved rows.
 */
#include "TestSupport.h"
#include "browser/BoxText.h"
#include "catalogdb/SqlText.h"
#include "core/AppState.h"
#include "search/SearchDialog.h"
#include "uikit/Heading.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qh {
namespace {

// Each name starts with an underscore, which the heading drops, and gets a single entry called
// "Eintrag". Tests derive their expected counts from the size of this list, so a name can be added
// without touching them.
const QStringList kOddNames = {
    QStringLiteral("_Quote\"s"),  QStringLiteral("_Semi;colon"),
    QStringLiteral("_mit Blank"), QStringLiteral("_Ümläut"),
    QStringLiteral("_select"),    QStringLiteral("_x') DROP TABLE y; --")};

// Every row of every table as text, to see that nothing else changed.
QStringList WholeCatalog(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QStringList tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", -1,
                       &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    QStringList rows;
    for (const QString& table : tables) {
        // The rowid goes through quote(), so ORDER BY 1 sorts it as text: 1, 10, 100, 2. That is
        // no numeric order, but it is the same on each call, which is what comparing two snapshots
        // by position needs.
        const QByteArray sql = (QStringLiteral("SELECT quote(t.rowid), * FROM ") +
                                QuoteIdentifier(table) + QStringLiteral(" t ORDER BY 1"))
                                   .toUtf8();
        // A table without a rowid cannot be prepared and is left out. SQLite sets the statement to
        // null on such an error, so there is nothing to finalize.
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
            continue;
        while (sqlite3_step(st) == SQLITE_ROW) {
            QString row = table;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                row += QStringLiteral(" | ");
                // The type has to be asked before the blob is fetched, since fetching may convert
                // the value. The upper-case word NULL cannot be confused with the hex digits,
                // which are lower case; the number 42 is read as its text and gives 3432.
                if (sqlite3_column_type(st, c) == SQLITE_NULL)
                    row += QStringLiteral("NULL");
                else
                    row += QString::fromLatin1(
                        QByteArray(reinterpret_cast<const char*>(sqlite3_column_blob(st, c)),
                                   sqlite3_column_bytes(st, c))
                            .toHex());
            }
            rows << row;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

class HostileContentTest : public testing::Test {
protected:
    void SetUp() override {
        for (const QString& name : kOddNames)
            catalog.AddCategory(name, {Entry::Full(QStringLiteral("Eintrag"))});
        // The columns other than ID have no declared type, so SQLite keeps integer, real, blob and
        // text values as they are given. The tables have nine, three and twelve columns, one lacks
        // "Function", and the view must not count as a table.
        catalog.Exec(QStringLiteral(
            "CREATE TABLE \"_Typen\" (ID INTEGER PRIMARY KEY, \"Function\", Beschreibung, "
            "Deklaration, "
            "Argumente, Rueckgabe, Hinweise, Beispiel, Stand);"
            "INSERT INTO \"_Typen\" VALUES (1, 42, 3.5, X'00FF41', NULL, X'C3', 'ok', 7, 12);"
            "INSERT INTO \"_Typen\" VALUES (2, X'C328', 'ungültiges UTF-8 im Namen', NULL, NULL, "
            "NULL, NULL, NULL, NULL);"
            "CREATE TABLE \"_Kurz\" (ID INTEGER PRIMARY KEY, \"Function\", Beschreibung);"
            "INSERT INTO \"_Kurz\" VALUES (1, 'Knapp', 'nur drei Spalten');"
            "CREATE TABLE \"_Lang\" (ID INTEGER PRIMARY KEY, \"Function\", B, C, D, E, F, G, H, X1 "
            "DEFAULT 'x1', X2, X3);"
            "INSERT INTO \"_Lang\" (\"Function\", B, C) VALUES ('Breit', 'zwölf Spalten', 'Public "
            "Sub Breit()');"
            "CREATE TABLE \"_OhneFunction\" (ID INTEGER PRIMARY KEY, Name, B);"
            "INSERT INTO \"_OhneFunction\" (Name, B) VALUES ('nirgends', 'x');"
            "CREATE VIEW \"_Sicht\" AS SELECT * FROM \"_Kurz\";"));
        Entry big = Entry::Full(QStringLiteral("Riesig"));
        big.description = QString(1 << 20, QLatin1Char('m'));
        Entry breaks = Entry::Full(QStringLiteral("Umbrueche"));
        breaks.example = QStringLiteral("a\r\nb\nc\td\re");
        Entry dotted = Entry::Full(QStringLiteral("Foo.Bar"));
        Entry empty = Entry::Full(QString());
        Entry nullName = Entry::Full(QStringLiteral("x"));
        // A NULL name, as opposed to the empty string of the entry before it.
        nullName.name.reset();
        catalog.AddCategory(QStringLiteral("_Gemischt"), {big, breaks, dotted, empty, nullName});
        std::vector<Entry> many;
        // Padding to five digits, V00000 to V09999, makes text order agree with number order.
        for (int i = 0; i < 10000; ++i)
            many.push_back(Entry::Full(QStringLiteral("V") +
                                       QString::number(i).rightJustified(5, QLatin1Char('0'))));
        catalog.AddCategory(QStringLiteral("_Viele"), many);
        catalog.AddLog(
            {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
        // Taken after the last insert and before the window opens the catalog, so that a change
        // made by loading would show up too.
        before = WholeCatalog(catalog.dbPath());
        driver = std::make_unique<WindowDriver>(catalog, QStringLiteral("work"));
        ASSERT_TRUE(driver->Load());
    }
    MainUi& ui() { return driver->ui(); }
    // Returns void because ASSERT_NE requires it; a failure leaves this function and not the
    // calling test.
    void Show(const QString& table, const QString& entry) {
        QTreeWidgetItem* node = driver->Node(table, entry);
        ASSERT_NE(node, nullptr) << table.toStdString() << "." << entry.toStdString();
        driver->ClickNode(node);
    }
    // Edits an entry through the menu and tells whether the save went through, judged by gBusy
    // being cleared after OK. A refused save is cancelled, so that the next call does not start in
    // the middle of an edit. Boxes 0, 1, 2, 3 and 5 get filler text if empty, as for "Breit",
    // where most columns are NULL; box 4 may stay empty.
    bool SaveEdit(const QString& table, const QString& entry, const QString& description) {
        Show(table, entry);
        driver->ClickMenuItem(ui().mnuFile, ui().mnuEdit);
        for (int box : {0, 1, 2, 3, 5}) {
            if (ui().txt[size_t(box)]->document()->isEmpty())
                ui().txt[size_t(box)]->setPlainText(QStringLiteral("Public Sub Ersatz()"));
        }
        ui().txt[0]->setPlainText(description);
        ui().txt[1]->setPlainText(QStringLiteral("Public Sub Neu()"));
        driver->Click(ui().butOK);
        const bool saved = !driver->state().gBusy;
        if (!saved)
            driver->Click(ui().butCancel);
        return saved;
    }

    CatalogFixture catalog;
    FakeDialogs dialogs;
    // Declared after the catalog and the dialogs, so it is destroyed before them.
    std::unique_ptr<WindowDriver> driver;
    QStringList before;
};

TEST_F(HostileContentTest, EverythingLoadsAsACategoryButTheView) {
    QStringList categories;
    for (int i = 0; i < ui().TV->topLevelItemCount(); ++i)
        categories << ui().TV->topLevelItem(i)->text(0);
    for (const QString& name : kOddNames)
        EXPECT_TRUE(categories.contains(name)) << name.toStdString();
    EXPECT_FALSE(categories.contains(QStringLiteral("_Sicht")));
    EXPECT_EQ(driver->Node(QStringLiteral("_OhneFunction"))->childCount(), 0);
    EXPECT_EQ(driver->Node(QStringLiteral("_Viele"))->childCount(), 10000);
    EXPECT_EQ(driver->Node(QStringLiteral("_Typen"))->childCount(), 2);
    // The streamed message is evaluated only on failure, so messages[0] is not touched while the
    // list is empty.
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text.toStdString();
}

TEST_F(HostileContentTest, EveryEntryShowsWithItsOwnTexts) {
    for (const QString& name : kOddNames) {
        Show(name, QStringLiteral("Eintrag"));
        EXPECT_EQ(driver->Heading(), name.mid(1) + QStringLiteral(".Eintrag"));
        EXPECT_EQ(driver->BoxTexts().at(0), QStringLiteral("Beschreibung von Eintrag"));
    }
    Show(QStringLiteral("_Typen"), QStringLiteral("42"));
    // Bytes that are no valid UTF-8 become U+FFFD: X'00FF41' shows as NUL, U+FFFD, A, and the lone
    // X'C3' as one U+FFFD. The length 5 is passed because the text starts with a NUL, and the
    // literal is split because "\xBDA" would be read as one escape.
    EXPECT_EQ(driver->BoxTexts(), (QStringList{QStringLiteral("3.5"),
                                               QString::fromUtf8("\0\xEF\xBF\xBD"
                                                                 "A",
                                                                 5),
                                               QString(), QString(QChar::ReplacementCharacter),
                                               QStringLiteral("ok"), QStringLiteral("7")}));
    Show(QStringLiteral("_Kurz"), QStringLiteral("Knapp"));
    EXPECT_EQ(driver->BoxTexts().at(0), QStringLiteral("nur drei Spalten"));
    Show(QStringLiteral("_Gemischt"), QStringLiteral("Riesig"));
    EXPECT_EQ(driver->BoxTexts().at(0).size(), 1 << 20);
    Show(QStringLiteral("_Gemischt"), QStringLiteral("Umbrueche"));
    // Both CRLF and a lone CR arrive as a line feed, while the tab stays.
    EXPECT_EQ(driver->BoxTexts().at(5), QStringLiteral("a\nb\nc\td\ne"));
    Show(QStringLiteral("_Gemischt"), QStringLiteral("Foo.Bar"));
    EXPECT_EQ(driver->Heading(), QStringLiteral("Gemischt.Foo.Bar"));
    QTreeWidgetItem* mixed = driver->Node(QStringLiteral("_Gemischt"));
    ASSERT_EQ(mixed->childCount(), 5);
    ASSERT_TRUE(mixed->child(0)->text(0).isEmpty()) << "the empty name and the null one sort first";
    driver->ClickNode(mixed->child(0));
    EXPECT_EQ(driver->Heading(), QStringLiteral("Gemischt."));
    // This is the text of the entry with the empty name; the one with the NULL name was built from
    // "x".
    EXPECT_EQ(driver->BoxTexts().at(0), QStringLiteral("Beschreibung von "));
    Show(QStringLiteral("_Viele"), QStringLiteral("V09999"));
    EXPECT_EQ(driver->BoxTexts().at(0), QStringLiteral("Beschreibung von V09999"));
    EXPECT_EQ(WholeCatalog(catalog.dbPath()), before);
}

TEST_F(HostileContentTest, SearchAndHistoryCoverEveryReadableRow) {
    // Stays -1 if the dialog never opens, which no real hit count can match.
    int hits = -1;
    dialogs.onModal = [&](QDialog& dialog) {
        auto& search = static_cast<SearchDialog&>(dialog);
        search.txt->setText(QStringLiteral("eintrag"));
        driver->Key(search.txt, Qt::Key_Return);
        hits = search.lb->count();
    };
    driver->Key(ui().TV, Qt::Key_F3);
    EXPECT_EQ(hits, kOddNames.size());
    driver->ClickMenuItem(ui().mnuHelp, ui().mnuHistory);
    QFile report(catalog.dir() + QStringLiteral("/History.txt"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    // One line end is taken off as belonging to no row. The sum expected is 6 + 2 + 1 + 1 + 1 + 5
    // + 10000 = 10016, with no share for the view.
    const int lines = int(report.readAll().count("\r\n")) - 1;
    // Every table is read in its own order, the one without a "Function" column too.
    EXPECT_EQ(lines, int(kOddNames.size()) + 2 + 1 + 1 + 1 + 5 + 10000);
    EXPECT_EQ(WholeCatalog(catalog.dbPath()), before);
}

TEST_F(HostileContentTest, SavesTouchOnlyTheirRow) {
    EXPECT_TRUE(
        SaveEdit(QStringLiteral("_Quote\"s"), QStringLiteral("Eintrag"), QStringLiteral("neu 1")));
    EXPECT_TRUE(SaveEdit(QStringLiteral("_x') DROP TABLE y; --"), QStringLiteral("Eintrag"),
                         QStringLiteral("neu 2")));
    EXPECT_TRUE(
        SaveEdit(QStringLiteral("_Lang"), QStringLiteral("Breit"), QStringLiteral("neu 3")));
    EXPECT_TRUE(
        SaveEdit(QStringLiteral("_Gemischt"), QStringLiteral("Foo.Bar"), QStringLiteral("neu 4")));
    // Cleared so that the single message expected next can only come from the refused save.
    dialogs.messages.clear();
    // "_Kurz" ends after its description column, so the edit has no columns for the other boxes
    // and the save is refused.
    EXPECT_FALSE(
        SaveEdit(QStringLiteral("_Kurz"), QStringLiteral("Knapp"), QStringLiteral("passt nicht")));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.messages[0].text.startsWith(
        QStringLiteral("Der Eintrag wurde nicht gespeichert.")));

    const QStringList after = WholeCatalog(catalog.dbPath());
    // Must hold before the loop, which pairs rows by index.
    ASSERT_EQ(after.size(), before.size());
    int changed = 0;
    for (int i = 0; i < before.size(); ++i)
        changed += before.at(i) != after.at(i) ? 1 : 0;
    EXPECT_EQ(changed, 4) << "the four saved rows and nothing else";
    // Columns count from 0, so 9 is X1, beyond those the window edits: its default has to survive
    // the save.
    EXPECT_EQ(catalog.Column(QStringLiteral("_Lang"), 9), QStringList{QStringLiteral("x1")});
    EXPECT_EQ(catalog.Column(QStringLiteral("_Lang"), 2), QStringList{QStringLiteral("neu 3")});
}

} // namespace
} // namespace qh
