#include "catalogimport/JetImport.h"
#include "TestSupport.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/Connection.h"
#include "catalogdb/Recordset.h"
#include "catalogdb/SqlText.h"
#include "catalogdb/sqlite/Statement.h"
#include "catalogimport/JetReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>

namespace qh {
namespace {

// Stands for NULL on both sides of the comparison. The control characters around it keep it apart
// from an empty string and from a cell that holds the word NULL.
const QString kNull = QStringLiteral("\x1dNULL\x1d");
// Cells can hold commas and line breaks, as the two-line address checked below does, so fields and
// rows are split at control characters instead. A cell containing one of these would be torn
// apart.
const QString kFieldSeparator = QStringLiteral("\x1f");
const QString kRowSeparator = QStringLiteral("\x1e");
// mdb-export prints this for dates it cannot place (before 1900, after about 2700).
const QString kUnplacedDate = QStringLiteral("1900-01-00 ");

using Row = QStringList;

// What an mdbtools command prints; fails the test when it does not succeed. The tools read the
// table names on their command line in the locale's character set: UTF-8 whatever the
// caller's locale is (a login without LANG has none).
QString MdbToolOutput(const QString& tool, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    const ToolRun run = RunTool(tool, arguments, environment);
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. A failed tool
    // marks the test as failed, and the caller carries on with whatever was printed.
    EXPECT_EQ(run.exitCode, 0) << tool.toStdString() << ": " << run.err.toStdString();
    return run.out;
}

// What mdb-export prints for a table: the header row first, then the rows.
std::vector<Row> ExportedRows(const QString& file, const QString& table) {
    // Each option serves the comparison with ImportedRows: no quotes around text, the same NULL
    // marker, and one format for dates with and without a time, so that a plain date also ends in
    // 00:00:00 as it does in the catalog.
    const QString text = MdbToolOutput(
        QStringLiteral("mdb-export"),
        {QStringLiteral("-Q"), QStringLiteral("-b"), QStringLiteral("hex"), QStringLiteral("-0"),
         kNull, QStringLiteral("-d"), kFieldSeparator, QStringLiteral("-R"), kRowSeparator,
         QStringLiteral("-D"), QStringLiteral("%Y-%m-%d %H:%M:%S"), QStringLiteral("-T"),
         QStringLiteral("%Y-%m-%d %H:%M:%S"), file, table});
    std::vector<Row> rows;
    // Skipping empty parts drops the piece after the last row separator. The split into fields
    // keeps empty parts, otherwise an empty cell would shift all cells after it to the left.
    for (const QString& line : text.split(kRowSeparator, Qt::SkipEmptyParts))
        rows.push_back(line.split(kFieldSeparator));
    return rows;
}

// The imported table in the same shape: the header row first, then the rows.
std::vector<Row> ImportedRows(const QString& catalog, const QString& table) {
    Connection connection;
    EXPECT_EQ(connection.Open(CatalogChoice::File(catalog)), 0);
    Statement select(connection.handle(),
                     QStringLiteral("SELECT * FROM ") + QuoteIdentifier(table));
    EXPECT_TRUE(select.ok()) << table.toStdString();
    std::vector<Row> rows(1);
    for (int c = 0; c < select.ColumnCount(); ++c)
        rows[0].append(select.ColumnName(c));
    while (select.Step() == SQLITE_ROW) {
        Row row;
        for (int c = 0; c < select.ColumnCount(); ++c)
            row.append(select.IsNull(c) ? kNull : select.ColumnText(c));
        rows.push_back(row);
    }
    return rows;
}

QStringList CatalogTables(const QString& catalog) {
    Connection connection;
    EXPECT_EQ(connection.Open(CatalogChoice::File(catalog)), 0);
    Statement select(connection.handle(),
                     QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                    "ORDER BY rowid"));
    QStringList names;
    while (select.Step() == SQLITE_ROW)
        names.append(select.ColumnText(0));
    return names;
}

// GoogleTest builds a new fixture for each test, so files never carry over from one test to the
// next, and the directory goes away with mDir.
class JetImportTest : public ::testing::Test {
protected:
    // Puts the sample into the temporary directory under its own name and returns that path.
    // Targets share the directory, so a target must not be named like a sample used in the same
    // test.
    QString Sample(const QString& name) {
        QString copy = mDir.filePath(name);
        CopyAccessSample(name, copy);
        return copy;
    }
    // Only forms a path and creates nothing: the import has to find the place free, as it refuses
    // an existing file.
    QString Target(const QString& name = QStringLiteral("Data.mdb")) { return mDir.filePath(name); }
    QTemporaryDir mDir;
};

// Every user table of every sample, cell by cell, against what mdb-export prints for it.
TEST_F(JetImportTest, EveryTableHoldsWhatMdbExportPrints) {
    // The number of user tables in each sample. Without it, an empty list from mdb-tables and an
    // empty catalog would agree and the test would pass without comparing a cell.
    const std::map<QString, int> expectedTables = {{QStringLiteral("nwind.mdb"), 9},
                                                   {QStringLiteral("DateTestDatabase.mdb"), 1},
                                                   {QStringLiteral("jet3_test.mdb"), 4},
                                                   {QStringLiteral("longtext.accdb"), 1}};
    for (const auto& [name, tableCount] : expectedTables) {
        SCOPED_TRACE(name.toStdString());
        const QString source = Sample(name);
        const QString target = Target(name + QStringLiteral(".sqlite"));
        const ImportReport report = ImportAccessCatalog(source, target);
        ASSERT_TRUE(report.ok) << report.error.toStdString();

        const QStringList tables =
            MdbToolOutput(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), source})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        EXPECT_EQ(int(tables.size()), tableCount);
        EXPECT_EQ(CatalogTables(target), tables);
        // Has to stop the test on a mismatch, since the loop below indexes report.tables by the
        // position in the mdb-tables list.
        ASSERT_EQ(report.tables.size(), size_t(tables.size()));

        for (qsizetype t = 0; t < tables.size(); ++t) {
            const QString& table = tables[t];
            SCOPED_TRACE(table.toStdString());
            std::vector<Row> exported = ExportedRows(source, table);
            std::vector<Row> imported = ImportedRows(target, table);
            // Guards front() and the sorting from begin() + 1, which leaves the header row in
            // place. ImportedRows needs no such guard, as it always returns a header row.
            ASSERT_FALSE(exported.empty());
            EXPECT_EQ(imported.front(), exported.front()) << "column names and their order";
            EXPECT_EQ(imported.size(), exported.size()) << "row count";
            // The header is not a row of data: four exported rows mean a reported count of 3.
            EXPECT_EQ(report.tables[size_t(t)].rows, (long long)exported.size() - 1);
            EXPECT_EQ(report.tables[size_t(t)].columns, exported.front().size());
            // The catalog keeps rows in key order, Access in page order: compare them sorted.
            std::sort(exported.begin() + 1, exported.end());
            std::sort(imported.begin() + 1, imported.end());
            // A differing row count was only noted above and the test goes on, so the smaller size
            // keeps both indexes in range.
            for (size_t r = 1; r < std::min(exported.size(), imported.size()); ++r) {
                ASSERT_EQ(imported[r].size(), exported[r].size());
                for (qsizetype c = 0; c < exported[r].size(); ++c) {
                    // Rows are sorted by their cells from the left, so a date that differs here
                    // can pair up the wrong rows only where all cells before it are equal.
                    if (exported[r][c].startsWith(kUnplacedDate))
                        continue; // checked against the known dates below
                    ASSERT_EQ(imported[r][c], exported[r][c])
                        << "row " << r << ", column " << exported[0][c].toStdString();
                }
            }
        }
    }
}

// The values the samples are known to hold: umlauts, line breaks, NULLs, long memo texts,
// dates mdb-export cannot print, numbers in C notation.
TEST_F(JetImportTest, KnownValuesComeOverWhole) {
    const QString nwind = Target(QStringLiteral("nwind.sqlite"));
    ASSERT_TRUE(ImportAccessCatalog(Sample(QStringLiteral("nwind.mdb")), nwind).ok);
    EXPECT_TRUE(CatalogTables(nwind).contains(QStringLiteral("Umsätze")));
    Connection connection;
    ASSERT_EQ(connection.Open(CatalogChoice::File(nwind)), 0);
    const auto value = [&](const QString& sql) {
        Statement select(connection.handle(), sql);
        EXPECT_EQ(select.Step(), SQLITE_ROW) << sql.toStdString();
        return select.IsNull(0) ? kNull : select.ColumnText(0);
    };
    EXPECT_EQ(value(QStringLiteral("SELECT Address FROM Employees WHERE EmployeeID = 1")),
              QStringLiteral("507 - 20th Ave. E.\r\nApt. 2A"));
    EXPECT_EQ(value(QStringLiteral("SELECT City FROM Customers WHERE CustomerID = 'ANATR'")),
              QStringLiteral("México D.F."));
    EXPECT_EQ(value(QStringLiteral("SELECT Region FROM Customers WHERE CustomerID = 'ALFKI'")),
              kNull);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Customers WHERE Region = ''")),
              QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT typeof(Notes) FROM Employees LIMIT 1")),
              QStringLiteral("text"));

    const QString longText = Target(QStringLiteral("longtext.sqlite"));
    const ImportReport longReport =
        ImportAccessCatalog(Sample(QStringLiteral("longtext.accdb")), longText);
    ASSERT_TRUE(longReport.ok);
    EXPECT_EQ(longReport.format, QStringLiteral("ACE"));
    ASSERT_EQ(longReport.tables.size(), 1u);
    EXPECT_EQ(longReport.tables[0].longestText, 5000);

    const QString dates = Target(QStringLiteral("dates.sqlite"));
    ASSERT_TRUE(ImportAccessCatalog(Sample(QStringLiteral("DateTestDatabase.mdb")), dates).ok);
    const std::vector<Row> rows = ImportedRows(dates, QStringLiteral("DateTest"));
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[2].mid(1, 3), (QStringList{QStringLiteral("9999-01-01 00:00:00"),
                                              QStringLiteral("9999-01-01 00:00:00"),
                                              QStringLiteral("9999-01-01 00:00:00")}));
    EXPECT_EQ(rows[3][1], QStringLiteral("1898-01-01 00:00:00"));
    EXPECT_EQ(rows[4][1], QStringLiteral("0632-01-01 00:00:00"));

    const QString jet3 = Target(QStringLiteral("jet3.sqlite"));
    ASSERT_TRUE(ImportAccessCatalog(Sample(QStringLiteral("jet3_test.mdb")), jet3).ok);
    const std::vector<Row> mixed = ImportedRows(jet3, QStringLiteral("Table1"));
    ASSERT_EQ(mixed.size(), 3u);
    EXPECT_EQ(mixed[2], (QStringList{"abcdefg", "hijklmnop", "2", "222", "333333333", "444.555",
                                     "1974-09-21 00:00:00", "3.5000", "1"}));
}

// A user's settings for libmdb must not change what lands in the catalog.
TEST_F(JetImportTest, LibmdbEnvironmentVariablesDoNotLeakIn) {
    // The reference import has to run before the variables are set, as both imports share this
    // process and its environment.
    const QString source = Sample(QStringLiteral("nwind.mdb"));
    const QString clean = Target(QStringLiteral("clean.sqlite"));
    ASSERT_TRUE(ImportAccessCatalog(source, clean).ok);

    qputenv("MDBICONV", "ISO-8859-1");
    qputenv("MDB_JET3_CHARSET", "ISO-8859-5");
    qputenv("MDBOPTS", "debug_all");
    const QString tainted = Target(QStringLiteral("tainted.sqlite"));
    const ImportReport report = ImportAccessCatalog(source, tainted);
    // The import must leave the caller's environment as it found it, even if it works with other
    // values in between.
    EXPECT_EQ(qgetenv("MDBICONV"), "ISO-8859-1");
    EXPECT_EQ(qgetenv("MDB_JET3_CHARSET"), "ISO-8859-5");
    EXPECT_EQ(qgetenv("MDBOPTS"), "debug_all");
    qunsetenv("MDBICONV");
    qunsetenv("MDB_JET3_CHARSET");
    qunsetenv("MDBOPTS");
    // Checked only after the variables are removed: ASSERT leaves the test at once and would pass
    // them on to later tests in the same process.
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    for (const QString& table :
         {QStringLiteral("Umsätze"), QStringLiteral("Customers"), QStringLiteral("Employees")})
        EXPECT_EQ(ImportedRows(tainted, table), ImportedRows(clean, table)) << table.toStdString();
}

// Column 0 stays an automatically numbered key where its values allow it, so the program can
// add entries to an imported table; elsewhere it is plain text and the import still works.
TEST_F(JetImportTest, NumberedKeyLetsTheProgramAddRows) {
    const QString target = Target();
    ASSERT_TRUE(ImportAccessCatalog(Sample(QStringLiteral("nwind.mdb")), target).ok);
    std::unique_ptr<Connection> connection;
    ASSERT_EQ(OpenConnection(connection, CatalogChoice::File(target)), 0);

    for (const auto& [table, keyed] : {std::pair{QStringLiteral("Shippers"), true},
                                       std::pair{QStringLiteral("Order Details"), false}}) {
        SCOPED_TRACE(table.toStdString());
        auto recordset = std::make_unique<Recordset>();
        ASSERT_EQ(OpenTable(connection.get(), recordset, table, QString()), 0);
        ASSERT_EQ(recordset->AddNew(), 0);
        ASSERT_EQ(recordset->SetCell(1, QStringLiteral("Neu")), 0);
        ASSERT_EQ(recordset->Update(), 0);
        Statement key(
            connection->handle(),
            QStringLiteral("SELECT quote(") + QuoteIdentifier(ImportedRows(target, table)[0][0]) +
                QStringLiteral(") FROM ") + QuoteIdentifier(table) + QStringLiteral(" WHERE ") +
                QuoteIdentifier(ImportedRows(target, table)[0][1]) + QStringLiteral(" = 'Neu'"));
        ASSERT_EQ(key.Step(), SQLITE_ROW);
        EXPECT_EQ(key.ColumnText(0), keyed ? QStringLiteral("4") : QStringLiteral("NULL"));
    }
}

// Six sources that cannot be imported: a SQLite catalog, a truncated file, a file with only a
// genuine beginning, an empty file, a missing one and a directory. Each must give an error text
// and leave nothing behind.
TEST_F(JetImportTest, RefusesWhatItCannotReadAndLeavesNoTarget) {
    CatalogFixture sqlite;
    sqlite.AddStandardCatalog();
    const QByteArray nwind = ReadFile(AccessSample(QStringLiteral("nwind.mdb")));
    const QString cut = mDir.filePath(QStringLiteral("cut.mdb"));
    // Keeps the first 12288 bytes, so the file starts correctly but most of its content is gone.
    WriteFile(cut, nwind.left(qsizetype{4096} * 3));
    const QString random = mDir.filePath(QStringLiteral("random.mdb"));
    // The first 32 bytes are real and the rest is filler, so looking at the start of the file is
    // not enough to refuse it.
    WriteFile(random, QByteArray(nwind.left(32)) + QByteArray(20000, '\x5a'));
    const QString empty = mDir.filePath(QStringLiteral("empty.mdb"));
    WriteFile(empty, QByteArray());

    int round = 0;
    for (const QString& source : {sqlite.dbPath(), cut, random, empty,
                                  mDir.filePath(QStringLiteral("missing.mdb")), mDir.path()}) {
        SCOPED_TRACE(source.toStdString());
        const QString target = Target(QStringLiteral("out%1.sqlite").arg(++round));
        const ImportReport report = ImportAccessCatalog(source, target);
        EXPECT_FALSE(report.ok);
        EXPECT_FALSE(report.error.isEmpty());
        EXPECT_FALSE(QFile::exists(target));
        // The pattern also catches side files named after the target, such as a journal, and those
        // of earlier rounds.
        EXPECT_EQ(QDir(mDir.path()).entryList({QStringLiteral("out*")}, QDir::Files),
                  QStringList());
    }
}

// Memo and OLE values that a damaged page cut short: the import fails naming the table, the
// row's key and the column, and no catalog is made. (Before, they came over cut or empty.)
TEST_F(JetImportTest, ALongValueThatCannotBeReadWholeFailsTheImport) {
    // One damaged sample: the page to overwrite with zeros, and two fragments the error must
    // contain, the place of the value and its stored and readable lengths.
    struct Case {
        const char* sample;
        int page;
        const char* where;
        const char* lengths;
    };
    // The cases cover values of which nothing can be read (0 of 10000 bytes) and values that break
    // off partway (4064 of 21626), in memo as well as OLE columns.
    const std::vector<Case> cases = {
        {"longtext.accdb", 91,
         "Tabelle „Table1“ ist der Wert der Spalte „LongText“ in der "
         "Zeile mit ID = 1",
         "gespeichert sind 10000 Bytes, lesbar sind nur 0."},
        {"longtext.accdb", 93, "Spalte „LongText“ in der Zeile mit ID = 1", "10000 Bytes"},
        {"longtext.accdb", 97, "Spalte „LongText“ in der Zeile mit ID = 1", "10000 Bytes"},
        {"nwind.mdb", 98,
         "Tabelle „Employees“ ist der Wert der Spalte „Photo“ in der Zeile "
         "mit EmployeeID = 1",
         "gespeichert sind 21626 Bytes, lesbar sind nur 4064."},
        {"nwind.mdb", 26,
         "Tabelle „Categories“ ist der Wert der Spalte „Picture“ in der Zeile "
         "mit CategoryID = 1",
         "gespeichert sind 10746 Bytes, lesbar sind nur 2032."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sample) + " page " + std::to_string(c.page));
        const QString source = mDir.filePath(QStringLiteral("damaged"));
        WriteFile(source, ZeroPage(ReadFile(AccessSample(QString::fromUtf8(c.sample))), c.page));
        // Each round uses the same target path, so a file left by one round would make the next
        // fail with a different message.
        const ImportReport report = ImportAccessCatalog(source, Target());
        EXPECT_FALSE(report.ok);
        EXPECT_TRUE(report.error.startsWith(QStringLiteral("In der ")) &&
                    report.error.contains(QString::fromUtf8(c.where)) &&
                    report.error.contains(QString::fromUtf8(c.lengths)))
            << report.error.toStdString();
        EXPECT_TRUE(report.tables.empty());
        // Hidden files are listed too, so a temporary file left beside the target would also fail
        // the test.
        EXPECT_EQ(QDir(mDir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("damaged")});
    }
}

// Column names SQLite takes for one (it ignores the case of ASCII letters) are refused in
// German before SQLite refuses them in English.
TEST_F(JetImportTest, ColumnNamesSqliteTakesForOneAreRefusedInGerman) {
    const QString source = mDir.filePath(QStringLiteral("columns.mdb"));
    // Table3 has the columns "a" and "b"; the second becomes "A" in its definition and in the
    // property data of the table list, which names it too (a mismatch there is damage).
    WriteFile(source, SetByte(SetByte(ReadFile(AccessSample(QStringLiteral("jet3_test.mdb"))),
                                      0x19062, 'A'),
                              0xa3a9, 'A'));
    const ImportReport report = ImportAccessCatalog(source, Target());
    EXPECT_FALSE(report.ok);
    // The name appears as the second column spells it, with the capital letter set above.
    EXPECT_EQ(report.error, QStringLiteral("Die Tabelle „Table3“ hat zwei Spalten mit dem Namen "
                                           "„A“; sie kann so nicht übernommen werden."));
}

// Access keeps dates from 1 Jan 100 to 31 Dec 9999. A date column's value outside them (its
// bytes damaged: not a number, an exponent's bit flipped) came over as "nan" or "1e+300" or a
// day of the year -18, with exit 0; it is refused, while the first and last moments Access keeps
// come over as themselves (the last one rounded to its second, not into the year 10000).
TEST_F(JetImportTest, ADateOutsideWhatAccessKeepsIsRefused) {
    constexpr qint64 kDateOfRowOne = 0x14FC5; // DateTimeCol of IDCol = 1 in DateTestDatabase.mdb
    const QByteArray sample = ReadFile(AccessSample(QStringLiteral("DateTestDatabase.mdb")));
    const struct {
        double value;
        const char* text; // nullptr: refused
    } cases[] = {
        {std::nan(""), nullptr},
        {HUGE_VAL, nullptr},
        {1e300, nullptr},
        {2958466.0, nullptr}, // 1 Jan 10000
        {-657435.0, nullptr}, // 31 Dec 99
        {-700000.0, nullptr}, // in the year -18
        {2958465.99999999, "9999-12-31 23:59:59"},
        {-657434.5, "0100-01-01 12:00:00"},
        {-0.5, "1899-12-30 12:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        QByteArray bytes = sample;
        std::memcpy(bytes.data() + kDateOfRowOne, &c.value, sizeof c.value);
        const QString source = mDir.filePath(QStringLiteral("date.mdb"));
        WriteFile(source, bytes);
        const QString target = Target(QStringLiteral("date.sqlite"));
        const ImportReport report = ImportAccessCatalog(source, target);
        if (!c.text) {
            EXPECT_FALSE(report.ok);
            EXPECT_EQ(report.error, QStringLiteral("In der Tabelle „DateTest“ ist der Wert der "
                                                   "Spalte „DateTimeCol“ in der Zeile mit IDCol = "
                                                   "1 kein Datum; die Datei ist beschädigt."));
            EXPECT_FALSE(QFile::exists(target));
        } else {
            ASSERT_TRUE(report.ok) << report.error.toStdString();
            const std::vector<Row> rows = ImportedRows(target, QStringLiteral("DateTest"));
            ASSERT_GE(rows.size(), size_t(2));
            const auto row = std::find_if(rows.begin() + 1, rows.end(), [](const Row& r) {
                return r.value(0) == QStringLiteral("1");
            });
            ASSERT_NE(row, rows.end());
            EXPECT_EQ(row->value(rows[0].indexOf(QStringLiteral("DateTimeCol"))),
                      QString::fromLatin1(c.text));
            QFile::remove(target);
        }
    }
}

// A text holding half a surrogate pair (Access counts a field's length in UTF-16 units and may
// cut a pair) has no form in UTF-8: it came over with a "?" where the half was, like a real
// question mark, without a word. It comes as U+FFFD, and a notice counts such halves.
TEST_F(JetImportTest, HalfASurrogatePairComesAsTheReplacementCharacterWithANotice) {
    // "a😀a" of the row with key 128512 in testEmoticonsV2010.accdb: 61 00 3D D8 00 DE 61 00.
    constexpr qint64 kHigh = 0x56FF3;
    constexpr qint64 kLow = 0x56FF5;
    const QString sample = QStringLiteral("jackcess/testEmoticonsV2010.accdb");
    const struct {
        qint64 at; // the half replaced by "A"
        const char* text;
    } cases[] = {{kLow, "a\xEF\xBF\xBD"
                        "Aa"},
                 {kHigh, "aA\xEF\xBF\xBD"
                         "a"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        const QString source = mDir.filePath(QStringLiteral("half.accdb"));
        WriteFile(source, ReadFile(AccessSample(sample)).replace(c.at, 2, QByteArray("A\0", 2)));
        const QString target = Target(QStringLiteral("half.sqlite"));
        const ImportReport report = ImportAccessCatalog(source, target);
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        EXPECT_TRUE(report.notices.contains(
            QStringLiteral("1 Zeichen in Texten sind halbe UTF-16-Zeichenpaare, die es in UTF-8 "
                           "nicht gibt; sie kommen als das Ersatzzeichen U+FFFD.")))
            << report.notices.join(QLatin1Char('\n')).toStdString();
        const std::vector<Row> rows = ImportedRows(target, QStringLiteral("data"));
        const auto row = std::find_if(rows.begin(), rows.end(), [](const Row& r) {
            return r.value(0) == QStringLiteral("128512");
        });
        ASSERT_NE(row, rows.end());
        EXPECT_EQ(row->value(1), QString::fromUtf8(c.text));
        QFile::remove(target);
    }
    // The sample itself, all pairs whole, has no such notice.
    const ImportReport whole = ImportAccessCatalog(AccessSample(sample), Target());
    ASSERT_TRUE(whole.ok);
    EXPECT_TRUE(whole.notices.isEmpty()) << whole.notices.join(QLatin1Char('\n')).toStdString();
}

// A Yes/No value is the bit of its column in the row's null mask. With the column's "fixed"
// flag cleared in its definition, libmdb took it for a variable column past the row's variable
// values and read every value as No; Table1's column I (1 in one row, 0 in the other) came over
// as 0 twice, without a word.
TEST_F(JetImportTest, AYesNoValueIsItsBitWhereverTheDefinitionPlacesTheColumn) {
    const struct {
        const char* sample;
        qint64 flags; // of column I in the definition of Table1
    } cases[] = {{"jet3_test.mdb", 0xE8D8}, {"jackcess/testV2000.mdb", 0x1812E}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sample);
        const QString sample = QString::fromUtf8(c.sample);
        const QString clean = Target(QStringLiteral("clean.sqlite"));
        ASSERT_TRUE(ImportAccessCatalog(AccessSample(sample), clean).ok);
        const QString source = mDir.filePath(QStringLiteral("flag.mdb"));
        const QByteArray original = ReadFile(AccessSample(sample));
        ASSERT_EQ(original.at(c.flags), '\x03');
        WriteFile(source, SetByte(original, c.flags, 0x02));
        const QString target = Target(QStringLiteral("flag.sqlite"));
        const ImportReport report = ImportAccessCatalog(source, target);
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        EXPECT_EQ(ImportedRows(target, QStringLiteral("Table1")),
                  ImportedRows(clean, QStringLiteral("Table1")));
        QFile::remove(clean);
        QFile::remove(target);
    }
}

// Access may write a file while the import reads it (it keeps it open on a share): what was
// read is then part the old file and part the new one, rows moved between pages lost or there
// twice. A file changed between its opening and the end of a table's read is refused, naming
// the file, even where the change made the read fail; one put in its place under its name is
// no change of the file being read, which is read whole as it was opened.
TEST_F(JetImportTest, AFileChangedWhileItIsReadIsRefused) {
    const QByteArray nwind = ReadFile(AccessSample(QStringLiteral("nwind.mdb")));
    struct Case {
        const char* what;
        std::function<void(const QString&)> change;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"a byte written where it was",
         [&](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.seek(0x164A28));
             ASSERT_EQ(file.write(nwind.mid(0x164A28, 1)), 1);
         },
         true},
        {"a page added at its end",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::Append));
             ASSERT_EQ(file.write(QByteArray(2048, '\0')), 2048);
         },
         true},
        {"cut to its first pages",
         [](const QString& path) { ASSERT_TRUE(QFile::resize(path, 65536)); }, true},
        {"another file put under its name",
         [&](const QString& path) {
             const QString other = path + QStringLiteral(".new");
             WriteFile(other, ReadFile(AccessSample(QStringLiteral("jet3_test.mdb"))));
             ASSERT_TRUE(::rename(QFile::encodeName(other).constData(),
                                  QFile::encodeName(path).constData()) == 0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString source = Sample(QStringLiteral("nwind.mdb"));
        // Written long ago, so that a change now gives it another time whatever the clock's
        // grain.
        const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), past, 0), 0);
        JetReader reader;
        QString error;
        ASSERT_TRUE(reader.Open(source, &error)) << error.toStdString();
        const QStringList tables = reader.UserTables();
        ASSERT_GE(tables.size(), 2);
        SourceTable first;
        ASSERT_TRUE(reader.ReadTable(tables[0], first, &error)) << error.toStdString();
        c.change(source);
        SourceTable second;
        const bool read = reader.ReadTable(tables[1], second, &error);
        if (c.refused) {
            EXPECT_FALSE(read);
            EXPECT_EQ(error,
                      QStringLiteral("Die Datei %1 wurde geändert, während sie gelesen wurde "
                                     "(wohl von Access oder einem anderen Programm, das sie "
                                     "offen hat); so lässt sie sich nicht sicher übernehmen. "
                                     "Bitte sie dort schließen und es noch einmal versuchen.")
                          .arg(source));
            EXPECT_TRUE(second.rows.empty());
        } else {
            EXPECT_TRUE(read) << error.toStdString();
            EXPECT_EQ(second.rows.size(), size_t(830)); // Orders, as the file opened holds it
        }
        QFile::remove(source);
    }
}

// Access allows a table named "sqlite_…", which SQLite keeps for its own tables: such a table is
// refused in German, saying what to do, not with SQLite's English words.
TEST_F(JetImportTest, ATableNamedLikeSqlitesOwnIsRefusedInGerman) {
    const QString source = mDir.filePath(QStringLiteral("named.mdb"));
    // "Shippers" in nwind.mdb's table list.
    WriteFile(source,
              ReadFile(AccessSample(QStringLiteral("nwind.mdb"))).replace(0xB0BD, 8, "sqlite_s"));
    const ImportReport report = ImportAccessCatalog(source, Target());
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.error,
              QStringLiteral("Die Tabelle „sqlite_s“ kann so nicht übernommen werden: "
                             "Namen, die mit „sqlite_“ beginnen, behält die neue "
                             "Datenbank ihren eigenen Tabellen vor. Bitte die Tabelle "
                             "in Access umbenennen."));
    EXPECT_FALSE(QFile::exists(Target()));
}

// The existing file is not even a catalog: that something is there is reason enough to refuse, and
// its content must stay unchanged.
TEST_F(JetImportTest, NeverReplacesAnExistingTarget) {
    const QString target = Target();
    WriteFile(target, "keep me");
    const ImportReport report = ImportAccessCatalog(Sample(QStringLiteral("nwind.mdb")), target);
    EXPECT_FALSE(report.ok);
    EXPECT_TRUE(report.error.contains(QStringLiteral("nicht überschrieben")));
    EXPECT_EQ(ReadFile(target), "keep me");
}

} // namespace
} // namespace qh
