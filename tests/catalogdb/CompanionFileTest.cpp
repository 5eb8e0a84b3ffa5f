// The companion files beside the catalog: named after it, of one kind and format version, of
// one catalog; whatever does not fit is set aside whole and never read, and a read that failed
// never sets a sound one aside.
#include "catalogdb/sqlite/CompanionFile.h"
#include "TestSupport.h"
#include "catalogdb/CallFaults.h"
#include "catalogdb/sqlite/FileStore.h"
#include "catalogdb/sqlite/Statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qh {
namespace {

// Path() and Aside() spell out ".probe" themselves, so the suffix here must stay in step with
// them. The other fields are what the damage cases break one by one: the application id, the
// format version (3, so a user_version of 4 is another format) and the list of tables that have to
// exist.
const CompanionKind kProbe{QStringLiteral("probe"),
                           0x51480099,
                           3,
                           QStringLiteral("Die Probedatei"),
                           {QStringLiteral("CREATE TABLE %1.zeilen (x)")},
                           {QStringLiteral("zeilen")}};

// Hands back SQLite's result code instead of asserting, because one test needs a statement to
// fail: the INSERT through a companion opened with ReadOnly.
int Exec(sqlite3* db, const QString& sql) {
    return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
}

// The members are public because the damage lambdas in kDamage stand outside the class and reach
// Path(), catalog and store through a reference to the test.
class CompanionFileTest : public testing::Test {
public:
    // The catalog is opened writable because its number is kept in its own user_version and is
    // first given when a companion is opened for writing.
    void SetUp() override {
        catalog.AddStandardCatalog();
        ASSERT_EQ(store.Open(catalog.dbPath(), Access::ReadWrite), SQLITE_OK);
    }
    // Faults are armed for the whole process. A test that leaves early through an ASSERT would
    // otherwise hand them on to the next one.
    void TearDown() override { CallFaults::Disarm(); }
    QString Path() const { return catalog.dbPath() + QStringLiteral(".probe"); }
    int CatalogNumber() const {
        // Starts at -1 so that a read that failed cannot pass for 0, which means the catalog has
        // no number yet.
        int number = -1;
        EXPECT_EQ(ReadCatalogNumber(store.handle(), QStringLiteral("main"), number), SQLITE_OK);
        return number;
    }
    StoreError Open(CompanionFile& file, CompanionFile::Mode mode) {
        // Every check of the notice is then about the latest Open alone, not about a sentence left
        // by the one before.
        notice.clear();
        return file.Open(store.handle(), catalog.dbPath(), kProbe, mode, notice);
    }
    // A companion as the program makes it, with one row in it.
    void MakeSound() {
        // Write makes the file where it is missing and opens the one that is there otherwise, so a
        // second call adds a second row to the same file.
        CompanionFile file;
        ASSERT_FALSE(Open(file, CompanionFile::Mode::Write).failed());
        ASSERT_EQ(Exec(file.handle(), QStringLiteral("INSERT INTO zeilen VALUES ('bleibt')")),
                  SQLITE_OK);
    }
    // Folders and links are listed as well, since those can be set aside too. The pattern ends in
    // a star, so it also matches numbered names such as ".beiseite.1" and a journal moved along; a
    // count of 1 therefore means one entry of any sort.
    QStringList Aside() const {
        return QDir(catalog.dir())
            .entryList({QStringLiteral("Data.mdb.probe.beiseite*")},
                       QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    }

    CatalogFixture catalog;
    FileStore store;
    QString notice;
};

TEST_F(CompanionFileTest, IsMadeBesideTheCatalogNamedAfterItAndKnowsTheCatalog) {
    EXPECT_EQ(CatalogNumber(), 0) << "a catalog has no number before its first companion";
    {
        CompanionFile file;
        ASSERT_FALSE(Open(file, CompanionFile::Mode::Write).failed());
        EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
        // The companion's path is built from the resolved path of the catalog, so the expected one
        // is resolved too; a temporary folder reached through a link would otherwise differ.
        EXPECT_EQ(file.path(),
                  QFileInfo(catalog.dbPath()).canonicalFilePath() + QStringLiteral(".probe"));
        // Starts as something other than the expected answer, so Fits can only come from the check
        // itself.
        CompanionState state = CompanionState::Empty;
        ASSERT_EQ(
            CheckCompanion(file.handle(), QStringLiteral("main"), kProbe, CatalogNumber(), state),
            SQLITE_OK);
        EXPECT_EQ(state, CompanionState::Fits);
    }
    const int number = CatalogNumber();
    EXPECT_NE(number, 0);
    // Opened again: the same file, the same number, nothing set aside.
    MakeSound();
    CompanionFile again;
    ASSERT_FALSE(Open(again, CompanionFile::Mode::Read).failed());
    ASSERT_TRUE(again.IsOpen());
    EXPECT_EQ(CatalogNumber(), number);
    EXPECT_TRUE(notice.isEmpty());
    EXPECT_TRUE(Aside().isEmpty());
}

TEST_F(CompanionFileTest, ReadingAMissingOneMakesNothing) {
    for (const CompanionFile::Mode mode :
         {CompanionFile::Mode::ReadOnly, CompanionFile::Mode::Read}) {
        CompanionFile file;
        // A missing companion is no failure: Open succeeds and the file is simply not open, so a
        // caller has to ask IsOpen() as well. Reading must not give the catalog a number either.
        ASSERT_FALSE(Open(file, mode).failed());
        EXPECT_FALSE(file.IsOpen());
        EXPECT_FALSE(QFileInfo::exists(Path()));
        EXPECT_EQ(CatalogNumber(), 0);
    }
}

// The companion of a catalog in a folder shared by a group: everyone who may write the catalog
// may write its companion, whatever the umask of the first one who saved.
TEST_F(CompanionFileTest, TakesTheModeOfTheCatalogFile) {
    store.Close();
    ASSERT_EQ(::chmod(QFile::encodeName(catalog.dbPath()).constData(), 0660), 0);
    ASSERT_EQ(store.Open(catalog.dbPath(), Access::ReadWrite), SQLITE_OK);
    // This umask would cut 0660 down to 0600, so the 0660 found at the end cannot be an accident
    // of creation. It belongs to the whole process and is put back before the first ASSERT that
    // could leave the test.
    const mode_t old = ::umask(077);
    CompanionFile file;
    const StoreError error = Open(file, CompanionFile::Mode::Write);
    ::umask(old);
    ASSERT_FALSE(error.failed());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(Path()).constData(), &info), 0);
    // Masks out the file type, which st_mode also carries: 0100660 & 0777 is 0660.
    EXPECT_EQ(info.st_mode & 0777, 0660u);
}

// One way to spoil a companion that MakeSound() has just made. The state is what the checks must
// report and is compared only in ChecksSayWhatTheyFound; the name becomes part of a test name, so
// it must be unique and made of letters and digits.
struct DamageCase {
    const char* what;
    CompanionState state;
    std::function<void(CompanionFileTest&)> damage;
};

// Runs whatever SQL it is given on the companion, through a connection of its own that goes past
// CompanionFile and its checks. A failing statement is only an EXPECT, so the connection is still
// closed.
void SetNumberInCompanion(const QString& path, const QString& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    EXPECT_EQ(Exec(db, sql), SQLITE_OK);
    sqlite3_close(db);
}

// Inverts each byte, so every byte touched is sure to change (0x00 becomes 0xFF), which
// overwriting with a fixed value would not guarantee.
void Flip(const QString& path, qint64 offset, int length) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(offset));
    QByteArray bytes = file.read(length);
    for (char& byte : bytes)
        byte = char(~byte);
    // Reading moved the position forward by the length read; without going back, the inverted
    // bytes would land behind the ones they replace.
    ASSERT_TRUE(file.seek(offset));
    file.write(bytes);
}

class CompanionDamage : public CompanionFileTest, public testing::WithParamInterface<DamageCase> {};

// The three modes run in this order on the same spoiled file: ReadOnly must leave it in place for
// Read to set aside, and Read must clear the name for Write to make a new one.
TEST_P(CompanionDamage, IsNeverReadAndIsSetAsideWholeForANewOne) {
    MakeSound();
    GetParam().damage(*this);
    const QFileInfo info(Path());
    // Stays empty for a folder or a link, which have no bytes of their own to compare; the
    // comparison further down is then left out.
    const QByteArray before = info.isFile() && !info.isSymLink() ? ReadFile(Path()) : QByteArray();
    // Read after the damage, because one case takes the number away from the catalog itself.
    const int number = CatalogNumber();

    // Only looked at: nothing moves, and nothing of it is read.
    {
        CompanionFile file;
        ASSERT_FALSE(Open(file, CompanionFile::Mode::ReadOnly).failed());
        EXPECT_FALSE(file.IsOpen());
        EXPECT_TRUE(notice.contains(QStringLiteral("wird nicht benutzt"))) << notice.toStdString();
        EXPECT_TRUE(Aside().isEmpty());
    }
    // Read by a copy that may write the folder: set aside, and nothing opened.
    {
        CompanionFile file;
        ASSERT_FALSE(Open(file, CompanionFile::Mode::Read).failed());
        EXPECT_FALSE(file.IsOpen());
        EXPECT_TRUE(notice.contains(QStringLiteral("beiseitegelegt"))) << notice.toStdString();
        ASSERT_EQ(Aside().size(), 1);
        // exists() follows a link and is false for one that leads nowhere, so the link itself is
        // asked for separately.
        EXPECT_FALSE(QFileInfo(Path()).exists() || QFileInfo(Path()).isSymLink());
    }
    const QString aside = catalog.dir() + QLatin1Char('/') + Aside().first();
    EXPECT_TRUE(notice.contains(aside)) << notice.toStdString();
    if (!before.isEmpty()) {
        EXPECT_EQ(ReadFile(aside), before) << "set aside unchanged";
    }

    // Written: a new one, empty, of this catalog.
    CompanionFile file;
    ASSERT_FALSE(Open(file, CompanionFile::Mode::Write).failed());
    ASSERT_TRUE(file.IsOpen());
    EXPECT_TRUE(notice.isEmpty());
    Statement rows(file.handle(), QStringLiteral("SELECT count(*) FROM zeilen"));
    ASSERT_EQ(rows.Step(), SQLITE_ROW);
    // The row from MakeSound() went with the old file; nothing of it is carried into the new one.
    EXPECT_EQ(rows.ColumnInt64(0), 0);
    // A catalog that still had its number keeps it. One that had lost it may be given whichever
    // number, as long as it is not 0.
    EXPECT_EQ(CatalogNumber(), number == 0 ? CatalogNumber() : number);
    EXPECT_NE(CatalogNumber(), 0);
}

// Used twice: through Open in CompanionDamage, and straight through the checks in
// ChecksSayWhatTheyFound.
const DamageCase kDamage[] = {
    {"NoDatabase", CompanionState::Damaged,
     [](CompanionFileTest& t) { WriteFile(t.Path(), QByteArray(5000, 'x')); }},
    {"AnAccessFile", CompanionState::Damaged,
     [](CompanionFileTest& t) {
         QFile::remove(t.Path());
         CopyAccessSample(QStringLiteral("nwind.mdb"), t.Path());
     }},
    {"HeaderScrambled", CompanionState::Damaged,
     [](CompanionFileTest& t) { Flip(t.Path(), 0, 16); }},
    {"TruncatedToItsFirstPage", CompanionState::Damaged,
     [](CompanionFileTest& t) {
         // With pages of 4096 bytes, the header and the list of tables survive on page 1, while
         // the tables' own pages are cut off.
         ASSERT_EQ(::truncate(QFile::encodeName(t.Path()).constData(), 4096), 0);
     }},
    {"SchemaPageScrambled", CompanionState::Damaged,
     [](CompanionFileTest& t) { Flip(t.Path(), 100, 3000); }},
    {"WithoutItsTables", CompanionState::Damaged,
     [](CompanionFileTest& t) {
         // What is left is a perfectly valid database, so this damage shows only by comparing its
         // tables with the list in kProbe, not by an error from SQLite.
         SetNumberInCompanion(t.Path(), QStringLiteral("DROP TABLE zeilen"));
     }},
    {"WithoutItsCatalogsNumber", CompanionState::Damaged,
     [](CompanionFileTest& t) {
         // A companion that names no catalog counts as damaged, not as one of another catalog.
         SetNumberInCompanion(t.Path(), QStringLiteral("DELETE FROM begleitdatei"));
     }},
    {"OfAnotherKind", CompanionState::OtherKind,
     [](CompanionFileTest& t) {
         SetNumberInCompanion(t.Path(), QStringLiteral("PRAGMA application_id = 4711"));
     }},
    {"TheCatalogItself", CompanionState::OtherKind,
     [](CompanionFileTest& t) {
         QFile::remove(t.Path());
         // The kind has to be judged before the tables, or a sound database of another kind would
         // be reported as damaged for lacking them.
         WriteFile(t.Path(), t.catalog.FileBytes());
     }},
    {"OfAnotherFormatVersion", CompanionState::OtherFormat,
     [](CompanionFileTest& t) {
         SetNumberInCompanion(t.Path(), QStringLiteral("PRAGMA user_version = 4"));
     }},
    {"OfAnotherCatalog", CompanionState::OtherCatalog,
     [](CompanionFileTest& t) {
         // Adding 1 gives a number that differs from the catalog's, whatever that one is.
         SetNumberInCompanion(t.Path(),
                              QStringLiteral("UPDATE begleitdatei SET wert = wert + 1 WHERE "
                                             "schluessel = 'katalog'"));
     }},
    {"BesideACatalogThatLostItsNumber", CompanionState::OtherCatalog,
     [](CompanionFileTest& t) {
         // Here the catalog is changed and the companion left alone: it still holds the old number
         // while the catalog says 0.
         ASSERT_EQ(Exec(t.store.handle(), QStringLiteral("PRAGMA user_version = 0")), SQLITE_OK);
     }},
    {"AFolderInItsPlace", CompanionState::NotAFile,
     [](CompanionFileTest& t) {
         QFile::remove(t.Path());
         ASSERT_TRUE(QDir().mkdir(t.Path()));
     }},
    // A link another member of a shared folder put there is never followed: whatever file it
    // leads to stays as it is.
    {"ALinkToASoundOne", CompanionState::NotAFile,
     [](CompanionFileTest& t) {
         // The file behind the link fits in every respect, so only a look at the name itself can
         // turn it down.
         const QString elsewhere = t.catalog.dir() + QStringLiteral("/woanders");
         ASSERT_TRUE(QFile::rename(t.Path(), elsewhere));
         ASSERT_TRUE(QFile::link(elsewhere, t.Path()));
     }},
};

INSTANTIATE_TEST_SUITE_P(Files, CompanionDamage, testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(CompanionFileTest, ChecksSayWhatTheyFound) {
    MakeSound();
    for (const DamageCase& c : kDamage) {
        SCOPED_TRACE(c.what);
        // The case before may have left a file, a link or an empty folder. remove() takes the
        // first two and rmdir() the last; whichever call does not apply fails without effect.
        QFile::remove(Path());
        QDir().rmdir(Path());
        ASSERT_EQ(Exec(store.handle(), QStringLiteral("PRAGMA user_version = 0")), SQLITE_OK);
        MakeSound();
        c.damage(*this);
        // Starts as Fits, so a check that left the state untouched would fail every case.
        CompanionState state = CompanionState::Fits;
        // Asked before SQLite opens anything, because opening would follow a link to the file
        // behind it.
        if (LookAtName(Path()) == CompanionState::NotAFile) {
            EXPECT_EQ(c.state, CompanionState::NotAFile);
            continue;
        }
        sqlite3* db = nullptr;
        // SQLite reads nothing of the file yet, so even 5000 bytes of "x" can open here; the
        // damage is found by CheckCompanion.
        int rc = sqlite3_open_v2(Path().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        if (rc == SQLITE_OK)
            rc = CheckCompanion(db, QStringLiteral("main"), kProbe, CatalogNumber(), state);
        sqlite3_close(db);
        // Damage is a finding and not a failure: the call succeeds and the state carries the
        // answer.
        ASSERT_EQ(rc, SQLITE_OK);
        EXPECT_EQ(state, c.state);
    }
}

// An empty file (made by a copy that was killed before it began it) is begun, not set aside.
TEST_F(CompanionFileTest, AnEmptyFileIsBegun) {
    WriteFile(Path(), QByteArray());
    CompanionFile file;
    ASSERT_FALSE(Open(file, CompanionFile::Mode::Write).failed());
    EXPECT_TRUE(file.IsOpen());
    EXPECT_TRUE(notice.isEmpty());
    EXPECT_TRUE(Aside().isEmpty());
}

// A write cut off (a power cut in a save) leaves a hot journal: reading plays it back, as
// SQLite does on a writable opening, and finds the companion as it was before that write; also
// where it only reads (the web view, the import), if the file may be written.
TEST_F(CompanionFileTest, AWriteCutOffIsPlayedBackWhenRead) {
    MakeSound();
    // 300 rows of 2000 bytes make 600,000 bytes, so the write that is cut off covers many pages.
    LeaveHotJournal(Path(), QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i "
                                           "+ 1 FROM n WHERE i < 300) INSERT INTO zeilen SELECT "
                                           "randomblob(2000) FROM n"));
    // Playing the journal back changes the database and removes the journal, so both are kept as
    // bytes and laid down afresh for each mode.
    const QByteArray cut = ReadFile(Path());
    const QByteArray journal = ReadFile(Path() + QStringLiteral("-journal"));
    for (const CompanionFile::Mode mode :
         {CompanionFile::Mode::Read, CompanionFile::Mode::ReadOnly}) {
        SCOPED_TRACE(int(mode));
        WriteFile(Path(), cut);
        WriteFile(Path() + QStringLiteral("-journal"), journal);
        CompanionFile file;
        const StoreError opened = Open(file, mode);
        ASSERT_FALSE(opened.failed()) << opened.words().toStdString();
        ASSERT_TRUE(file.IsOpen());
        EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
        // One value proves two things: the old row is there, and no row of the cut write is, since
        // a further one would add a comma and its bytes.
        Statement rows(file.handle(), QStringLiteral("SELECT group_concat(x) FROM zeilen"));
        ASSERT_EQ(rows.Step(), SQLITE_ROW);
        EXPECT_EQ(rows.ColumnText(0), QStringLiteral("bleibt"));
        EXPECT_FALSE(QFileInfo::exists(Path() + QStringLiteral("-journal")));
        EXPECT_TRUE(Aside().isEmpty());
        if (mode == CompanionFile::Mode::ReadOnly) {
            // Playing back the journal needed a file opened for writing, so it has to be shown
            // that the handle still refuses changes.
            EXPECT_NE(Exec(file.handle(), QStringLiteral("INSERT INTO zeilen VALUES (1)")),
                      SQLITE_OK)
                << "read only, it writes nothing of its own";
        }
    }
}

TEST_F(CompanionFileTest, SetAsideTakesTheNextFreeNameAndItsJournal) {
    // With ".beiseite" taken, the next name tried is ".beiseite.1". The journal must move along,
    // because SQLite would otherwise find it beside the next companion made under the old name.
    WriteFile(Path() + QStringLiteral(".beiseite"), "ein früher beiseitegelegter");
    WriteFile(Path(), QByteArray(3000, 'x'));
    WriteFile(Path() + QStringLiteral("-journal"), "sein Journal");
    QString aside;
    QString why;
    ASSERT_TRUE(SetCompanionAside(Path(), aside, why)) << why.toStdString();
    EXPECT_EQ(aside, Path() + QStringLiteral(".beiseite.1"));
    EXPECT_EQ(ReadFile(aside), QByteArray(3000, 'x'));
    EXPECT_EQ(ReadFile(aside + QStringLiteral("-journal")), QByteArray("sein Journal"));
    EXPECT_EQ(ReadFile(Path() + QStringLiteral(".beiseite")),
              QByteArray("ein früher beiseitegelegter"));
    EXPECT_FALSE(QFileInfo::exists(Path()));
    EXPECT_FALSE(QFileInfo::exists(Path() + QStringLiteral("-journal")));
}

// A failed read is no proof of damage: whichever call fails, a sound companion stays where it
// is, whole, and the failure is the caller's.
TEST_F(CompanionFileTest, AFailedReadNeverSetsASoundOneAside) {
    MakeSound();
    const QByteArray sound = ReadFile(Path());
    for (const CompanionFile::Mode mode : {CompanionFile::Mode::Read, CompanionFile::Mode::Write}) {
        // Armed with 0, no call fails and the calls are only counted; the count then gives the
        // range of k.
        CallFaults::Arm(0);
        {
            CompanionFile file;
            ASSERT_FALSE(Open(file, mode).failed());
        }
        const int calls = CallFaults::Calls();
        // With a count of 0 the loop below would not run at all and the test would pass without
        // having checked anything.
        ASSERT_GT(calls, 0);
        for (int k = 1; k <= calls; ++k) {
            for (const CallFault kind : {CallFault::Error, CallFault::Busy}) {
                SCOPED_TRACE(testing::Message() << "call " << k << " fails as " << int(kind));
                CallFaults::Arm(k, kind);
                CompanionFile file;
                const StoreError error = Open(file, mode);
                CallFaults::Disarm();
                // The fault is either reported or overcome. Success with no open file is ruled
                // out, because that is the answer for a missing companion and would hide the
                // failure.
                EXPECT_TRUE(error.failed() || file.IsOpen());
                EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
                EXPECT_TRUE(Aside().isEmpty());
                EXPECT_EQ(ReadFile(Path()), sound);
            }
        }
    }
}

// Another copy in the middle of a write holds the file: a busy companion is not a damaged one.
TEST_F(CompanionFileTest, ABusyOneIsNoDamagedOne) {
    MakeSound();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(Path().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    // An exclusive lock keeps other connections from even reading the file.
    ASSERT_EQ(Exec(other, QStringLiteral("BEGIN EXCLUSIVE")), SQLITE_OK);
    CompanionFile file;
    const StoreError error = Open(file, CompanionFile::Mode::Read);
    // The lock is released before the checks, so it is gone whatever they find.
    Exec(other, QStringLiteral("ROLLBACK"));
    sqlite3_close(other);
    EXPECT_EQ(error.code, SQLITE_BUSY);
    EXPECT_TRUE(Aside().isEmpty());
    EXPECT_TRUE(QFileInfo(Path()).isFile());
}

// Where the folder takes no new name, a companion that does not fit stays, is not read, and a
// write is refused with the reason.
TEST_F(CompanionFileTest, OneThatCannotBeSetAsideRefusesTheWrite) {
    MakeSound();
    WriteFile(Path(), QByteArray(3000, 'x'));
    // Comes after the companion has been made, since a new file needs a folder that can still be
    // written.
    const ReadOnlyFile folder(catalog.dir());
    // The superuser may write whatever the mode says, so access() is asked too; the test would
    // prove nothing there.
    if (!folder.IsEffective() || ::access(QFile::encodeName(catalog.dir()).constData(), W_OK) == 0)
        GTEST_SKIP() << "the folder cannot be made read-only here";
    CompanionFile file;
    const StoreError error = Open(file, CompanionFile::Mode::Write);
    EXPECT_TRUE(error.failed());
    EXPECT_TRUE(error.sentence.contains(QStringLiteral("lässt sich nicht beiseitelegen")))
        << error.words().toStdString() << error.sentence.toStdString();
    CompanionFile reading;
    // The same file that refuses a write is no error for a read: it stays closed, and the notice
    // says it is not used instead of naming a place it was moved to.
    ASSERT_FALSE(Open(reading, CompanionFile::Mode::Read).failed());
    EXPECT_FALSE(reading.IsOpen());
    EXPECT_TRUE(notice.contains(QStringLiteral("wird nicht benutzt"))) << notice.toStdString();
    EXPECT_EQ(ReadFile(Path()), QByteArray(3000, 'x'));
}

} // namespace
} // namespace qh
