/*
 * Drives a Recordset through opening, walking, editing and adding rows, then reads the tables back
 * to see what was stored. A case first fills `catalog`, then calls Open() for the connection under
 * test, then opens a table or the rows of one name into the shared `recordset`. Edits keep one
 * order: AddNew if the row is new, SetCell for the values, Update to write them. Stored data is
 * checked through `catalog`, not the recordset, and catalog.Exec also plays the other program that
 * changes rows between reading and writing. Cell numbers count from 0 with the key first in the
 * standard tables, so 1 is the name, 2 the description and 8 the stamp.
 */
#include "catalogdb/Recordset.h"
#include "TestSupport.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/Connection.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace qh {
namespace {

// Every case runs on the file and on a server catalog.
class RecordsetTest : public testing::TestWithParam<Engine> {
protected:
    // A failed ASSERT leaves just this helper; the test body that called it goes on.
    void Open() { ASSERT_EQ(catalog.Open(connection), 0); }
    // Leaves the recordset at its end, so a case that wants to edit must open the table again. It
    // returns a value, which rules out ASSERT here: gtest's fatal checks need a void function.
    QStringList Names(const QString& table, const QString& order) {
        QStringList names;
        EXPECT_EQ(OpenTable(connection.get(), recordset, table, order), 0);
        for (; !recordset->AtEnd(); recordset->MoveNext())
            names << recordset->CellText(1);
        return names;
    }

    // Declared before the connection and the recordset: members are destroyed in reverse, so the
    // recordset goes first, then the connection, and the catalog they work on last.
    CatalogFixture catalog{GetParam()};
    std::unique_ptr<Connection> connection;
    // Handed to the open functions as the unique_ptr itself and reused, so one case can open
    // several tables in turn and check what a failed open leaves behind.
    std::unique_ptr<Recordset> recordset = std::make_unique<Recordset>();
};

TEST_P(RecordsetTest, ReadsInTableOrderOrByAColumn) {
    catalog.AddCategory(QStringLiteral("_Strings"),
                        {Entry::Full(QStringLiteral("Trim"), QStringLiteral("3")),
                         Entry::Full(QStringLiteral("left"), QStringLiteral("1")),
                         Entry::Full(QStringLiteral("Mid"), QStringLiteral("2"))});
    Open();
    EXPECT_EQ(Names(QStringLiteral("_Strings"), QString()),
              (QStringList{QStringLiteral("Trim"), QStringLiteral("left"), QStringLiteral("Mid")}));
    // Letter case must not count: by code point the capitals would come first, giving Mid, Trim,
    // left.
    EXPECT_EQ(Names(QStringLiteral("_Strings"), QStringLiteral("Function")),
              (QStringList{QStringLiteral("left"), QStringLiteral("Mid"), QStringLiteral("Trim")}));
    // A number names the column by position from 1: "9" is the ninth column, the stamp.
    EXPECT_EQ(Names(QStringLiteral("_Strings"), QStringLiteral("9")),
              (QStringList{QStringLiteral("left"), QStringLiteral("Mid"), QStringLiteral("Trim")}));
}

TEST_P(RecordsetTest, EmptyTableIsAtEndAndMissingTableIsNotOpen) {
    catalog.AddCategory(QStringLiteral("_Leer"), {});
    Open();
    EXPECT_EQ(OpenTable(connection.get(), recordset, QStringLiteral("_Leer"), QString()), 0);
    ASSERT_TRUE(recordset->Eof().has_value());
    EXPECT_TRUE(*recordset->Eof());

    // The recordset still stands on the empty table from the open before. The failed open must not
    // leave that one readable, hence the checks that follow: an error instead of an end-of-rows
    // answer, no move, empty text.
    EXPECT_NE(OpenTable(connection.get(), recordset, QStringLiteral("_Fehlt"), QString()), 0);
    EXPECT_EQ(recordset->Eof().error(), kStoreMisuse);
    EXPECT_NE(recordset->MoveNext(), 0);
    EXPECT_TRUE(recordset->CellText(1).isEmpty());
}

TEST_P(RecordsetTest, OrderTextMustNameAColumn) {
    catalog.AddCategory(QStringLiteral("_Strings"), {Entry::Full(QStringLiteral("Left"))});
    Open();
    // The table has nine columns, so "0" and "10" lie just outside the valid positions 1 to 9. "1
    // DESC" starts with a valid number, but the whole text has to be a column name or a position.
    for (const char* order :
         {"Function; DROP TABLE \"_Strings\"", "nosuchcolumn", "0", "10", "1 DESC", "(SELECT 1)"}) {
        EXPECT_NE(OpenTable(connection.get(), recordset, QStringLiteral("_Strings"),
                            QString::fromUtf8(order)),
                  0)
            << order;
    }
    // The row is still there, so the DROP in the first order text was not run along with the
    // query.
    EXPECT_EQ(catalog.Column(QStringLiteral("_Strings"), 1), QStringList{QStringLiteral("Left")});
}

TEST_P(RecordsetTest, OddTableNamesAreQuoted) {
    const QStringList names = {QStringLiteral("_Sonder\"zeichen"),
                               QStringLiteral("_a; DROP TABLE x"), QStringLiteral("_mit Blank"),
                               QStringLiteral("_Größen"), QStringLiteral("_select")};
    // Each table gets one entry named after itself without the underline, such as "Größen" in
    // "_Größen", so reading from the wrong table would show.
    for (const QString& name : names)
        catalog.AddCategory(name, {Entry::Full(name.mid(1))});
    Open();
    EXPECT_EQ(GetCategoryTables(connection.get()).value().size(), names.size());
    for (const QString& name : names)
        EXPECT_EQ(Names(name, QStringLiteral("Function")), QStringList{name.mid(1)})
            << name.toStdString();
}

TEST_P(RecordsetTest, NullColumnsReadAsNull) {
    Entry sparse;
    sparse.name = QStringLiteral("Leer");
    catalog.AddCategory(QStringLiteral("_Strings"), {sparse});
    Open();
    ASSERT_EQ(OpenTable(connection.get(), recordset, QStringLiteral("_Strings"), QString()), 0);
    // Two layers: the outer result says whether the cell could be read, the inner optional whether
    // it holds a value. A NULL is a successful read with an empty inside.
    const StoreResult<std::optional<QString>> value = recordset->Cell(3);
    ASSERT_TRUE(value.has_value());
    EXPECT_FALSE(value->has_value());
    // Cells run from 0 to 8, so 9 is the first index past the end, although "9" is a valid
    // position in an order text, which counts from 1.
    EXPECT_EQ(recordset->Cell(9).error(), kStoreNoSuchRow) << "there is no column 9";
}

TEST_P(RecordsetTest, AddNewAppendsARowWithAnAutomaticKey) {
    catalog.AddCategory(QStringLiteral("_Strings"), {Entry::Full(QStringLiteral("Left"))});
    Open();
    ASSERT_EQ(OpenTable(connection.get(), recordset, QStringLiteral("_Strings"), QString()), 0);
    ASSERT_EQ(recordset->AddNew(), 0);
    EXPECT_EQ(recordset->SetCell(1, QStringLiteral("Neu")), 0);
    EXPECT_EQ(recordset->SetCell(8, QStringLiteral("01.01.2020/A")), 0);
    EXPECT_EQ(recordset->Update(), 0);
    // The key was not set by the case; the database numbers the new row 2 after the existing 1.
    EXPECT_EQ(catalog.Column(QStringLiteral("_Strings"), 0),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(catalog.Column(QStringLiteral("_Strings"), 1),
              (QStringList{QStringLiteral("Left"), QStringLiteral("Neu")}));
    // A column left unset in a new row is stored as NULL, which the fixture shows as "<NULL>", and
    // not as an empty text.
    EXPECT_EQ(catalog.Column(QStringLiteral("_Strings"), 2),
              (QStringList{QStringLiteral("Beschreibung von Left"), QStringLiteral("<NULL>")}));
}

TEST_P(RecordsetTest, NamesComeInTheGermanOrderOnBothEngines) {
    std::vector<Entry> words;
    for (const char16_t* name :
         {u"Zebra", u"Über", u"Mast", u"äpfel", u"Masse", u"ubel", u"Maß", u"Apfel"})
        words.push_back(Entry::Full(QString::fromUtf16(name)));
    catalog.AddCategory(QStringLiteral("_Wörter"), words);
    Open();
    QStringList expected;
    // Accents and case decide only between equal letters: "apfel" twice, the plain one first. ß
    // counts as ss, so "mass" < "masse" < "mast"; ü counts as u, so "ubel" < "uber". By code point
    // Zebra would come before ubel, and äpfel last.
    for (const char16_t* name :
         {u"Apfel", u"äpfel", u"Maß", u"Masse", u"Mast", u"ubel", u"Über", u"Zebra"})
        expected << QString::fromUtf16(name);
    EXPECT_EQ(Names(QStringLiteral("_Wörter"), QStringLiteral("Function")), expected);
}

TEST_P(RecordsetTest, UpdateChangesOnlyTheCurrentRow) {
    // Two rows share a name, so an update that found its row by name alone would change both.
    catalog.AddCategory(QStringLiteral("_Strings"),
                        {Entry::Full(QStringLiteral("Left")), Entry::Full(QStringLiteral("Left")),
                         Entry::Full(QStringLiteral("Mid"))});
    Open();
    ASSERT_EQ(OpenTable(connection.get(), recordset, QStringLiteral("_Strings"), QString()), 0);
    ASSERT_EQ(recordset->SetCell(2, QStringLiteral("geändert")), 0);
    ASSERT_EQ(recordset->Update(), 0);
    EXPECT_EQ(catalog.Column(QStringLiteral("_Strings"), 2),
              (QStringList{QStringLiteral("geändert"), QStringLiteral("Beschreibung von Left"),
                           QStringLiteral("Beschreibung von Mid")}));
}

TEST_P(RecordsetTest, UpdateOfARowThatWentAwayFails) {
    catalog.AddCategory(QStringLiteral("_Strings"), {Entry::Full(QStringLiteral("Left"))});
    Open();
    ASSERT_EQ(OpenTable(connection.get(), recordset, QStringLiteral("_Strings"), QString()), 0);
    catalog.Exec(QStringLiteral("DELETE FROM \"_Strings\""));
    // Still succeeds with the row gone, since SetCell does not write; the loss shows when Update
    // finds no row, and must not pass for a successful write of nothing.
    ASSERT_EQ(recordset->SetCell(2, QStringLiteral("x")), 0);
    EXPECT_EQ(recordset->Update(), kRowGone);
}

TEST_P(RecordsetTest, UpdateOfARowChangedMeanwhileWritesNothing) {
    catalog.AddCategory(QStringLiteral("_Strings"), {Entry::Full(QStringLiteral("Left"))});
    Open();
    ASSERT_EQ(OpenTable(connection.get(), recordset, QStringLiteral("_Strings"), QString()), 0);
    // Changes the description after the recordset has read it, which makes the edit of that same
    // column a conflict.
    catalog.Exec(QStringLiteral("UPDATE \"_Strings\" SET \"Beschreibung\" = 'von B'"));
    ASSERT_EQ(recordset->SetCell(2, QStringLiteral("von A")), 0);
    ASSERT_EQ(recordset->SetCell(3, QStringLiteral("Public Sub Left()")), 0);
    EXPECT_EQ(recordset->Update(), kRowChanged);
    EXPECT_EQ(catalog.Column(QStringLiteral("_Strings"), 2), QStringList{QStringLiteral("von B")});
    // The declaration was not changed by the other side, yet it keeps its old text too: a conflict
    // in one edited column holds back the whole row.
    EXPECT_EQ(catalog.Column(QStringLiteral("_Strings"), 3),
              QStringList{QStringLiteral("Public Function Left() As String")});
    // A column the edit does not touch may change: the row is still written.
    catalog.Exec(QStringLiteral("UPDATE \"_Strings\" SET \"Stand\" = 'anders'"));
    // Reading again makes "von B" the known description, so the edit below no longer conflicts.
    // The stamp is then changed once more, after this read.
    ASSERT_EQ(OpenTable(connection.get(), recordset, QStringLiteral("_Strings"), QString()), 0);
    catalog.Exec(QStringLiteral("UPDATE \"_Strings\" SET \"Stand\" = 'wieder anders'"));
    ASSERT_EQ(recordset->SetCell(2, QStringLiteral("von A")), 0);
    EXPECT_EQ(recordset->Update(), 0);
    EXPECT_EQ(catalog.Column(QStringLiteral("_Strings"), 2), QStringList{QStringLiteral("von A")});
}

TEST_P(RecordsetTest, TwoUpdatesOfOneRowBothLand) {
    catalog.AddCategory(QStringLiteral("_Strings"), {Entry::Full(QStringLiteral("Left"))});
    Open();
    ASSERT_EQ(OpenTable(connection.get(), recordset, QStringLiteral("_Strings"), QString()), 0);
    ASSERT_EQ(recordset->SetCell(2, QStringLiteral("eins")), 0);
    ASSERT_EQ(recordset->Update(), 0);
    // No new open in between: the first Update has to make "eins" the known value. Were the text
    // first read still compared, this second write would end in kRowChanged.
    ASSERT_EQ(recordset->SetCell(2, QStringLiteral("zwei")), 0);
    EXPECT_EQ(recordset->Update(), 0);
    EXPECT_EQ(catalog.Column(QStringLiteral("_Strings"), 2), QStringList{QStringLiteral("zwei")});
}

TEST_P(RecordsetTest, TablesWithoutKeyColumnCanBeChanged) {
    catalog.Exec(QStringLiteral("CREATE TABLE \"_Ohne\" (\"Nr\" TEXT, \"Function\" TEXT, "
                                "\"Text\" TEXT)"));
    catalog.Exec(QStringLiteral("INSERT INTO \"_Ohne\" VALUES ('a', 'Eins', 'x'), "
                                "('b', 'Zwei', 'y')"));
    Open();
    ASSERT_EQ(OpenTable(connection.get(), recordset, QStringLiteral("_Ohne"), QString()), 0);
    // Moves to the second row, 'b', so that a write landing on the first row would be noticed.
    ASSERT_EQ(recordset->MoveNext(), 0);
    ASSERT_EQ(recordset->SetCell(2, QStringLiteral("geändert")), 0);
    ASSERT_EQ(recordset->Update(), 0);
    ASSERT_EQ(recordset->AddNew(), 0);
    ASSERT_EQ(recordset->SetCell(1, QStringLiteral("Drei")), 0);
    ASSERT_EQ(recordset->Update(), 0);
    std::vector<QStringList> rows = catalog.Rows(QStringLiteral("_Ohne"));
    // Without a key the rows have no fixed order, and PostgreSQL may return an updated row in
    // another place. Sorted, the added row comes first, as "<" is below "a".
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows,
              (std::vector<QStringList>{
                  {QStringLiteral("<NULL>"), QStringLiteral("Drei"), QStringLiteral("<NULL>")},
                  {QStringLiteral("a"), QStringLiteral("Eins"), QStringLiteral("x")},
                  {QStringLiteral("b"), QStringLiteral("Zwei"), QStringLiteral("geändert")}}));
}

TEST_P(RecordsetTest, ViewsAndTablesWithoutFunctionColumn) {
    catalog.AddCategory(QStringLiteral("_Strings"), {Entry::Full(QStringLiteral("Left"))});
    catalog.Exec(QStringLiteral("CREATE VIEW \"_Log_\" AS SELECT \"Function\", \"Beschreibung\", "
                                "\"Deklaration\", \"Argumente\" FROM \"_Strings\";"
                                "CREATE TABLE \"_Kurz\" (a TEXT, b TEXT)"));
    Open();
    ASSERT_EQ(OpenTable(connection.get(), recordset, QStringLiteral("_Log_"), QString()), 0);
    // The view selects no key, so the name is cell 0 here and not 1.
    EXPECT_EQ(recordset->CellText(0), QStringLiteral("Left"));
    EXPECT_NE(recordset->AddNew(), 0) << "a view has no rows to add to";
    // Ordering by a column the table lacks fails the open; the same table without an order opens
    // below.
    EXPECT_NE(
        OpenTable(connection.get(), recordset, QStringLiteral("_Kurz"), QStringLiteral("Function")),
        0);
    EXPECT_EQ(OpenTable(connection.get(), recordset, QStringLiteral("_Kurz"), QString()), 0);
}

// The rows that may be one entry, in table order: its name exactly (not in another letter case)
// and after a byte-order mark, which reading drops.
TEST_P(RecordsetTest, OpenNamedReadsTheRowsOfOneName) {
    // The stamps number the rows: 2 differs in case and 4 in name, so 1, 3 and 5 remain.
    catalog.AddCategory(QStringLiteral("_Strings"),
                        {Entry::Full(QStringLiteral("Left"), QStringLiteral("1")),
                         Entry::Full(QStringLiteral("left"), QStringLiteral("2")),
                         Entry::Full(QChar(0xFEFF) + QStringLiteral("Left"), QStringLiteral("3")),
                         Entry::Full(QStringLiteral("Mid"), QStringLiteral("4")),
                         Entry::Full(QStringLiteral("Left"), QStringLiteral("5"))});
    catalog.Exec(QStringLiteral("CREATE TABLE \"_Kurz\" (\"a\" TEXT)"));
    Open();
    ASSERT_EQ(OpenNamedRows(connection.get(), recordset, QStringLiteral("_Strings"),
                            QStringLiteral("Left")),
              0);
    QStringList stamps;
    for (; !recordset->AtEnd(); recordset->MoveNext()) {
        // Holds for row 3 as well, although its stored name starts with the mark.
        EXPECT_EQ(recordset->CellText(1), QStringLiteral("Left"));
        stamps << recordset->CellText(8);
    }
    EXPECT_EQ(stamps, (QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("5")}));
    // The row read so is written back as any other.
    ASSERT_EQ(OpenNamedRows(connection.get(), recordset, QStringLiteral("_Strings"),
                            QStringLiteral("Mid")),
              0);
    ASSERT_EQ(recordset->SetCell(2, QStringLiteral("neu")), 0);
    ASSERT_EQ(recordset->Update(), 0);
    EXPECT_EQ(catalog.Column(QStringLiteral("_Strings"), 2).at(3), QStringLiteral("neu"));

    // A name that no row has is no error: the open succeeds and stands at the end at once.
    ASSERT_EQ(OpenNamedRows(connection.get(), recordset, QStringLiteral("_Strings"),
                            QStringLiteral("Fehlt")),
              0);
    EXPECT_TRUE(recordset->AtEnd());
    // Where the database cannot pick the rows out, it says so with no failure of the store: a
    // table without a name column, a name standing for bytes that are not UTF-8.
    for (const auto& [table, name] :
         {std::pair(QStringLiteral("_Kurz"), QStringLiteral("Left")),
          std::pair(QStringLiteral("_Strings"), QStringLiteral("L\uFFFDft"))}) {
        const StoreError error = OpenNamedRows(connection.get(), recordset, table, name);
        EXPECT_NE(error.code, 0) << table.toStdString();
        EXPECT_FALSE(IsStoreFailure(error)) << error.code;
        // The open before this loop succeeded, so a refused one must also close what was open; the
        // caller cannot go on with rows of another name.
        EXPECT_FALSE(recordset->IsOpen());
    }
}

// Value-parameterized cases run only where a suite is instantiated; this makes one run of each
// case per engine in the list.
INSTANTIATE_TEST_SUITE_P(Engines, RecordsetTest, testing::ValuesIn(test::AllEngines()),
                         test::EngineCaseName());

} // namespace
} // namespace qh
