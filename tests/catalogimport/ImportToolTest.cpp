#include "TestSupport.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/Connection.h"
#include "catalogdb/Recordset.h"
#include "catalogdb/server/ServerStore.h"
#include "catalogimport/CatalogConversion.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qh {
namespace {

ToolRun RunImport(const QStringList& arguments, int timeoutMs = 120000,
                  long long memoryLimitMb = 0) {
    return RunTool(QStringLiteral(QH_IMPORT_TOOL), arguments, timeoutMs, memoryLimitMb);
}

TEST(ImportTool, PrintsOneLinePerTableAndWritesTheCatalog) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Data.mdb"));
    const ToolRun run = RunImport({AccessSample(QStringLiteral("nwind.mdb")), target});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(ReadFile(target).startsWith("SQLite format 3"));
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 12) << run.out.toStdString(); // source, heading, 9 tables, total
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("(Jet 3) -> ") + target));
    EXPECT_EQ(lines[1].simplified(), QStringLiteral("Tabelle Zeilen Spalten Längster Text"));
    EXPECT_EQ(lines[2].simplified(), QStringLiteral("Order Details 2155 5 12"));
    EXPECT_EQ(lines[10].simplified(), QStringLiteral("Umsätze 830 14 46"));
    EXPECT_EQ(lines[11], QStringLiteral("9 Tabellen, 4032 Zeilen."));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Data.mdb")});
}

TEST(ImportTool, FailsWithoutTouchingAnything) {
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("existing.mdb"));
    WriteFile(existing, "a maintainer's catalog");
    const QString notAccess = dir.filePath(QStringLiteral("text.mdb"));
    WriteFile(notAccess, "just text");
    const QString fresh = dir.filePath(QStringLiteral("fresh.mdb"));

    const std::vector<std::pair<QStringList, const char*>> cases = {
        {{AccessSample(QStringLiteral("nwind.mdb")), existing}, "nicht überschrieben"},
        {{notAccess, fresh}, "keine Access-Datenbank"},
        {{dir.filePath(QStringLiteral("missing.mdb")), fresh}, "fehlt"},
        {{AccessSample(QStringLiteral("nwind.mdb"))}, "Aufruf"},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const ToolRun run = RunImport(arguments);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(message))) << run.err.toStdString();
        EXPECT_EQ(ReadFile(existing), "a maintainer's catalog");
        EXPECT_EQ(ReadFile(notAccess), "just text");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
                  (QStringList{QStringLiteral("existing.mdb"), QStringLiteral("text.mdb")}));
    }
}

// --help and --version answer on standard output and end well; a wrong call still fails.
TEST(ImportTool, AnswersHelpAndVersionOnStandardOutput) {
    const ToolRun help = RunImport({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, QString());
    EXPECT_TRUE(help.out.startsWith(
        QStringLiteral("Aufruf: quandor-import [-v] [--zeitlimit SEKUNDEN] ACCESS-DATEI ZIEL\n")))
        << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("ZIEL darf es noch nicht geben.")));

    const ToolRun version = RunImport({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.err, QString());
    EXPECT_EQ(version.out, QStringLiteral("quandor-import (QuandorDLL Hilfesystem) %1.%2.%3\n")
                               .arg(QH_VERSION_MAJOR)
                               .arg(QH_VERSION_MINOR)
                               .arg(QH_VERSION_PATCH));

    const ToolRun wrong =
        RunImport({QStringLiteral("--help"), QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_EQ(wrong.out, QString());
    EXPECT_TRUE(wrong.err.startsWith(QStringLiteral("Aufruf: quandor-import")))
        << wrong.err.toStdString();
}

// A damaged copy of a sample in `dir`.
QString Damaged(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QString path = dir.filePath(name);
    WriteFile(path, bytes);
    return path;
}

// jet3_test.mdb with Table3's row in the table list holding no property data, as Access may
// write it: the 12 bytes of its LvProp value go to the Owner column before it (their offsets
// move to its end), and the null mask marks LvProp NULL.
QByteArray WithoutTable3Properties(QByteArray file) {
    constexpr qsizetype kRow = 0x92f4; // on page 18, 67 bytes, 17 columns, 11 of them variable
    file.replace(kRow + 39, 12, QByteArray(12, '\0'));
    file.replace(kRow + 54, 7, QByteArray(7, '\x33'));
    file[kRow + 65] = '\0';
    return file;
}

// Property data that a zeroed page turned into zeros sent libmdb's catalog reading into a loop
// that filled the memory. The import takes only the column names from property data, to check
// the definitions with; data that is damaged or missing (it is optional) leaves a table
// unchecked, and these files convert whole.
TEST(ImportTool, DamagedOrMissingPropertyDataNeitherHangsNorRefuses) {
    const QByteArray jet3 = ReadFile(AccessSample(QStringLiteral("jet3_test.mdb")));
    const std::vector<std::pair<const char*, QByteArray>> damages = {
        {"jet3_test.mdb page 46 zeroed", ZeroPage(jet3, 46)},
        {"jet3_test.mdb page 49 zeroed", ZeroPage(jet3, 49)},
        {"nwind.mdb page 747 zeroed",
         ZeroPage(ReadFile(AccessSample(QStringLiteral("nwind.mdb"))), 747)},
        {"jet3_test.mdb without Table3's property data", WithoutTable3Properties(jet3)},
    };
    for (const auto& [what, bytes] : damages) {
        SCOPED_TRACE(what);
        QTemporaryDir dir;
        const QString source = Damaged(dir, QStringLiteral("damaged.mdb"), bytes);
        const QString target = dir.filePath(QStringLiteral("Data.mdb"));
        // Bounded, so that the fault shows as a failure and not as a machine out of memory.
        const ToolRun run = RunImport({source, target}, 30000, 1024);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(ReadFile(target).startsWith("SQLite format 3"));
    }
}

// What the tool refuses, with its German reason, leaving the folder as it was.
TEST(ImportTool, RefusesPipesEncryptedFilesAndLeftJournals) {
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("pipe.mdb"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QByteArray ace = ReadFile(AccessSample(QStringLiteral("longtext.accdb")));
    const QString scrambled = Damaged(dir, QStringLiteral("scrambled.accdb"), ScrambledPages(ace));
    // A key in the header makes libmdb decode every page with it, into noise.
    const QString keyed = Damaged(dir, QStringLiteral("keyed.accdb"),
                                  SetByte(ace, 0x3e, static_cast<unsigned char>(ace[0x3e] ^ 0x5a)));
    const QString jet4 =
        Damaged(dir, QStringLiteral("jet4.mdb"),
                ScrambledPages(ReadFile(AccessSample(QStringLiteral("DateTestDatabase.mdb")))));
    // A Jet 4 file whose table list's pages read well and whose other pages are encrypted
    // with a key the header does not hold: its list has no readable row.
    const QString jet4List =
        Damaged(dir, QStringLiteral("jet4-list.mdb"),
                EncryptedAfterTheTableList(
                    ReadFile(AccessSample(QStringLiteral("jackcess/testV2000.mdb"))), 0x5a5a5a5a));
    const QString journalTarget = dir.filePath(QStringLiteral("journal.sqlite"));
    WriteFile(journalTarget + QStringLiteral("-journal"), "a journal of an earlier catalog");
    const QString walTarget = dir.filePath(QStringLiteral("wal.sqlite"));
    WriteFile(walTarget + QStringLiteral("-wal"), "a wal of an earlier catalog");
    const QString nwind = AccessSample(QStringLiteral("nwind.mdb"));
    const QString fresh = dir.filePath(QStringLiteral("fresh.sqlite"));

    const QStringList before =
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    const std::vector<std::pair<QStringList, const char*>> cases = {
        {{pipe, fresh}, "keine gewöhnliche Datei"},
        {{scrambled, fresh}, "verschlüsselt"},
        {{keyed, fresh}, "verschlüsselt"},
        {{jet4, fresh}, "verschlüsselt"},
        {{jet4List, fresh}, "ist verschlüsselt (Jet 4) und kann ohne Access nicht gelesen werden"},
        {{nwind, journalTarget}, "journal.sqlite-journal einer früheren Datenbank"},
        {{nwind, walTarget}, "wal.sqlite-wal einer früheren Datenbank"},
    };
    for (const auto& [arguments, message] : cases) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        // A pipe nobody writes to would keep a tool that waits for it busy for ever.
        const ToolRun run = RunImport(arguments, 30000);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("Fehler: ")) &&
                    run.err.contains(QString::fromUtf8(message)))
            << run.err.toStdString();
        EXPECT_EQ(
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            before);
    }
    EXPECT_EQ(ReadFile(journalTarget + QStringLiteral("-journal")),
              "a journal of an earlier catalog");
}

// The sample with `bytes` written at `offset`.
QByteArray Patched(const QString& sample, qsizetype offset, const QByteArray& bytes) {
    QByteArray data = ReadFile(AccessSample(sample));
    data.replace(offset, bytes.size(), bytes);
    return data;
}

// The file with page `from` copied over page `to`, or the two exchanged.
QByteArray PagesMoved(QByteArray data, int from, int to, bool exchange) {
    const qsizetype size = AccessPageSize(data);
    const QByteArray source = data.mid(from * size, size);
    if (exchange)
        data.replace(from * size, size, data.mid(to * size, size));
    data.replace(to * size, size, source);
    return data;
}

// Damage that libmdb reads past without a word, or with a note only under -v, and that used to
// end in "umgewandelt" with data missing: every case is refused in German, naming what is
// damaged, and leaves no target behind.
TEST(ImportTool, DamageThatWouldLoseDataIsRefused) {
    struct Case {
        const char* what;
        const char* sample;
        qsizetype offset;
        QByteArray bytes;
        const char* message;
    };
    const std::vector<Case> cases = {
        // A row of the table list: its data (libmdb skips it) or its offset, made "deleted".
        {"table list row data", "nwind.mdb", 0x164A28, "\x8d",
         "Die Liste der Tabellen in %1 ist beschädigt: lesbar sind 105 Zeilen, gespeichert "
         "sind 106."},
        {"table list row offset", "nwind.mdb", 0x16482D, "\x7c",
         "Die Liste der Tabellen in %1 ist beschädigt: lesbar sind 104 Zeilen"},
        // A long text's stored length of 0, and one that ends where its first page ends.
        {"memo length 0", "longtext.accdb", 0x64FC0, QByteArray("\x00\x00", 2),
         "In der Tabelle „Table1“ ist der Wert der Spalte „LongText“ in der Zeile mit ID = 1 "
         "nicht ganz lesbar: gespeichert sind 0 Bytes, seine Seiten gehen aber weiter."},
        {"memo length at a page end", "longtext.accdb", 0x64FC0, "\xe8\x0f",
         "gespeichert sind 4072 Bytes, seine Seiten gehen aber weiter."},
        // "hijklmnop" with a NUL after "hijk".
        {"NUL in a text", "jet3_test.mdb", 0xFFCD, QByteArray(1, '\0'),
         "In der Tabelle „Table1“ enthält der Text der Spalte „B“ in der Zeile mit A = abcdefg "
         "ein Nullzeichen"},
        // The offset where the second text starts, moved past the end of the row's values:
        // the first text took the row's tail, the second came over empty.
        {"offset out of the row", "jet3_test.mdb", 0xFFD3, "\x34",
         "In der Tabelle „Table1“ liegt der Wert der Spalte „A“ in der Zeile 2 außerhalb der "
         "Zeile"},
        // The count of the row's variable values.
        {"count of variable values", "jet3_test.mdb", 0xFFD5, "\x40",
         "In der Tabelle „Table1“ ist der Aufbau der Zeile 2 beschädigt"},
        // One bit of the definition: column B in the variable slot of column A.
        {"shared slot", "jet3_test.mdb", 0xE850, QByteArray(1, '\0'),
         "Die Definition der Tabelle „Table1“ ist beschädigt: die Spalten „A“ und „B“ teilen "
         "sich einen Platz."},
        // A row's column count, which places its null mask: values read as NULL otherwise.
        {"row column count", "nwind.mdb", 0xD2FE8, "\x85",
         "In der Tabelle „Order Details“ ist der Aufbau der Zeile 313 beschädigt; ihre Werte "
         "lassen sich nicht sicher trennen."},
        // The end offset of a row's values, one less: "Brazil" came over as "Brazi".
        {"row end offset", "nwind.mdb", 0x188942, "\x69",
         "In der Tabelle „Umsätze“ ist der Aufbau der Zeile 478 beschädigt"},
        // Where the first text of a Jet 4 row starts, moved by one byte: "Hello" came over as
        // three characters of noise.
        {"odd length of a UCS-2 text", "DateTestDatabase.mdb", 0x14FE9, QByteArray(1, '\0'),
         "In der Tabelle „DateTest“ hat der Text der Spalte „LongTextCol“ in der Zeile mit "
         "IDCol = 1 eine ungerade Länge"},
        // The null mask of a row of five columns set to 0x90: four values NULL, among them
        // OrderID of the primary key (a bit past the row's columns says nothing: Access 2010
        // leaves such bits set).
        {"null mask past the columns", "nwind.mdb", 0xD30F7, "\x90",
         "die Spalte „OrderID“ des Primärschlüssels „PrimaryKey“ leer (NULL)"},
        // The null mask of a row marking a text NULL whose slot holds "Geitost".
        {"text marked NULL", "nwind.mdb", 0x11D77A, "\xfd",
         "In der Tabelle „Products“ ist der Wert der Spalte „ProductName“ in der Zeile 33 als "
         "leer (NULL) vermerkt, die Zeile hält aber 7 Bytes für ihn; die Datei ist beschädigt."},
        // The null mask of a row of Order Details set from 0x1F to 0x02: four fixed-size
        // values NULL, among them OrderID of the primary key, which Access never leaves empty.
        {"primary key column marked NULL", "nwind.mdb", 0xEB2BF, "\x02",
         "In der Tabelle „Order Details“ ist in der Zeile 1773 die Spalte „OrderID“ des "
         "Primärschlüssels „PrimaryKey“ leer (NULL); Access lässt das nicht zu. Die Datei ist "
         "beschädigt."},
        // Table1 of calcFieldTestV2010 holds 4 rows where its definition counts 3 (as Access
        // left it). The start of its fourth row moved by two bytes: libmdb passed over the row
        // without a word, and the 3 rows left matched the count.
        {"a row libmdb passes over, the count short", "jackcess/calcFieldTestV2010.accdb", 0x5A014,
         "\x34\x09",
         "In der Tabelle „Table1“ sind von den 4 Zeilen auf ihren Seiten nur 3 lesbar; die Datei "
         "ist beschädigt."},
        // The row count of the same table's data page lowered from 4 to 3: its last row was gone.
        {"a page's row count lowered, the count short", "jackcess/calcFieldTestV2010.accdb",
         0x5A00C, QByteArray("\x03\x00", 2),
         "In der Tabelle „Table1“ passt auf einer ihrer Seiten die Zahl der Zeilen nicht zu dem "
         "Platz, den sie belegen; die Datei ist beschädigt."},
        // The place in the row of a fixed column moved by a byte in its definition: ID came over
        // as another number, H (the last fixed column of a Jet 3 table) as another date.
        {"a fixed column's place moved into the texts", "longtext.accdb", 0x40060,
         QByteArray("\x01\x00", 2),
         "In der Tabelle „Table1“ reicht in der Zeile 1 der Wert der Spalte „ID“ in die Werte "
         "veränderlicher Länge hinein; die Zeile oder die Definition der Tabelle ist "
         "beschädigt."},
        {"the last fixed column's place moved, Jet 3", "jet3_test.mdb", 0xE8C7, "\x18",
         "der Wert der Spalte „H“ in die Werte veränderlicher Länge hinein"},
        // The length in the stored wrapper of a calculated text, 14 bytes of "Wayne, Bruce",
        // lowered by one: it came over as "Wayne, Bruc".
        {"a calculated value's length lowered", "jackcess/calcFieldTestV2010.accdb", 0x5AE88,
         "\x0d",
         "In der Tabelle „Table1“ ist der gespeicherte Wert der berechneten Spalte „LastFirst“ in "
         "der Zeile mit ID = 1 beschädigt."},
        // The result type of the calculated MonthlySalary in the table's properties, a currency
        // (8 bytes stored), made a long integer: its values came over as their first 4 bytes.
        // The id of row2's attachments in Table1 of complexDataTestV2010, 2, made 7: its two
        // file names belonged to no row, and the row came over without them.
        {"a row's id of its attachments changed", "jackcess/complexDataTestV2010.accdb", 0x6FF9A,
         "\x07",
         "In der Tabelle „Table1“ gehören Werte der Spalte „attach-data“ (test_data.txt; "
         "test_data2.txt) zu keiner ihrer Zeilen; die Datei ist beschädigt."},
        {"a calculated column's result type changed", "jackcess/calcFieldTestV2010.accdb", 0xAD7F7,
         "\x04",
         "In der Tabelle „Table1“ ist der gespeicherte Wert der berechneten Spalte "
         "„MonthlySalary“ in der Zeile mit ID = 1 beschädigt."},
    };
    struct Damage {
        const char* what;
        QString sample;
        QByteArray bytes;
        const char* message;
    };
    std::vector<Damage> damages;
    for (const Case& c : cases) {
        const QString sample = QString::fromUtf8(c.sample);
        damages.push_back({c.what, sample, Patched(sample, c.offset, c.bytes), c.message});
    }
    // Whole pages of jet3_test.mdb moved: the definition of Table1 (page 29) exchanged with a
    // system table's (MSysQueries, page 4; MSysModules, page 25), and MSysModules' copied over
    // Table4's (page 54). The definitions of the empty tables Table3 (page 50) and Table4
    // exchanged with that of the empty system table MSysModules: no row tells, the column names
    // of the table list's property data do.
    struct PageMove {
        const char* what;
        const char* sample;
        int from;
        int to;
        bool exchange;
        const char* message;
    };
    const std::vector<PageMove> moves = {
        {"a system table's definition in place of a table's", "jet3_test.mdb", 4, 29, true,
         "Die Definition der Tabelle „Table1“ ist beschädigt: an ihrer Stelle steht die einer "
         "Systemtabelle."},
        {"definitions of a system table and a table exchanged", "jet3_test.mdb", 25, 29, true,
         "Die Definition der Tabelle „Table1“ ist beschädigt: sie nennt keine Zeilen, auf ihren "
         "Seiten stehen aber welche."},
        {"a definition copied over another", "jet3_test.mdb", 25, 54, false,
         "Die Liste der Tabellen in %1 ist beschädigt: die Definition der Tabelle „Table4“ ist "
         "die einer anderen."},
        {"definitions of an empty system table and Table3 exchanged", "jet3_test.mdb", 25, 50, true,
         "Die Definition der Tabelle „Table3“ passt nicht zu ihrem Eintrag in der Liste der "
         "Tabellen: dort ist die Spalte „a“ genannt, die Definition hat keine solche Spalte (sie "
         "hat „__A__“). Die Datei ist beschädigt."},
        {"definitions of an empty system table and Table4 exchanged", "jet3_test.mdb", 25, 54, true,
         "Die Definition der Tabelle „Table4“ passt nicht zu ihrem Eintrag in der Liste der "
         "Tabellen: dort ist die Spalte „data“ genannt"},
        // Page 522 of nwind.mdb, a data page of Orders, copied over its page 516: the count of
        // rows still matches, 17 rows are there twice and 17 are lost. Only the primary key
        // tells.
        {"a data page copied over another of its table", "nwind.mdb", 522, 516, false,
         "In der Tabelle „Orders“ haben die Zeilen 331 und 430 denselben Schlüssel (OrderID = "
         "10677) im eindeutigen Index „PrimaryKey“: Zeilen stehen doppelt, wohl an der Stelle "
         "anderer. Die Datei ist beschädigt."},
    };
    for (const PageMove& m : moves) {
        const QString sample = QString::fromUtf8(m.sample);
        damages.push_back({m.what, sample,
                           PagesMoved(ReadFile(AccessSample(sample)), m.from, m.to, m.exchange),
                           m.message});
    }
    // Damage to what describes the data rather than to the data (found by the damage bench's
    // structure-aware recipes): `width` bytes at `at` taken from `from` (exchanged with them
    // when `exchange`), and optionally a second patch.
    struct Rewrite {
        const char* what;
        const char* sample;
        qsizetype at;
        qsizetype from;
        int width;
        bool exchange;
        qsizetype patchAt;
        QByteArray patch;
        const char* message;
    };
    const std::vector<Rewrite> rewrites = {
        // Table1's pointer to its map of pages moved to the row before: libmdb read a map of
        // no bytes and died by signal 11.
        {"usage map pointer moved by a row", "jet3_test.mdb", 0, 0, 0, false, 0xE823, "\xff",
         "Die Definition der Tabelle „Table1“ ist beschädigt: die Liste ihrer Seiten ist nicht "
         "lesbar."},
        // TimeCol, a date, typed as a byte: its values came over as the first byte of each.
        {"date typed as a byte", "DateTestDatabase.mdb", 0, 0, 0, false, 0x1208A, "\x02",
         "Die Definition der Tabelle „DateTest“ ist beschädigt: die Spalte „TimeCol“ hat als Byte "
         "die Länge 8."},
        // ReportsTo of Employees, a long integer, of length 0: every value came over as 0.
        {"integer of length 0", "nwind.mdb", 0, 0, 0, false, 0x2F173, QByteArray(2, '\0'),
         "die Spalte „ReportsTo“ hat als Long Integer die Länge 0."},
        // The lengths of ID and the long text exchanged: ID came over as 0.
        {"two columns' lengths exchanged",
         "longtext.accdb",
         0x4007B,
         0x40062,
         2,
         true,
         0,
         {},
         "die Spalte „ID“ hat als Long Integer die Länge 0."},
        // The numbers of CompanyName and Address of Suppliers exchanged: the two texts came
        // over in each other's column.
        {"two columns' numbers exchanged",
         "nwind.mdb",
         0x11308C,
         0x113044,
         2,
         true,
         0,
         {},
         "Die Definition der Tabelle „Suppliers“ ist beschädigt: die Spalten „Address“ und "
         "„CompanyName“ liegen nicht in der Folge ihrer Nummern."},
        // The header of the photo of employee 9 copied over employee 8's: the photo of 9 came
        // over as 8's, without a word.
        {"one long value reached from two rows",
         "nwind.mdb",
         0x362E5,
         0x36388,
         12,
         false,
         0,
         {},
         "Der Wert der Spalte „Photo“ in der Zeile mit EmployeeID = 9 der Tabelle „Employees“ "
         "verweist auf dieselben gespeicherten Daten wie der Wert der Spalte „Photo“ in der Zeile "
         "mit EmployeeID = 8 der Tabelle „Employees“; Access teilt sie nie."},
        // A data page of Customers taken out of its map of pages (its bit cleared) and the row
        // count lowered to match: 15 of the 77 customers were gone.
        {"a data page out of the map, the count lowered", "nwind.mdb", 0, 0, 0, false, 0x2680C,
         QByteArray("\x4c\x00\x00\x00", 4),
         "In der Tabelle „Customers“ fehlen Seiten mit 15 Zeilen in der Liste ihrer Seiten; die "
         "Datei ist beschädigt."},
    };
    for (const Rewrite& r : rewrites) {
        const QString sample = QString::fromUtf8(r.sample);
        const QByteArray original = ReadFile(AccessSample(sample));
        QByteArray bytes = original;
        if (r.width > 0) {
            bytes.replace(r.at, r.width, original.mid(r.from, r.width));
            if (r.exchange)
                bytes.replace(r.from, r.width, original.mid(r.at, r.width));
        }
        if (!r.patch.isEmpty())
            bytes.replace(r.patchAt, r.patch.size(), r.patch);
        damages.push_back({r.what, sample, bytes, r.message});
    }
    // The page's bit in Customers' map of pages, cleared.
    damages.back().bytes[0x27789] = char(damages.back().bytes.at(0x27789) & ~0x80);
    for (const Damage& c : damages) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString source =
            Damaged(dir, QStringLiteral("damaged.") + QFileInfo(c.sample).suffix(), c.bytes);
        const QString target = dir.filePath(QStringLiteral("Data.mdb"));
        const ToolRun run = RunImport({source, target});
        EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
        EXPECT_TRUE(
            run.err.startsWith(QStringLiteral("Fehler: ")) &&
            run.err.contains(QString::fromUtf8(c.message).replace(QStringLiteral("%1"), source)))
            << run.err.toStdString();
        EXPECT_FALSE(run.out.contains(QStringLiteral("Tabellen,"))) << run.out.toStdString();
        EXPECT_FALSE(QFileInfo::exists(target));
    }
}

// A table whose name starts with "~" is one Access deleted or made for a while, and stays
// behind; one damaged letter makes a user's table such a name, so each one left out is named.
TEST(ImportTool, NamesTheTablesItLeavesOutForTheirName) {
    QTemporaryDir dir;
    // The first letter of "Order Details" in nwind.mdb's table list.
    const QString source = Damaged(dir, QStringLiteral("damaged.mdb"),
                                   Patched(QStringLiteral("nwind.mdb"), 0xB47B, "~"));
    const QString target = dir.filePath(QStringLiteral("Data.mdb"));
    const ToolRun run = RunImport({source, target});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("8 Tabellen,"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral(
        "Hinweis: Die Tabelle „~rder Details“ wird nicht übernommen: Namen mit „~“ am Anfang "
        "gibt Access gelöschten und zeitweiligen Tabellen.")))
        << run.out.toStdString();
    // The sample itself has no such table, and no such notice.
    QTemporaryDir clean;
    const ToolRun whole = RunImport(
        {AccessSample(QStringLiteral("nwind.mdb")), clean.filePath(QStringLiteral("Data.mdb"))});
    EXPECT_EQ(whole.exitCode, 0);
    EXPECT_FALSE(whole.out.contains(QStringLiteral("Hinweis"))) << whole.out.toStdString();
}

// Another program may put a file of its own in place of Data.mdb while the start-up conversion
// reads it. The catalog made from the file read would then take the place of one nobody read,
// and the backup would keep that other file, not the one the catalog came from: the conversion
// ends instead, with Data.mdb as the other program left it. A reader that stands in for
// quandor-import reads the Access file whole and then puts another one in its place.
TEST(ImportTool, TheStartUpConversionEndsWhenDataMdbIsReplacedMeanwhile) {
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("Data.mdb"));
    CopyAccessSample(QStringLiteral("nwind.mdb"), database);
    const QString other = dir.filePath(QStringLiteral("other.mdb"));
    CopyAccessSample(QStringLiteral("jet3_test.mdb"), other);
    const QByteArray otherBytes = ReadFile(other);
    const QString reader = dir.filePath(QStringLiteral("replacing-reader"));
    WriteFile(reader, QByteArray("#!/bin/sh\n\"") + QH_IMPORT_TOOL + "\" \"$@\"\nstatus=$?\nmv \"" +
                          QFile::encodeName(other) + "\" \"" + QFile::encodeName(database) +
                          "\"\nexit $status\n");
    ASSERT_TRUE(QFile::setPermissions(reader, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const CatalogConversion conversion =
        ConvertAccessCatalogInPlace(database, ConversionOptions{reader, 0, 0});
    EXPECT_FALSE(conversion.ok);
    EXPECT_EQ(conversion.error,
              QStringLiteral("%1 wurde während der Umwandlung ersetzt oder geändert; die "
                             "Umwandlung ist abgebrochen. Bitte es noch einmal versuchen, wenn "
                             "kein anderes Programm die Datei mehr bearbeitet.")
                  .arg(database));
    EXPECT_EQ(ReadFile(database), otherBytes);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("Data.mdb"), QStringLiteral("replacing-reader")}));
}

// A target that is a connection string libpq cannot parse is refused as one, with the password
// out of the message, and never taken for a file name.
TEST(ImportTool, NeverShowsThePasswordOfAMalformedConnectionString) {
    const char* const malformed[] = {
        "postgresql://leser:Geheim123@[::1/quandor",
        "postgresql://leser:Geh%zzGeheim123@host/quandor",
        "host=db dbname=quandor password='Geheim123",
        "dbname=quandor password=Geheim 123",
    };
    const QStringList before = QDir::current().entryList(QDir::AllEntries | QDir::Hidden);
    for (const char* conninfo : malformed) {
        SCOPED_TRACE(conninfo);
        const ToolRun run =
            RunImport({AccessSample(QStringLiteral("jet3_test.mdb")), QString::fromUtf8(conninfo)});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("Fehler: Die Verbindungsangabe für den "
                                                      "Datenbankserver ist unlesbar: ")))
            << run.err.toStdString();
        for (const QString& output : {run.out, run.err}) {
            EXPECT_FALSE(output.contains(QStringLiteral("Geheim"))) << output.toStdString();
            EXPECT_FALSE(output.contains(QStringLiteral("123"))) << output.toStdString();
        }
    }
    EXPECT_EQ(QDir::current().entryList(QDir::AllEntries | QDir::Hidden), before);
}

// A Jet 4 file encoded with the key in its header is no encrypted file: it comes over whole.
TEST(ImportTool, AnEncodedJet4FileComesOverWhole) {
    QTemporaryDir dir;
    const QString source =
        Damaged(dir, QStringLiteral("encoded.mdb"),
                EncodedWithHeaderKey(ReadFile(AccessSample(QStringLiteral("DateTestDatabase.mdb"))),
                                     0x12345678));
    const QString target = dir.filePath(QStringLiteral("Data.mdb"));
    const ToolRun run = RunImport({source, target});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("1 Tabellen, 6 Zeilen."))) << run.out.toStdString();
}

// A damaged file's names may hold line breaks and control characters: the tool's messages and
// its table of tables keep to one line each, such characters shown escaped.
TEST(ImportTool, NamesFromADamagedFileStayOnOneLine) {
    QTemporaryDir dir;
    QByteArray renamed = ReadFile(AccessSample(QStringLiteral("nwind.mdb")));
    // "Employees" in the table list, as "Emp\n\x07yees".
    renamed[0x164D30] = '\n';
    renamed[0x164D31] = '\x07';
    const QString listed = Damaged(dir, QStringLiteral("renamed.mdb"), renamed);
    const ToolRun run = RunImport({listed, dir.filePath(QStringLiteral("listed.sqlite"))});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("\nEmp\\n\\x07yees "))) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QLatin1Char('\x07')));

    // The same name in a refusal: the photo header of employee 8 copied over 9's.
    QByteArray damaged = renamed;
    damaged.replace(0x362E5, 12, renamed.mid(0x36388, 12));
    const QString source = Damaged(dir, QStringLiteral("damaged.mdb"), damaged);
    const ToolRun refused = RunImport({source, dir.filePath(QStringLiteral("refused.sqlite"))});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("der Tabelle „Emp\\n\\x07yees“")))
        << refused.err.toStdString();
    EXPECT_EQ(refused.err.count(QLatin1Char('\n')), 1) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.endsWith(QLatin1Char('\n')));
    EXPECT_FALSE(refused.err.contains(QLatin1Char('\x07')));
}

// The holes of a sparse file hold no pages and are not read: a catalog with 20 GB of hole after
// it comes over whole, and the time limit follows the bytes the file really keeps.
TEST(ImportTool, ASparseFilesHoleIsNotReadNorCounted) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("sparse.mdb"));
    CopyAccessSample(QStringLiteral("nwind.mdb"), source);
    const long long stored = QFileInfo(source).size();
    ASSERT_TRUE(QFile::resize(source, 20LL * 1024 * 1024 * 1024));
    if (StoredBytes(source) > stored + 1024LL * 1024)
        GTEST_SKIP() << "the file system here keeps no holes";
    EXPECT_LE(StoredBytes(source), stored + 64LL * 1024);
    EXPECT_LT(DefaultTimeLimitSeconds(StoredBytes(source)), 70);
    const QString target = dir.filePath(QStringLiteral("Data.mdb"));
    const ToolRun run = RunImport({source, target});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("9 Tabellen, 4032 Zeilen.")))
        << run.out.toStdString();
}

// Under a file size limit (ulimit -f, here prlimit) the tool is not killed by SIGXFSZ with the
// shell's English words: the write fails, it says so in German as for a full disk, and leaves
// nothing behind.
TEST(ImportTool, AFileSizeLimitIsReportedLikeAFullDisk) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Data.mdb"));
    const ToolRun run = RunTool(QStringLiteral("prlimit"),
                                {QStringLiteral("--fsize=200000"), QStringLiteral(QH_IMPORT_TOOL),
                                 AccessSample(QStringLiteral("nwind.mdb")), target});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, QStringLiteral("Fehler: Die neue Datei kann nicht geschrieben werden. Auf "
                                      "dem Datenträger ist kein Platz mehr: die Datei würde "
                                      "größer, als das System erlaubt.\n"));
    EXPECT_TRUE(QDir(dir.path())
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .isEmpty());
}

// The tool's work file never takes the place of a file it did not make: a user's own
// "TARGET.import" stays as it is.
TEST(ImportTool, LeavesAUsersFileNamedLikeAWorkFileAlone) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Data.mdb"));
    const QString userFile = target + QStringLiteral(".import");
    WriteFile(userFile, "a user's own file");
    const ToolRun run = RunImport({AccessSample(QStringLiteral("nwind.mdb")), target});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(ReadFile(userFile), "a user's own file");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("Data.mdb"), QStringLiteral("Data.mdb.import")}));
}

// libmdb's English notes about a damaged file reach the terminal only with -v; the German
// reason always does.
TEST(ImportTool, LibraryNotesShowOnlyWhenAskedFor) {
    QTemporaryDir dir;
    QByteArray bytes = ReadFile(AccessSample(QStringLiteral("nwind.mdb")));
    bytes.replace(2 * 2048 + 0x10, 32, QByteArray(32, '\xff')); // the catalog's definition
    const QString source = Damaged(dir, QStringLiteral("damaged.mdb"), bytes);
    const QString target = dir.filePath(QStringLiteral("Data.mdb"));
    const QString reason = QStringLiteral("Fehler: ") + source +
                           QStringLiteral(" kann nicht als Access-Datenbank gelesen werden.\n");

    const ToolRun quiet = RunImport({source, target});
    EXPECT_EQ(quiet.exitCode, 1);
    EXPECT_EQ(quiet.err, reason);

    const ToolRun verbose = RunImport({QStringLiteral("-v"), source, target});
    EXPECT_EQ(verbose.exitCode, 1);
    EXPECT_TRUE(verbose.err.endsWith(reason)) << verbose.err.toStdString();
    EXPECT_TRUE(verbose.err.contains(QStringLiteral("mdb_read_table")))
        << verbose.err.toStdString();
}

// A file with a database password is converted; the new catalog has none, and the tool says so.
TEST(ImportTool, SaysThatTheCatalogHasNoPassword) {
    for (const char* sample : {"jet3_test.mdb", "DateTestDatabase.mdb", "longtext.accdb"}) {
        SCOPED_TRACE(sample);
        QTemporaryDir dir;
        const QByteArray original = ReadFile(AccessSample(QString::fromUtf8(sample)));
        const QString plain = Damaged(dir, QStringLiteral("plain.mdb"), original);
        const QString locked =
            Damaged(dir, QStringLiteral("locked.mdb"), WithDatabasePassword(original, "geheim"));
        const ToolRun withoutPassword = RunImport({plain, dir.filePath(QStringLiteral("a"))});
        const ToolRun withPassword = RunImport({locked, dir.filePath(QStringLiteral("b"))});
        ASSERT_EQ(withoutPassword.exitCode, 0) << withoutPassword.err.toStdString();
        ASSERT_EQ(withPassword.exitCode, 0) << withPassword.err.toStdString();
        EXPECT_FALSE(withoutPassword.out.contains(QStringLiteral("Kennwort")));
        EXPECT_TRUE(withPassword.out.endsWith(
            QStringLiteral("Hinweis: Die Access-Datei ist mit einem Datenbankkennwort geschützt; "
                           "der neue Katalog hat kein Kennwort.\n")))
            << withPassword.out.toStdString();
        EXPECT_EQ(ReadFile(dir.filePath(QStringLiteral("a"))),
                  ReadFile(dir.filePath(QStringLiteral("b"))));
    }
}

} // namespace
} // namespace qh

namespace qh {
namespace {

// Every table the program sees, with every row as the recordset reads it.
std::map<QString, std::vector<std::vector<std::optional<QString>>>>
CatalogContents(Connection* connection, const QStringList& tables) {
    std::map<QString, std::vector<std::vector<std::optional<QString>>>> contents;
    auto rows = std::make_unique<Recordset>();
    for (const QString& table : tables) {
        EXPECT_EQ(OpenTable(connection, rows, table, QString()), 0) << table.toStdString();
        for (; !rows->AtEnd(); rows->MoveNext()) {
            std::vector<std::optional<QString>> row(size_t(rows->ColumnCount()));
            for (int c = 0; c < rows->ColumnCount(); ++c)
                row[size_t(c)] = rows->Cell(c).value();
            contents[table].push_back(row);
        }
    }
    return contents;
}

struct ServerImportCase {
    const char* what;
    bool access; // an Access sample, else an SQLite catalog made in code
};

void PrintTo(const ServerImportCase& c, std::ostream* out) {
    *out << c.what;
}

class ImportToServer : public testing::TestWithParam<ServerImportCase> {};

// The same catalog comes out on the server as in a file: the same tables, rows and texts, the
// same report, and new rows get the next key.
TEST_P(ImportToServer, CopiesTheCatalogIntoAnEmptyDatabase) {
    QTemporaryDir dir;
    CatalogFixture source;
    QString sourcePath;
    QString reference;
    if (GetParam().access) {
        sourcePath = AccessSample(QStringLiteral("nwind.mdb"));
        reference = dir.filePath(QStringLiteral("Data.mdb"));
        const ToolRun toFile = RunImport({sourcePath, reference});
        ASSERT_EQ(toFile.exitCode, 0) << toFile.err.toStdString();
    } else {
        source.AddStandardCatalog();
        source.Exec(QStringLiteral("UPDATE _Strings SET Beispiel = 'a\\b' || char(13, 10, 9) || "
                                   "'„z“' WHERE Function = 'Mid'"));
        sourcePath = reference = source.dbPath();
    }
    CatalogFixture server(Engine::Postgres);
    const ToolRun run = RunImport({sourcePath, server.conninfo()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains(QStringLiteral(" -> ")) &&
                lines[0].contains(QStringLiteral("dbname=") + server.database()))
        << lines[0].toStdString();
    EXPECT_EQ(lines[1].simplified(), QStringLiteral("Tabelle Zeilen Spalten Längster Text"));

    std::unique_ptr<Connection> file;
    ASSERT_EQ(OpenConnection(file, CatalogChoice::File(reference)), 0);
    std::unique_ptr<Connection> copy;
    ASSERT_EQ(server.Open(copy), 0);
    QStringList tables = GetCategoryTables(file.get()).value();
    ASSERT_FALSE(tables.isEmpty());
    EXPECT_EQ(GetCategoryTables(copy.get()).value(), tables);
    if (!GetParam().access)
        tables << kLogTable;
    EXPECT_EQ(CatalogContents(copy.get(), tables), CatalogContents(file.get(), tables));
    // Source, heading, one line per table, total: as for a file.
    EXPECT_EQ(lines.size(), (GetParam().access ? 9 : 4) + 3);
    // The superuser's import counts the catalog's changes (and says nothing of it), with the
    // name's index on every table.
    ServerStore reader;
    const StoreError refused = reader.Open(server.conninfo(server.AddReader()), Access::ReadOnly);
    ASSERT_FALSE(refused.failed()) << refused.words().toStdString();
    EXPECT_TRUE(reader.ReadChangeMark());
    EXPECT_TRUE(reader.changeMarkCounts());
    EXPECT_EQ(SharedPgServer().Query(
                  server.database(),
                  QStringLiteral("SELECT count(*) FROM pg_class c WHERE c.relkind = 'r' AND "
                                 "c.relnamespace = 'public'::regnamespace AND NOT EXISTS (SELECT "
                                 "FROM pg_index i WHERE i.indrelid = c.oid AND i.indkey[0] = 2)")),
              QStringLiteral("0"));

    if (!GetParam().access) {
        auto rows = std::make_unique<Recordset>();
        ASSERT_EQ(OpenTable(copy.get(), rows, QStringLiteral("_Strings"), QString()), 0);
        ASSERT_EQ(rows->AddNew(), 0);
        ASSERT_EQ(rows->SetCell(1, QStringLiteral("Neu")), 0);
        ASSERT_EQ(rows->Update(), 0);
        EXPECT_EQ(server.Column(QStringLiteral("_Strings"), 0),
                  (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                               QStringLiteral("4")}));
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, ImportToServer,
                         testing::Values(ServerImportCase{"Access", true},
                                         ServerImportCase{"SQLite", false}));

TEST(ImportToServer, WritesNothingIntoADatabaseWithTablesOrOnAFailure) {
    CatalogFixture source;
    source.AddStandardCatalog();
    // The server would cut this name short; the whole import is refused, the tables before it
    // included.
    source.AddCategory(QStringLiteral("_") + QString(70, QLatin1Char('x')), {});
    CatalogFixture server(Engine::Postgres);
    const QByteArray empty = server.Snapshot();

    ToolRun run = RunImport({source.dbPath(), server.conninfo()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("länger als 63"))) << run.err.toStdString();
    EXPECT_EQ(server.Snapshot(), empty);

    server.AddCategory(QStringLiteral("_Alt"), {Entry::Full(QStringLiteral("Bleibt"))});
    const QByteArray before = server.Snapshot();
    CatalogFixture good;
    good.AddStandardCatalog();
    run = RunImport({good.dbPath(), server.conninfo()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("enthält schon 1 Tabellen")))
        << run.err.toStdString();
    EXPECT_EQ(server.Snapshot(), before);

    run = RunImport({good.dbPath(), server.conninfo() + QStringLiteral(" password=geheim")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Passwort"))) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("geheim")));
    EXPECT_EQ(server.Snapshot(), before);
}

// A login that owns the catalog but is no superuser gets the counter and the indexes, and is
// told that the watch over the schema is the server's admin's to add.
TEST(ImportToServer, AnOwnersImportSaysThatTheCounterDoesNotCountYet) {
    CatalogFixture server(Engine::Postgres);
    const QString owner = QStringLiteral("qh_eigner_") + server.database();
    server.DropRoleAtEnd(owner);
    server.Exec(QStringLiteral("CREATE ROLE ") + owner +
                QStringLiteral(" LOGIN; GRANT CREATE ON "
                               "DATABASE ") +
                server.database() + QStringLiteral(" TO ") + owner +
                QStringLiteral("; GRANT CREATE ON SCHEMA public TO ") + owner);
    CatalogFixture source;
    source.AddStandardCatalog();
    const ToolRun run = RunImport({source.dbPath(), server.conninfo(owner)});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Hinweis: Der Katalog zählt seine Änderungen noch "
                                                "nicht (die Wache über das Schema fehlt")))
        << run.out.toStdString();
    EXPECT_EQ(SharedPgServer().Query(server.database(),
                                     QStringLiteral("SELECT count(*) FROM pg_trigger WHERE tgname "
                                                    "= 'quandor_stand'")),
              QStringLiteral("4"));
    ServerStore reader;
    const StoreError refused = reader.Open(server.conninfo(server.AddReader()), Access::ReadOnly);
    ASSERT_FALSE(refused.failed()) << refused.words().toStdString();
    EXPECT_TRUE(reader.ReadChangeMark());
    EXPECT_FALSE(reader.changeMarkCounts());
}

// The other way: the team's catalog from the server into a new file, which the program opens
// without a server and which holds the same tables, rows and texts.
TEST(ImportFromServer, CopiesTheServerCatalogIntoANewFile) {
    CatalogFixture server(Engine::Postgres);
    server.AddStandardCatalog();
    server.Exec(QStringLiteral("UPDATE \"_Strings\" SET \"Beispiel\" = E'a\\\\b\\r\\n\\t„z“', "
                               "\"Hinweise\" = NULL WHERE \"Function\" = 'Mid'"));
    const QString reader = server.AddReader();
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Data.mdb"));

    const ToolRun run = RunImport({server.conninfo(reader), target});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 7) << run.out.toStdString(); // source, heading, 4 tables, total
    EXPECT_TRUE(lines[0].contains(QStringLiteral("dbname=") + server.database()));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("(PostgreSQL) -> ") + target));
    EXPECT_EQ(lines[1].simplified(), QStringLiteral("Tabelle Zeilen Spalten Längster Text"));
    EXPECT_EQ(lines[2].simplified(), QStringLiteral("_Strings 3 9 32"));
    EXPECT_EQ(lines[6], QStringLiteral("4 Tabellen, 6 Zeilen."));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("Data.mdb")})
        << "the work file got the name";

    std::unique_ptr<Connection> file;
    ASSERT_EQ(OpenConnection(file, CatalogChoice::File(target)), 0);
    std::unique_ptr<Connection> original;
    ASSERT_EQ(server.Open(original), 0);
    const QStringList tables = QStringList(GetCategoryTables(original.get()).value()) << kLogTable;
    EXPECT_EQ(QStringList(GetCategoryTables(file.get()).value()) << kLogTable, tables);
    EXPECT_EQ(CatalogContents(file.get(), tables), CatalogContents(original.get(), tables));
    // New entries of the copy get the next key.
    auto rows = std::make_unique<Recordset>();
    ASSERT_EQ(OpenTable(file.get(), rows, QStringLiteral("_Strings"), QString()), 0);
    ASSERT_EQ(rows->AddNew(), 0);
    ASSERT_EQ(rows->SetCell(1, QStringLiteral("Neu")), 0);
    ASSERT_EQ(rows->Update(), 0);
    file.reset();

    // A second copy never replaces the first.
    const QByteArray copied = ReadFile(target);
    const ToolRun again = RunImport({server.conninfo(reader), target});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("nicht überschrieben")))
        << again.err.toStdString();
    EXPECT_EQ(ReadFile(target), copied);
}

// A table the login may not read fails the copy, naming it; no file is left.
TEST(ImportFromServer, LeavesNoFileWhenATableCannotBeRead) {
    CatalogFixture server(Engine::Postgres);
    server.AddStandardCatalog();
    const QString reader = server.AddReader();
    server.Exec(QStringLiteral("REVOKE SELECT ON \"_Debug\" FROM ") + reader);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Data.mdb"));
    const ToolRun run = RunImport({server.conninfo(reader), target});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("„_Debug“ lässt sich vom Server nicht lesen")))
        << run.err.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    // A server that is not there, and a connection string with a password: refused, no file.
    for (const QString& conninfo :
         QStringList{QStringLiteral("host=/nonexistent dbname=quandor"),
                     server.conninfo(reader) + QStringLiteral(" password=geheim")}) {
        const ToolRun refused = RunImport({conninfo, target});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.err.startsWith(QStringLiteral("Fehler: ")))
            << refused.err.toStdString();
        EXPECT_FALSE(refused.err.contains(QStringLiteral("geheim")));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    const ToolRun both = RunImport({server.conninfo(reader), server.conninfo()});
    EXPECT_EQ(both.exitCode, 1);
    EXPECT_TRUE(both.err.contains(QStringLiteral("pg_dump"))) << both.err.toStdString();
}

// The server's list of sessions tells the import from the program: its name is its own. A
// trigger on every CREATE TABLE stops the import with the name it sees.
TEST(ImportToServer, ConnectsWithAnApplicationNameOfItsOwn) {
    CatalogFixture server(Engine::Postgres);
    SharedPgServer().Exec(
        server.database(),
        QStringLiteral("CREATE FUNCTION zeige() RETURNS event_trigger LANGUAGE plpgsql AS $$ "
                       "BEGIN RAISE EXCEPTION 'Programm: %', current_setting('application_name'); "
                       "END $$; CREATE EVENT TRIGGER zeige ON ddl_command_end EXECUTE FUNCTION "
                       "zeige()"));
    CatalogFixture source;
    source.AddStandardCatalog();
    const ToolRun run = RunImport({source.dbPath(), server.conninfo()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Programm: quandor-import")))
        << run.err.toStdString();
}

} // namespace
} // namespace qh

namespace qh {
namespace {

struct SlowServerCase {
    const char* what;
    bool access;
    int seconds; // --zeitlimit: long enough to read the small source even on a loaded machine
};

void PrintTo(const SlowServerCase& c, std::ostream* out) {
    *out << c.what;
}

class SlowServer : public testing::TestWithParam<SlowServerCase> {};

// The limit is for reading a damaged Access file. A server that keeps the copy waiting past it
// (here: every statement that makes a table waits until the test lets it go on) does not end
// the import, and nothing blames the file.
TEST_P(SlowServer, TheAccessReadersTimeLimitDoesNotEndTheCopy) {
    CatalogFixture source;
    QString sourcePath = AccessSample(QStringLiteral("jet3_test.mdb"));
    if (!GetParam().access) {
        source.AddStandardCatalog();
        sourcePath = source.dbPath();
    }
    CatalogFixture server(Engine::Postgres);
    // Outside the public schema, so that the import still finds an empty database.
    server.Exec(QStringLiteral(
        "CREATE SCHEMA halt; CREATE TABLE halt.weiter (ja boolean); "
        "INSERT INTO halt.weiter VALUES (false); "
        "CREATE FUNCTION halt.warten() RETURNS event_trigger LANGUAGE plpgsql AS $$ BEGIN "
        "WHILE NOT (SELECT ja FROM halt.weiter) LOOP PERFORM pg_sleep(0.05); END LOOP; END $$; "
        "CREATE EVENT TRIGGER warten ON ddl_command_start EXECUTE FUNCTION halt.warten()"));

    QProcess import;
    import.start(QStringLiteral(QH_IMPORT_TOOL),
                 {QStringLiteral("--zeitlimit"), QString::number(GetParam().seconds), sourcePath,
                  server.conninfo()});
    ASSERT_TRUE(import.waitForStarted(30000));
    QElapsedTimer sinceStart;
    sinceStart.start();
    // The source is read and the copy waits for the server...
    const QString waiting = QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE "
                                           "datname = current_database() AND wait_event = "
                                           "'PgSleep'");
    bool held = false;
    while (!held && import.state() == QProcess::Running)
        held = !import.waitForFinished(50) &&
               SharedPgServer().Query(server.database(), waiting) == QLatin1String("1");
    ASSERT_TRUE(held) << import.readAllStandardError().toStdString();
    // ... until the limit has passed, which with the limit over the whole run would have ended
    // the tool by now. (What is awaited here is the limit itself, a lower bound: a slow machine
    // only waits longer.)
    while (import.state() == QProcess::Running &&
           sinceStart.elapsed() < GetParam().seconds * 1000 + 1000)
        import.waitForFinished(100);
    EXPECT_EQ(import.state(), QProcess::Running) << import.readAllStandardError().toStdString();
    server.Exec(QStringLiteral("UPDATE halt.weiter SET ja = true"));

    ASSERT_TRUE(import.waitForFinished(120000) || import.state() == QProcess::NotRunning);
    const QString errors = QString::fromUtf8(import.readAllStandardError());
    EXPECT_EQ(import.exitCode(), 0) << errors.toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral("beschädigt"))) << errors.toStdString();
    EXPECT_TRUE(
        QString::fromUtf8(import.readAllStandardOutput()).contains(QStringLiteral(" Tabellen, ")));
}

INSTANTIATE_TEST_SUITE_P(Sources, SlowServer,
                         testing::Values(SlowServerCase{"SQLite", false, 1},
                                         SlowServerCase{"Access", true, 5}));

} // namespace
} // namespace qh
