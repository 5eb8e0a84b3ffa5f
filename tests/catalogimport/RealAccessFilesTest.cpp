// Every real Access file of tests/data/mdb (made by Access 97 to 2019, none by this project)
// comes over whole: the tables Access shows, in their order, each with all its rows, as the
// independent reader mdb-reader reads them (tests/data/mdb/contents.tsv, written by the corpus
// bench, which also compares every value). What the catalog cannot hold as it is is said in a
// notice, never called damage.
#include "TestSupport.h"
#include "catalogdb/Connection.h"
#include "catalogdb/SqlText.h"
#include "catalogdb/sqlite/Statement.h"
#include "catalogimport/JetImport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <utility>
#include <vector>

namespace qh {
namespace {

using TableRows = std::vector<std::pair<QString, long long>>;

// The manifest: for each file, its user tables in order with their row counts.
std::map<QString, TableRows> Manifest() {
    QFile file(AccessSample(QStringLiteral("contents.tsv")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    std::map<QString, TableRows> files;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 3)
            continue;
        TableRows& tables = files[QString::fromUtf8(fields[0])];
        if (!fields[1].isEmpty())
            tables.emplace_back(QString::fromUtf8(fields[1]), fields[2].toLongLong());
    }
    return files;
}

// Every Access file in the folder, so that a file added without its lines in the manifest
// shows.
QStringList AccessFiles() {
    QStringList names;
    const QDir root(AccessSample(QString()));
    for (const QString& folder : {QString(), QStringLiteral("jackcess")}) {
        for (const QString& name :
             QDir(root.filePath(folder))
                 .entryList({QStringLiteral("*.mdb"), QStringLiteral("*.accdb")}, QDir::Files,
                            QDir::Name))
            names.append(folder.isEmpty() ? name : folder + QLatin1Char('/') + name);
    }
    return names;
}

long long RowCount(const QString& catalog, const QString& table) {
    Connection connection;
    EXPECT_EQ(connection.Open(CatalogChoice::File(catalog)), 0);
    Statement count(connection.handle(),
                    QStringLiteral("SELECT count(*) FROM ") + QuoteIdentifier(table));
    return count.Step() == SQLITE_ROW ? count.ColumnInt64(0) : -1;
}

TEST(RealAccessFiles, TheManifestNamesEveryFile) {
    const std::map<QString, TableRows> manifest = Manifest();
    QStringList listed;
    for (const auto& [file, tables] : manifest)
        listed.append(file);
    listed.sort();
    QStringList files = AccessFiles();
    files.sort();
    EXPECT_EQ(files, listed);
    EXPECT_EQ(files.size(), 83);
}

class RealAccessFile : public ::testing::TestWithParam<QString> {};

TEST_P(RealAccessFile, ComesOverWithEveryTableAndRow) {
    const QString name = GetParam();
    const TableRows expected = Manifest()[name];
    QTemporaryDir dir;
    const QString source = dir.filePath(QFileInfo(name).fileName());
    CopyAccessSample(name, source);
    const QString target = dir.filePath(QStringLiteral("Data.mdb"));
    const ImportReport report = ImportAccessCatalog(source, target);
    if (expected.empty()) {
        // A database Access made without any table of its own: said so, and nothing written.
        EXPECT_FALSE(report.ok);
        EXPECT_EQ(report.error, QStringLiteral("%1 enthält keine Tabellen.").arg(source));
        EXPECT_FALSE(QFileInfo::exists(target));
        return;
    }
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    EXPECT_FALSE(report.error.contains(QStringLiteral("beschädigt")));
    ASSERT_EQ(report.tables.size(), expected.size());
    for (size_t t = 0; t < expected.size(); ++t) {
        SCOPED_TRACE(expected[t].first.toStdString());
        EXPECT_EQ(report.tables[t].name, expected[t].first);
        EXPECT_EQ(report.tables[t].rows, expected[t].second);
        EXPECT_EQ(RowCount(target, expected[t].first), expected[t].second);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, RealAccessFile, ::testing::ValuesIn(AccessFiles()),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             QString name = QFileInfo(info.param).completeBaseName() +
                                            QLatin1Char('_') + QFileInfo(info.param).suffix();
                             return name.toStdString();
                         });

// The single value of `column` in the row of `table` where `keyColumn` is `key`.
QString ValueAt(const QString& catalog, const QString& table, const QString& column,
                const QString& keyColumn, const QString& key) {
    Connection connection;
    EXPECT_EQ(connection.Open(CatalogChoice::File(catalog)), 0);
    Statement select(connection.handle(), QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                              .arg(QuoteIdentifier(column), QuoteIdentifier(table),
                                                   QuoteIdentifier(keyColumn)));
    EXPECT_EQ(select.BindUtf8(1, key.toUtf8()), SQLITE_OK);
    if (select.Step() != SQLITE_ROW)
        return QStringLiteral("<no row>");
    return select.IsNull(0) ? QStringLiteral("<NULL>") : select.ColumnText(0);
}

// What Access keeps otherwise than as plain values comes over as Access shows it, and the
// import says how.
TEST(RealAccessFiles, WhatTheCatalogCannotHoldComesOverAsAccessShowsIt) {
    struct Case {
        const char* file;
        const char* table;
        const char* column;
        const char* keyColumn;
        const char* key;
        const char* value;  // as the catalog holds it
        const char* notice; // a part of one of the report's notices
    };
    const Case cases[] = {
        // A calculated column: the value its expression stored, of the expression's kind
        // (Currency here, in a column of kind Double), not the wrapper around it.
        {"jackcess/calcFieldTestV2010.accdb", "Table1", "MonthlySalary", "ID", "1", "83333.3333",
         "Die berechneten Spalten der Tabelle „Table1“ kommen mit ihren gespeicherten Werten"},
        {"jackcess/calcFieldTestV2010.accdb", "Table1", "LastFirst", "ID", "2", "Simpson, Bart",
         "ohne ihre Formel"},
        {"jackcess/calcFieldTestV2010.accdb", "Table1", "WeeklySalary", "ID", "1",
         "19230.7692307692", "gespeicherten Werten"},
        // Attachments as their file names, multiple values joined; the hidden column of a
        // version history is left out, the current text comes in its own column.
        {"jackcess/complexDataTestV2010.accdb", "Table1", "attach-data", "id", "row2",
         "test_data.txt; test_data2.txt", "nur die Dateinamen"},
        {"jackcess/complexDataTestV2007.accdb", "Table1", "multi-value-data", "id", "row3",
         "value1; value2; value3; value4", "mit „; “ verbunden als ein Text"},
        {"jackcess/complexDataTestV2010.accdb", "Table1", "append-memo-data", "id", "row3",
         "row3-memo-again", "kommt von den Spalten mit Versionsverlauf der aktuelle Text"},
        // Linked tables are named with where they point, the password of a data source left out.
        {"jackcess/linkerTestV2007.accdb", "Table1", "ID", "ID", "1", "1",
         "Die verknüpfte Tabelle „Table2“ wird nicht übernommen: sie ist die Tabelle „Table1“ in "
         "Z:\\jackcess_test\\linkeeTest.accdb."},
        {"jackcess/odbcLinkerTestV2007.accdb", "Lokal", "Version", "ID", "1", "20220705",
         "„Ordrar“ wird nicht übernommen: sie ist die Tabelle „dbo.Ordrar“ der ODBC-Datenquelle "
         "„DSN=Magnapinna;"},
        // Date/Time Extended: the date text, with the fraction of a second it keeps.
        {"jackcess/extDateTestV2019.accdb", "Table1", "DateExt", "ID", "6",
         "2021-06-14 22:45:12.3456789", ""},
        {"jackcess/extDateTestV2019.accdb", "Table1", "DateNormalCalc", "ID", "3",
         "2021-06-14 12:45:00", "gespeicherten Werten"},
        // Characters outside the BMP, kept in the file as surrogate pairs.
        {"jackcess/testEmoticonsV2010.accdb", "data", "data", "key", "128512", "a😀a", ""},
        // A byte code page 1252 leaves undefined becomes the control character Windows makes it.
        {"jackcess/testIndexCodesV1997.mdb", "Table1", "data", "name", "row129",
         "AA\xc2\x81"
         "AA",
         "nicht belegt"},
        // A column of a kind the program does not know: its bytes.
        {"jackcess/unsupportedFieldsTestV2007.accdb", "Test", "UnknownVar", "ID", "1",
         "FFFE736F6D6564617461", "hat eine Art, die das Programm nicht kennt (70)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.column);
        QTemporaryDir dir;
        const QString source = dir.filePath(QFileInfo(QString::fromUtf8(c.file)).fileName());
        CopyAccessSample(QString::fromUtf8(c.file), source);
        const QString target = dir.filePath(QStringLiteral("Data.mdb"));
        const ImportReport report = ImportAccessCatalog(source, target);
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        EXPECT_EQ(ValueAt(target, QString::fromUtf8(c.table), QString::fromUtf8(c.column),
                          QString::fromUtf8(c.keyColumn), QString::fromUtf8(c.key)),
                  QString::fromUtf8(c.value));
        const QString notices = report.notices.join(QLatin1Char('\n'));
        EXPECT_TRUE(notices.contains(QString::fromUtf8(c.notice))) << notices.toStdString();
        EXPECT_FALSE(notices.contains(QStringLiteral("DummyPassword"))) << notices.toStdString();
    }
}

} // namespace
} // namespace qh
