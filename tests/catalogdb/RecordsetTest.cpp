#include "Recordset.h"
#include "CatalogDb.h"
#include "Connection.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qh {
namespace {

class RecordsetTest : public testing::Test {
protected:
    void Open() {
        ASSERT_EQ(OpenConnection(connection, catalog.dbPath(), QString(), QString()), 0);
    }
    QStringList Names(const QString& table, const QString& order) {
        QStringList names;
        EXPECT_EQ(OpenTable(connection.get(), recordset, table, order), 0);
        for (; !recordset->AtEnd(); recordset->MoveNext())
            names << recordset->FieldText(1);
        return names;
    }

    CatalogFixture catalog;
    std::unique_ptr<Connection> connection;
    std::unique_ptr<Recordset> recordset = std::make_unique<Recordset>();
};

TEST_F(RecordsetTest, ReadsInTableOrderOrByAColumn) {
    catalog.AddCategory(QStringLiteral("_Strings"),
                        {Entry::Full(QStringLiteral("Trim"), QStringLiteral("3")),
                         Entry::Full(QStringLiteral("left"), QStringLiteral("1")),
                         Entry::Full(QStringLiteral("Mid"), QStringLiteral("2"))});
    Open();
    EXPECT_EQ(Names(QStringLiteral("_Strings"), QString()),
              (QStringList{QStringLiteral("Trim"), QStringLiteral("left"), QStringLiteral("Mid")}));
    EXPECT_EQ(Names(QStringLiteral("_Strings"), QStringLiteral("Function")),
              (QStringList{QStringLiteral("left"), QStringLiteral("Mid"), QStringLiteral("Trim")}));
    // A number names the column by position from 1: "9" is the ninth column, the stamp.
    EXPECT_EQ(Names(QStringLiteral("_Strings"), QStringLiteral("9")),
              (QStringList{QStringLiteral("left"), QStringLiteral("Mid"), QStringLiteral("Trim")}));
}

TEST_F(RecordsetTest, EmptyTableIsAtEndAndMissingTableIsNotOpen) {
    catalog.AddCategory(QStringLiteral("_Leer"), {});
    Open();
    bool atEnd = false;
    EXPECT_EQ(OpenTable(connection.get(), recordset, QStringLiteral("_Leer"), QString()), 0);
    EXPECT_EQ(recordset->Eof(atEnd), 0);
    EXPECT_TRUE(atEnd);

    EXPECT_NE(OpenTable(connection.get(), recordset, QStringLiteral("_Fehlt"), QString()), 0);
    EXPECT_NE(recordset->Eof(atEnd), 0);
    EXPECT_NE(recordset->MoveNext(), 0);
    EXPECT_TRUE(recordset->FieldText(1).isEmpty());
}

TEST_F(RecordsetTest, OrderTextMustNameAColumn) {
    catalog.AddCategory(QStringLiteral("_Strings"), {Entry::Full(QStringLiteral("Left"))});
    Open();
    for (const char* order :
         {"Function; DROP TABLE \"_Strings\"", "nosuchcolumn", "0", "10", "1 DESC", "(SELECT 1)"}) {
        EXPECT_NE(OpenTable(connection.get(), recordset, QStringLiteral("_Strings"),
                            QString::fromUtf8(order)),
                  0)
            << order;
    }
    EXPECT_EQ(catalog.Column(QStringLiteral("_Strings"), 1), QStringList{QStringLiteral("Left")});
}

TEST_F(RecordsetTest, OddTableNamesAreQuoted) {
    const QStringList names = {QStringLiteral("_Sonder\"zeichen"),
                               QStringLiteral("_a; DROP TABLE x"), QStringLiteral("_mit Blank"),
                               QStringLiteral("_Größen"), QStringLiteral("_select")};
    for (const QString& name : names)
        catalog.AddCategory(name, {Entry::Full(name.mid(1))});
    Open();
    EXPECT_EQ(GetCategoryTables(connection.get()).size(), names.size());
    for (const QString& name : names)
        EXPECT_EQ(Names(name, QStringLiteral("Function")), QStringList{name.mid(1)})
            << name.toStdString();
}

TEST_F(RecordsetTest, NullColumnsReadAsNull) {
    Entry sparse;
    sparse.name = QStringLiteral("Leer");
    catalog.AddCategory(QStringLiteral("_Strings"), {sparse});
    Open();
    ASSERT_EQ(OpenTable(connection.get(), recordset, QStringLiteral("_Strings"), QString()), 0);
    std::optional<QString> value = QStringLiteral("x");
    EXPECT_EQ(recordset->Field(3, value), 0);
    EXPECT_FALSE(value.has_value());
    EXPECT_NE(recordset->Field(9, value), 0) << "there is no column 9";
}

TEST_F(RecordsetTest, AddNewAppendsARowWithAnAutomaticKey) {
    catalog.AddCategory(QStringLiteral("_Strings"), {Entry::Full(QStringLiteral("Left"))});
    Open();
    ASSERT_EQ(OpenTable(connection.get(), recordset, QStringLiteral("_Strings"), QString()), 0);
    ASSERT_EQ(recordset->AddNew(), 0);
    EXPECT_EQ(recordset->SetField(1, QStringLiteral("Neu")), 0);
    EXPECT_EQ(recordset->SetField(8, QStringLiteral("01.01.2020/A")), 0);
    EXPECT_EQ(recordset->Update(), 0);
    EXPECT_EQ(catalog.Column(QStringLiteral("_Strings"), 0),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(catalog.Column(QStringLiteral("_Strings"), 1),
              (QStringList{QStringLiteral("Left"), QStringLiteral("Neu")}));
    EXPECT_EQ(catalog.Column(QStringLiteral("_Strings"), 2),
              (QStringList{QStringLiteral("Beschreibung von Left"), QStringLiteral("<NULL>")}));
}

TEST_F(RecordsetTest, UpdateChangesOnlyTheCurrentRow) {
    catalog.AddCategory(QStringLiteral("_Strings"),
                        {Entry::Full(QStringLiteral("Left")), Entry::Full(QStringLiteral("Left")),
                         Entry::Full(QStringLiteral("Mid"))});
    Open();
    ASSERT_EQ(OpenTable(connection.get(), recordset, QStringLiteral("_Strings"), QString()), 0);
    ASSERT_EQ(recordset->SetField(2, QStringLiteral("geändert")), 0);
    ASSERT_EQ(recordset->Update(), 0);
    EXPECT_EQ(catalog.Column(QStringLiteral("_Strings"), 2),
              (QStringList{QStringLiteral("geändert"), QStringLiteral("Beschreibung von Left"),
                           QStringLiteral("Beschreibung von Mid")}));
}

TEST_F(RecordsetTest, UpdateOfARowThatWentAwayFails) {
    catalog.AddCategory(QStringLiteral("_Strings"), {Entry::Full(QStringLiteral("Left"))});
    Open();
    ASSERT_EQ(OpenTable(connection.get(), recordset, QStringLiteral("_Strings"), QString()), 0);
    catalog.Exec(QStringLiteral("DELETE FROM \"_Strings\""));
    ASSERT_EQ(recordset->SetField(2, QStringLiteral("x")), 0);
    EXPECT_EQ(recordset->Update(), kRowGone);
}

TEST_F(RecordsetTest, UpdateOverAColumnChangedSinceTheReadWritesNothing) {
    catalog.AddCategory(QStringLiteral("_Strings"), {Entry::Full(QStringLiteral("Left"))});
    Open();
    ASSERT_EQ(OpenTable(connection.get(), recordset, QStringLiteral("_Strings"), QString()), 0);
    catalog.Exec(QStringLiteral("UPDATE \"_Strings\" SET Beschreibung = 'von anderswo'"));
    ASSERT_EQ(recordset->SetField(2, QStringLiteral("meins")), 0);
    ASSERT_EQ(recordset->SetField(3, QStringLiteral("auch meins")), 0);
    EXPECT_EQ(recordset->Update(), kRowChanged);
    EXPECT_EQ(catalog.Column(QStringLiteral("_Strings"), 2),
              QStringList{QStringLiteral("von anderswo")});
    EXPECT_EQ(catalog.Column(QStringLiteral("_Strings"), 3),
              QStringList{QStringLiteral("Public Function Left() As String")});
}

TEST_F(RecordsetTest, ViewsAndTablesWithoutFunctionColumn) {
    catalog.AddCategory(QStringLiteral("_Strings"), {Entry::Full(QStringLiteral("Left"))});
    catalog.Exec(QStringLiteral("CREATE VIEW \"_Log_\" AS SELECT \"Function\", Beschreibung, "
                                "Deklaration, Argumente FROM \"_Strings\";"
                                "CREATE TABLE \"_Kurz\" (a, b)"));
    Open();
    ASSERT_EQ(OpenTable(connection.get(), recordset, QStringLiteral("_Log_"), QString()), 0);
    EXPECT_EQ(recordset->FieldText(0), QStringLiteral("Left"));
    EXPECT_NE(recordset->AddNew(), 0) << "a view has no rows to add to";
    EXPECT_NE(
        OpenTable(connection.get(), recordset, QStringLiteral("_Kurz"), QStringLiteral("Function")),
        0);
    EXPECT_EQ(OpenTable(connection.get(), recordset, QStringLiteral("_Kurz"), QString()), 0);
}

} // namespace
} // namespace qh
