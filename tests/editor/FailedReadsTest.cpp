// Reads that fail or find nothing, as a maintainer meets them: another program holds the catalog
// locked, removes a row, or the catalog cannot be written at all. The window is driven as the
// user drives it and the catalog is read back; a read that failed must never become the base of
// a save.
#include "TestSupport.h"
#include "core/AppState.h"
#include "uikit/Heading.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qh {
namespace {

const QString kStrings = QStringLiteral("_Strings");

class FailedReads : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override { catalog.AddStandardCatalog(); }
    void Start() { ASSERT_TRUE(driver.Load()); }
    MainUi& ui() { return driver.ui(); }

    // The window shows no entry, remembers none, and "Bearbeiten" edits nothing.
    void ExpectNoEntryShown() {
        EXPECT_EQ(driver.Heading(), QStringLiteral("Funktion"));
        EXPECT_EQ(driver.HeadingColour(), kBlack);
        EXPECT_TRUE(driver.window().entryView().shown().name.isEmpty());
        EXPECT_EQ(driver.BoxTexts(), QStringList(6, QString()));
        emit ui().mnuFile->aboutToShow();
        EXPECT_FALSE(ui().mnuEdit->isEnabled());
        // Even run as if chosen (a shortcut would), it does not enter edit mode.
        ui().mnuEdit->trigger();
        EXPECT_FALSE(driver.state().gBusy);
    }
    QString LastMessage() const {
        return dialogs.messages.empty() ? QString() : dialogs.messages.back().text;
    }

    CatalogFixture catalog{GetParam()};
    FakeDialogs dialogs;
    WindowDriver driver{catalog, QStringLiteral("work")};
};

// Another program holds the table locked while the entry is clicked: the show says it could
// not read the entry, shows none, and nothing can be saved over the row.
TEST_P(FailedReads, AShowWhoseReadFailsSaysSoAndLeavesNothingToSave) {
    Start();
    driver.ClickNode(kStrings, QStringLiteral("Left"));
    ASSERT_EQ(driver.Heading(), QStringLiteral("Strings.Left"));
    const QByteArray before = catalog.Snapshot();
    {
        TableLock lock(catalog, kStrings);
        driver.ClickNode(kStrings, QStringLiteral("Trim"));
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(LastMessage().contains(QStringLiteral("„Strings.Trim“ konnte nicht gelesen")))
            << LastMessage().toStdString();
        ExpectNoEntryShown();
    }
    EXPECT_EQ(catalog.Snapshot(), before);
    // Once the lock is gone, the same click shows the entry.
    driver.ClickNode(kStrings, QStringLiteral("Trim"));
    EXPECT_EQ(driver.Heading(), QStringLiteral("Strings.Trim"));
    EXPECT_EQ(driver.BoxTexts().at(0), QStringLiteral("Beschreibung von Trim"));
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

// A node whose row is not there (removed by another program, or a row without a name) drops the
// entry shown before it instead of leaving its caption for "Bearbeiten" to save into.
TEST_P(FailedReads, ANodeWhoseRowIsGoneDropsTheShownEntry) {
    struct Case {
        const char* what;
        QString name;
        std::function<void()> meanwhile;
    };
    catalog.AddEntries(kStrings, {Entry{}});
    Entry nameless = Entry::Full(QStringLiteral("x"));
    nameless.name.reset();
    catalog.AddEntries(kStrings, {nameless});
    Start();
    const std::vector<Case> cases = {
        {"deleted meanwhile", QStringLiteral("Mid"),
         [&] {
             catalog.Exec(QStringLiteral("DELETE FROM \"_Strings\" WHERE \"Function\" = 'Mid'"));
         }},
        {"name is NULL", QString(), [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.messages.clear();
        driver.ClickNode(kStrings, QStringLiteral("Left"));
        ASSERT_EQ(driver.Heading(), QStringLiteral("Strings.Left"));
        c.meanwhile();
        const QByteArray before = catalog.Snapshot();
        QTreeWidgetItem* category = driver.Node(kStrings);
        QTreeWidgetItem* node = nullptr;
        for (int i = 0; i < category->childCount() && !node; ++i) {
            if (category->child(i)->text(0) == c.name)
                node = category->child(i);
        }
        ASSERT_NE(node, nullptr);
        driver.ClickNode(node);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(LastMessage().contains(QStringLiteral("ist nicht mehr im Katalog")))
            << LastMessage().toStdString();
        ExpectNoEntryShown();
        EXPECT_EQ(catalog.Snapshot(), before);
    }
}

// The category's table dropped or renamed by another program, or (on the file) the file cut
// short: the click on one of its entries says what happened in words, not an engine's number,
// and offers a click only where a click can help. "Bearbeiten", pressed as a screen reader
// presses it while the item is still enabled from before, says why it does nothing.
TEST_P(FailedReads, AShowOfAGoneCategorySaysSoAndBearbeitenSaysWhyItDoesNothing) {
    struct Case {
        const char* what;
        bool fileOnly;
        std::function<void()> meanwhile;
        QString said;
    };
    const std::vector<Case> cases = {
        {"the table dropped", false, [&] { catalog.Exec(QStringLiteral("DROP TABLE \"_Debug\"")); },
         QStringLiteral("„_Debug“ ist nicht mehr im Katalog")},
        {"the table renamed", false,
         [&] { catalog.Exec(QStringLiteral("ALTER TABLE \"_Datum\" RENAME TO \"_Zeit\"")); },
         QStringLiteral("„_Datum“ ist nicht mehr im Katalog")},
        {"the file cut short", true,
         [&] {
             QFile file(catalog.dbPath());
             ASSERT_TRUE(file.resize(qint64(4096) * 2));
         },
         QStringLiteral("beschädigt")},
    };
    const std::vector<std::pair<QString, QString>> entries = {
        {QStringLiteral("_Debug"), QStringLiteral("SetDebugInfo")},
        {QStringLiteral("_Datum"), QStringLiteral("AddDays")},
        {kStrings, QStringLiteral("Mid")}};
    Start();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        if (c.fileOnly && GetParam() != Engine::Sqlite)
            continue;
        SCOPED_TRACE(c.what);
        // An entry shown, and the menu opened once, as a user would before: "Bearbeiten" is
        // enabled from then on until the menu opens again.
        driver.ClickNode(kStrings, QStringLiteral("Left"));
        emit ui().mnuFile->aboutToShow();
        ASSERT_TRUE(ui().mnuEdit->isEnabled());
        c.meanwhile();
        dialogs.messages.clear();
        driver.ClickNode(entries[i].first, entries[i].second);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(LastMessage().contains(c.said)) << LastMessage().toStdString();
        EXPECT_FALSE(LastMessage().contains(QStringLiteral("Fehler 1")))
            << LastMessage().toStdString();
        EXPECT_FALSE(LastMessage().contains(QStringLiteral("Ein Klick")))
            << LastMessage().toStdString();
        EXPECT_EQ(driver.Heading(), QStringLiteral("Funktion"));

        driver.PressAsScreenReader(ui().mnuFile, ui().mnuEdit);
        EXPECT_FALSE(driver.state().gBusy);
        ASSERT_EQ(dialogs.messages.size(), 2u) << "Bearbeiten said nothing";
        EXPECT_TRUE(LastMessage().contains(QStringLiteral("lässt sich nicht bearbeiten")))
            << LastMessage().toStdString();
        EXPECT_TRUE(LastMessage().contains(c.said)) << LastMessage().toStdString();
    }
}

// The bytes of an SQLite column, as hexadecimal digits.
QString StoredHex(const CatalogFixture& catalog, const QString& column, const QString& name) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(catalog.dbPath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = "SELECT hex(\"" + column.toUtf8() + "\") FROM \"_Strings\" WHERE " +
                           "\"Function\" = '" + name.toUtf8() + "'";
    sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
    QString hex = QStringLiteral("<no row>");
    if (sqlite3_step(st) == SQLITE_ROW)
        hex = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return hex;
}

// A save that changed only the notes leaves every other column's stored text as it was: line
// breaks as another tool wrote them, a null, and on the file bytes that are not UTF-8.
TEST_P(FailedReads, ColumnsTheUserDidNotChangeKeepTheirStoredBytes) {
    Entry odd = Entry::Full(QStringLiteral("Odd"));
    odd.arguments = QStringLiteral("erste Zeile\nzweite Zeile"); // LF only
    odd.returnValue = QStringLiteral("Zahl\r\n");
    odd.notes.reset();
    catalog.AddEntries(kStrings, {odd});
    if (GetParam() == Engine::Sqlite)
        catalog.Exec(QStringLiteral("UPDATE \"_Strings\" SET \"Beispiel\" = X'4CE46E6765' WHERE "
                                    "\"Function\" = 'Odd'"));
    const QString exampleHex = GetParam() == Engine::Sqlite
                                   ? StoredHex(catalog, QStringLiteral("Beispiel"), "Odd")
                                   : QString();
    Start();
    const std::vector<QStringList> before = catalog.Rows(kStrings);
    driver.ClickNode(kStrings, QStringLiteral("Odd"));
    driver.ClickMenuItem(ui().mnuFile, ui().mnuEdit);
    ASSERT_TRUE(driver.state().gBusy);
    driver.Click(ui().txt[4]);
    driver.TypeIntoFocus(QStringLiteral("Nur die Hinweise"));
    driver.Click(ui().butOK);
    ASSERT_FALSE(driver.state().gBusy) << LastMessage().toStdString();

    std::vector<QStringList> after = catalog.Rows(kStrings);
    ASSERT_EQ(after.size(), before.size());
    const size_t row = before.size() - 1;
    EXPECT_EQ(after[row][6], QStringLiteral("Nur die Hinweise"));
    EXPECT_NE(after[row][8], before[row][8]) << "a fresh stamp";
    after[row][6] = before[row][6];
    after[row][8] = before[row][8];
    EXPECT_EQ(after, before);
    if (GetParam() == Engine::Sqlite) {
        EXPECT_EQ(exampleHex, QStringLiteral("4CE46E6765"));
        EXPECT_EQ(StoredHex(catalog, QStringLiteral("Beispiel"), "Odd"), exampleHex);
    }
}

// Each message names its own cause: after a save refused in one table, a save that fails in
// another for a reason of its own does not repeat the first one's words.
TEST_P(FailedReads, AMessageNamesItsOwnFailureNotAnEarlierOne) {
    const QString key = GetParam() == Engine::Postgres
                            ? QStringLiteral("\"ID\" bigint GENERATED BY DEFAULT AS IDENTITY "
                                             "PRIMARY KEY")
                            : QStringLiteral("\"ID\" INTEGER PRIMARY KEY");
    catalog.Exec(
        QStringLiteral("CREATE TABLE \"_Streng\" (") + key +
        QStringLiteral(
            ", \"Function\" TEXT, "
            "\"Beschreibung\" TEXT, \"Deklaration\" TEXT, \"Argumente\" TEXT, \"Rueckgabe\" TEXT, "
            "\"Hinweise\" TEXT CHECK (\"Hinweise\" <> 'verboten'), \"Beispiel\" TEXT, "
            "\"Stand\" TEXT)"));
    catalog.AddEntries(QStringLiteral("_Streng"), {Entry::Full(QStringLiteral("Hart"))});
    Start();
    driver.ClickNode(QStringLiteral("_Streng"), QStringLiteral("Hart"));
    driver.ClickMenuItem(ui().mnuFile, ui().mnuEdit);
    ui().txt[4]->setPlainText(QStringLiteral("verboten"));
    driver.Click(ui().butOK);
    ASSERT_TRUE(driver.state().gBusy);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const QString refused = LastMessage();
    ASSERT_TRUE(refused.contains(QStringLiteral("check"), Qt::CaseInsensitive))
        << refused.toStdString();
    dialogs.questionAnswers = {true};
    driver.Click(ui().butCancel);
    ASSERT_FALSE(driver.state().gBusy);

    driver.ClickNode(kStrings, QStringLiteral("Left"));
    driver.ClickMenuItem(ui().mnuFile, ui().mnuEdit);
    driver.TypeIntoFocus(QStringLiteral(" neu"));
    catalog.Exec(QStringLiteral("ALTER TABLE \"_Strings\" RENAME TO \"_Weg\""));
    driver.Click(ui().butOK);
    ASSERT_TRUE(driver.state().gBusy);
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_FALSE(LastMessage().contains(QStringLiteral("check"), Qt::CaseInsensitive))
        << LastMessage().toStdString();
    EXPECT_FALSE(LastMessage().contains(QStringLiteral("verboten"))) << LastMessage().toStdString();
}

// A catalog that cannot be written says so when "Bearbeiten" or "Neu" is chosen, before anything
// is typed, with what gives write access; once it can be written, the same choice works without a
// restart. On the file: the file read-only from the start, or its folder (where the journal is
// made) read-only; on the server: a login that may only read.
struct ReadOnlyCase {
    const char* what;
    Engine engine;
    bool folder; // the folder rather than the file
    const char* cause;
    const char* helps;
};

class NotWritable : public testing::TestWithParam<ReadOnlyCase> {};

TEST_P(NotWritable, SaysSoBeforeAnythingIsTypedAndWorksOnceWritable) {
    const ReadOnlyCase& c = GetParam();
    CatalogFixture catalog(c.engine);
    catalog.AddStandardCatalog();
    FakeDialogs dialogs;
    WindowDriver driver(catalog, QStringLiteral("work"));
    MainUi& ui = driver.ui();
    std::unique_ptr<ReadOnlyFile> readOnly;
    const auto makeReadOnly = [&](const QString& path) {
        readOnly = std::make_unique<ReadOnlyFile>(path);
        return readOnly->IsEffective();
    };
    if (c.engine == Engine::Postgres) {
        const QString reader = catalog.AddReader();
        WriteFile(catalog.dir() + QStringLiteral("/Katalog.conf"),
                  (QStringLiteral("postgresql=") + catalog.conninfo(reader) + QLatin1Char('\n'))
                      .toUtf8());
    } else if (!c.folder && !makeReadOnly(catalog.dbPath())) {
        GTEST_SKIP() << "no read-only file for root here";
    }
    ASSERT_TRUE(driver.Load());
    // The folder goes read-only while the program runs: the file itself stays open.
    if (c.folder && !makeReadOnly(catalog.dir()))
        GTEST_SKIP() << "no read-only folder for root here";
    const QByteArray before = catalog.Snapshot();
    driver.ClickNode(kStrings, QStringLiteral("Left"));
    ASSERT_EQ(driver.Heading(), QStringLiteral("Strings.Left"));
    for (QAction* item : {ui.mnuEdit, ui.mnuNew}) {
        SCOPED_TRACE(item->text().toStdString());
        dialogs.messages.clear();
        driver.ClickMenuItem(ui.mnuFile, item);
        EXPECT_FALSE(driver.state().gBusy);
        EXPECT_TRUE(dialogs.inputPrompts.isEmpty()) << "no name asked for";
        ASSERT_EQ(dialogs.messages.size(), 1u);
        const QString text = dialogs.messages.back().text;
        EXPECT_TRUE(text.contains(QStringLiteral("kann nicht geändert werden")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.cause))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.helps))) << text.toStdString();
    }
    EXPECT_EQ(catalog.Snapshot(), before);
    if (c.engine == Engine::Postgres)
        return;
    // Made writable while the program runs: "Bearbeiten" opens it for writing and the save lands.
    readOnly.reset();
    dialogs.messages.clear();
    driver.ClickMenuItem(ui.mnuFile, ui.mnuEdit);
    ASSERT_TRUE(driver.state().gBusy);
    driver.TypeIntoFocus(QStringLiteral(" geändert"));
    driver.Click(ui.butOK);
    EXPECT_FALSE(driver.state().gBusy);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(catalog.Column(kStrings, 2).at(1), QStringLiteral("Beschreibung von Left geändert"));
}

const ReadOnlyCase kReadOnlyCases[] = {
    {"FileReadOnlyAtTheStart", Engine::Sqlite, false, "ist schreibgeschützt", "chmod"},
    {"FolderReadOnly", Engine::Sqlite, true, "In den Ordner", "chmod"},
    {"ReaderLoginOnTheServer", Engine::Postgres, false, "darf ihn nur lesen",
     "GRANT INSERT, UPDATE ON ALL TABLES IN SCHEMA public TO leser_"},
};

INSTANTIATE_TEST_SUITE_P(Catalogs, NotWritable, testing::ValuesIn(kReadOnlyCases),
                         [](const auto& info) { return std::string(info.param.what); });

INSTANTIATE_TEST_SUITE_P(Engines, FailedReads, testing::ValuesIn(AllEngines()), EngineCaseName());

} // namespace
} // namespace qh
