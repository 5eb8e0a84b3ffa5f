#include "TestSupport.h"
#include "core/AppState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

namespace qh {
namespace {

const QString kCannotOpen = QStringLiteral("Die Datenbank konnte nicht geöffnet werden !\n");

QStringList FolderEntries(const CatalogFixture& folder) {
    return QDir(folder.dir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries, QDir::Name);
}

// A program folder whose Data.mdb is still the Access file of the old program.
class AccessConversion : public ::testing::Test {
protected:
    void SetUp() override {
        CopyAccessSample(QStringLiteral("nwind.mdb"), mFolder.dbPath());
        mOriginal = mFolder.FileBytes();
        ASSERT_FALSE(mOriginal.isEmpty());
    }
    CatalogFixture mFolder;
    QByteArray mOriginal;
    FakeDialogs mDialogs;
};

TEST_F(AccessConversion, YesConvertsKeepsTheOriginalAndStarts) {
    mDialogs.questionAnswers = {true};
    WindowDriver driver(mFolder);
    ASSERT_TRUE(driver.Load());

    ASSERT_EQ(mDialogs.questions.size(), 1u);
    EXPECT_TRUE(mDialogs.questions[0].text.startsWith(
        QStringLiteral("Data.mdb ist eine Access-Datenbank.")));
    EXPECT_TRUE(mFolder.FileBytes().startsWith("SQLite format 3"));
    EXPECT_EQ(ReadFile(mFolder.dbPath() + QStringLiteral(".jet")), mOriginal);
    EXPECT_EQ(FolderEntries(mFolder),
              (QStringList{QStringLiteral("Data.mdb"), QStringLiteral("Data.mdb.jet")}));
    ASSERT_EQ(mDialogs.messages.size(), 1u);
    EXPECT_EQ(mDialogs.messages[0].title, QStringLiteral("Hinweis"));
    EXPECT_TRUE(mDialogs.messages[0].text.endsWith(QStringLiteral(" als „Data.mdb.jet“.")));
    // Every table of the Access file is a category of the running program now.
    EXPECT_EQ(driver.ui().TV->topLevelItemCount(), 9);
    EXPECT_TRUE(driver.Node(QStringLiteral("Umsätze")) != nullptr);
    EXPECT_FALSE(driver.state().gBusy);
}

TEST_F(AccessConversion, NoLeavesTheFileAsItIsAndEnds) {
    mDialogs.questionAnswers = {false};
    WindowDriver driver(mFolder);
    EXPECT_FALSE(driver.Load());
    ASSERT_EQ(mDialogs.messages.size(), 1u);
    EXPECT_EQ(mDialogs.messages[0].text,
              kCannotOpen + mFolder.dbPath() +
                  QStringLiteral("\n\nData.mdb ist eine Access-Datenbank und wurde "
                                 "nicht umgewandelt."));
    EXPECT_EQ(mDialogs.messages[0].title, QStringLiteral("Schwerer Fehler"));
    EXPECT_EQ(mDialogs.messages[0].icon, Dialogs::Icon::Error);
    EXPECT_EQ(mFolder.FileBytes(), mOriginal);
    EXPECT_EQ(FolderEntries(mFolder), QStringList{QStringLiteral("Data.mdb")});
    EXPECT_FALSE(driver.window().isVisible());
    EXPECT_FALSE(driver.state().gBusy);
}

TEST_F(AccessConversion, AnEarlierBackupIsNeverOverwritten) {
    const QString firstBackup = mFolder.dbPath() + QStringLiteral(".jet");
    WriteFile(firstBackup, "the backup of an earlier conversion");
    WriteFile(firstBackup + QStringLiteral(".1"), "and another one");
    mDialogs.questionAnswers = {true};
    WindowDriver driver(mFolder);
    ASSERT_TRUE(driver.Load());
    EXPECT_EQ(ReadFile(firstBackup), "the backup of an earlier conversion");
    EXPECT_EQ(ReadFile(firstBackup + QStringLiteral(".1")), "and another one");
    EXPECT_EQ(ReadFile(firstBackup + QStringLiteral(".2")), mOriginal);
    EXPECT_TRUE(mDialogs.messages.at(0).text.endsWith(QStringLiteral(" als „Data.mdb.jet.2“.")));
}

// A conversion that fails says why, and the Access file and its folder stay as they were.
TEST_F(AccessConversion, AFailedConversionLeavesEverythingAsItWas) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char* reason;
        QStringList entries = {QStringLiteral("Data.mdb")};
        bool rootWritesAnyway = false; // root is not stopped by folder permissions
    };
    const std::vector<Case> cases = {
        {"a cut-off file",
         [&] { WriteFile(mFolder.dbPath(), mOriginal.left(mOriginal.size() - 1000)); },
         "unvollständig"},
        {"a long text cut by a zeroed page",
         [&] {
             WriteFile(mFolder.dbPath(),
                       ZeroPage(ReadFile(AccessSample(QStringLiteral("longtext.accdb"))), 91));
         },
         "In der Tabelle „Table1“ ist der Wert der Spalte „LongText“ in der Zeile mit ID = 1 "
         "nicht ganz lesbar: gespeichert sind 10000 Bytes, lesbar sind nur 0."},
        {"a photo cut by a zeroed page",
         [&] { WriteFile(mFolder.dbPath(), ZeroPage(mOriginal, 98)); },
         "In der Tabelle „Employees“ ist der Wert der Spalte „Photo“ in der Zeile mit "
         "EmployeeID = 1 nicht ganz lesbar: gespeichert sind 21626 Bytes, lesbar sind nur 4064."},
        {"an encrypted file",
         [&] {
             WriteFile(mFolder.dbPath(),
                       ScrambledPages(ReadFile(AccessSample(QStringLiteral("longtext.accdb")))));
         },
         "ist verschlüsselt"},
        {"a folder the program cannot write",
         [&] {
             QFile::setPermissions(mFolder.dir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
         },
         "lässt sich keine neue Datei anlegen. Der Zugriff wurde verweigert.",
         {QStringLiteral("Data.mdb")},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.rootWritesAnyway && geteuid() == 0) {
            std::printf("skipped %s: root may write every folder\n", c.what);
            continue;
        }
        c.spoil();
        const QByteArray before = mFolder.FileBytes();
        FakeDialogs dialogs;
        dialogs.questionAnswers = {true};
        WindowDriver driver(mFolder);
        EXPECT_FALSE(driver.Load());
        QFile::setPermissions(mFolder.dir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        const QString text = dialogs.messages[0].text;
        EXPECT_TRUE(text.startsWith(kCannotOpen + mFolder.dbPath() +
                                    QStringLiteral("\n\nDie Umwandlung ist "
                                                   "fehlgeschlagen: ")));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.reason))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("Data.mdb ist unverändert.")));
        EXPECT_EQ(mFolder.FileBytes(), before);
        EXPECT_EQ(FolderEntries(mFolder), c.entries);
        WriteFile(mFolder.dbPath(), mOriginal);
    }
}

// Neither a user's file nor a folder with the name an older work file had is touched.
TEST_F(AccessConversion, FilesNamedLikeAWorkFileAreLeftAlone) {
    WriteFile(mFolder.dbPath() + QStringLiteral(".import"), "a user's own file");
    ASSERT_TRUE(QDir(mFolder.dir()).mkdir(QStringLiteral("Data.mdb.import-journal")));
    mDialogs.questionAnswers = {true};
    WindowDriver driver(mFolder);
    ASSERT_TRUE(driver.Load());
    EXPECT_EQ(ReadFile(mFolder.dbPath() + QStringLiteral(".import")), "a user's own file");
    EXPECT_EQ(
        FolderEntries(mFolder),
        (QStringList{QStringLiteral("Data.mdb"), QStringLiteral("Data.mdb.import"),
                     QStringLiteral("Data.mdb.import-journal"), QStringLiteral("Data.mdb.jet")}));
    EXPECT_EQ(driver.ui().TV->topLevelItemCount(), 9);
}

// The journal of a catalog whose writer was killed, copied while the write was under way: it
// holds the old pages and says the file was being changed, so SQLite plays it back into
// whatever file has the database's name when it is next opened.
QByteArray HotJournal(const QString& folder) {
    const QString old = folder + QStringLiteral("/old.sqlite");
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(old).constData(), &db), SQLITE_OK);
    const char* steps[] = {
        "PRAGMA journal_mode=DELETE", "PRAGMA cache_size=2",
        "CREATE TABLE _Alt (ID INTEGER PRIMARY KEY, Function TEXT)",
        // One statement over two lines.
        // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
        "INSERT INTO _Alt (Function) SELECT hex(randomblob(200)) FROM n",
        "BEGIN", "UPDATE _Alt SET Function = hex(randomblob(210))"};
    for (const char* step : steps)
        EXPECT_EQ(sqlite3_exec(db, step, nullptr, nullptr, nullptr), SQLITE_OK) << step;
    // The small cache has sent changed pages into the file, so the journal is on the disk.
    QByteArray journal = ReadFile(old + QStringLiteral("-journal"));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QFile::remove(old);
    EXPECT_GT(journal.size(), 4096);
    return journal;
}

QString IntegrityOf(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* check = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
    QString result =
        sqlite3_step(check) == SQLITE_ROW
            ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)))
            : QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(check);
    sqlite3_close(db);
    return result;
}

// SQLite's files of an earlier catalog beside the Access file go with the backup before the
// new catalog takes the name: the catalog is what the Access file held, undamaged.
TEST_F(AccessConversion, JournalsOfAnEarlierCatalogAreMovedAsideWithTheBackup) {
    const QByteArray journal = HotJournal(mFolder.dir());
    WriteFile(mFolder.dbPath() + QStringLiteral("-journal"), journal);
    WriteFile(mFolder.dbPath() + QStringLiteral("-shm"), QByteArray(32768, '\x01'));
    mDialogs.questionAnswers = {true};
    WindowDriver driver(mFolder);
    ASSERT_TRUE(driver.Load());

    EXPECT_EQ(driver.ui().TV->topLevelItemCount(), 9);
    EXPECT_TRUE(driver.Node(QStringLiteral("Umsätze")) != nullptr);
    EXPECT_TRUE(driver.Node(QStringLiteral("Alt")) == nullptr);
    EXPECT_EQ(IntegrityOf(mFolder.dbPath()), QStringLiteral("ok"));
    EXPECT_EQ(ReadFile(mFolder.dbPath() + QStringLiteral(".jet")), mOriginal);
    EXPECT_EQ(ReadFile(mFolder.dbPath() + QStringLiteral(".jet-journal")), journal);
    EXPECT_EQ(
        FolderEntries(mFolder),
        (QStringList{QStringLiteral("Data.mdb"), QStringLiteral("Data.mdb.jet"),
                     QStringLiteral("Data.mdb.jet-journal"), QStringLiteral("Data.mdb.jet-shm")}));
    const QString text = mDialogs.messages.at(0).text;
    EXPECT_TRUE(text.contains(QStringLiteral("„Data.mdb-journal“ einer früheren Datenbank")))
        << text.toStdString();
}

// A Data.mdb that is a link is converted in the file it points to: the link stays and leads
// to the catalog, and the backup beside that file holds the Access bytes.
TEST_F(AccessConversion, ALinkedDataMdbIsConvertedWhereItPoints) {
    CatalogFixture elsewhere;
    const QString real = elsewhere.dir() + QStringLiteral("/Katalog.mdb");
    WriteFile(real, mOriginal);
    QFile::remove(mFolder.dbPath());
    ASSERT_TRUE(QFile::link(real, mFolder.dbPath()));
    mDialogs.questionAnswers = {true};
    WindowDriver driver(mFolder);
    ASSERT_TRUE(driver.Load());

    ASSERT_EQ(mDialogs.questions.size(), 1u);
    EXPECT_TRUE(mDialogs.questions[0].text.startsWith(
        QStringLiteral("Data.mdb ist eine Verknüpfung auf „") + real +
        QStringLiteral("“; diese Datei ist eine Access-Datenbank.")))
        << mDialogs.questions[0].text.toStdString();
    EXPECT_EQ(QFileInfo(mFolder.dbPath()).symLinkTarget(), real);
    EXPECT_TRUE(ReadFile(real).startsWith("SQLite format 3"));
    const QString backup = real + QStringLiteral(".jet");
    EXPECT_FALSE(QFileInfo(backup).isSymLink());
    EXPECT_EQ(ReadFile(backup), mOriginal);
    EXPECT_EQ(FolderEntries(mFolder), QStringList{QStringLiteral("Data.mdb")});
    EXPECT_EQ(driver.ui().TV->topLevelItemCount(), 9);
    EXPECT_TRUE(mDialogs.messages.at(0).text.contains(QStringLiteral("als „") + backup +
                                                      QStringLiteral("“")))
        << mDialogs.messages.at(0).text.toStdString();
}

// In a folder others may write, somebody else's link in place of Data.mdb could lead the
// conversion into a file of the user's anywhere: it is refused before the question, and the
// file stays as it was. Trusted are only the user's own links and links of the folder's owner
// that stay in the folder; the question then names the file the link leads to.
TEST_F(AccessConversion, ALinkOfAnotherUserIsRefusedBeforeTheQuestion) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "links and folders of another user need root to be made";
    }
    constexpr uid_t kOther = 65534; // nobody
    struct Case {
        const char* what;
        bool folderOfTheOther;
        bool targetInside;
        const char* refusal; // nullptr: asked
    };
    const std::vector<Case> cases = {
        {"another user's link out of the folder", false, false,
         "ist eine Verknüpfung von einem anderen Benutzer auf „%1“ außerhalb des Ordners. Sie "
         "wird nicht umgewandelt"},
        {"another user's link inside the folder", false, true,
         "ist eine Verknüpfung von einem anderen Benutzer auf „%1“. Sie wird nicht umgewandelt"},
        {"the folder owner's link out of the folder", true, false,
         "ist eine Verknüpfung von dem Besitzer des Ordners auf „%1“ außerhalb des Ordners."},
        {"the folder owner's link inside the folder", true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CatalogFixture folder;
        CatalogFixture privateFolder;
        const QString target =
            (c.targetInside ? folder.dir() : privateFolder.dir()) + QStringLiteral("/Privat.mdb");
        WriteFile(target, mOriginal);
        ASSERT_TRUE(QFile::link(target, folder.dbPath()));
        ASSERT_EQ(::lchown(QFile::encodeName(folder.dbPath()).constData(), kOther, kOther), 0);
        if (c.folderOfTheOther) {
            ASSERT_EQ(::chown(QFile::encodeName(folder.dir()).constData(), kOther, kOther), 0);
        }
        FakeDialogs dialogs;
        dialogs.questionAnswers = {false};
        WindowDriver driver(folder);
        EXPECT_FALSE(driver.Load());
        EXPECT_EQ(ReadFile(target), mOriginal);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        if (c.refusal) {
            EXPECT_TRUE(dialogs.questions.empty());
            EXPECT_TRUE(dialogs.messages[0].text.contains(QStringLiteral("Data.mdb ") +
                                                          QString::fromUtf8(c.refusal).arg(target)))
                << dialogs.messages[0].text.toStdString();
        } else {
            ASSERT_EQ(dialogs.questions.size(), 1u);
            EXPECT_TRUE(dialogs.questions[0].text.startsWith(
                QStringLiteral("Data.mdb ist eine Verknüpfung auf „") + target +
                QStringLiteral("“; diese Datei ist eine Access-Datenbank.")))
                << dialogs.questions[0].text.toStdString();
        }
        ::chown(QFile::encodeName(folder.dir()).constData(), ::getuid(), ::getgid());
    }
}

// The start-up conversion reads the file as strictly as quandor-import: a damaged row of the
// file's table list, which used to lose the table with 830 rows and still say "umgewandelt",
// ends the start with the reason and leaves Data.mdb as it was.
TEST_F(AccessConversion, ADamagedTableListIsRefusedAndNothingChanges) {
    QByteArray damaged = mOriginal;
    damaged[0x164A28] = '\x8d';
    WriteFile(mFolder.dbPath(), damaged);
    mDialogs.questionAnswers = {true};
    WindowDriver driver(mFolder);
    EXPECT_FALSE(driver.Load());
    ASSERT_EQ(mDialogs.questions.size(), 1u);
    ASSERT_EQ(mDialogs.messages.size(), 1u);
    const QString& text = mDialogs.messages[0].text;
    EXPECT_TRUE(text.startsWith(kCannotOpen)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Die Umwandlung ist fehlgeschlagen: ")) &&
                text.contains(QStringLiteral("ist beschädigt: lesbar sind 105 Zeilen, "
                                             "gespeichert sind 106.")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("umgewandelt.")));
    EXPECT_EQ(mFolder.FileBytes(), damaged);
    EXPECT_EQ(FolderEntries(mFolder), QStringList{QStringLiteral("Data.mdb")});
}

// A database password does not stop the conversion, but the user learns that the new catalog
// has none.
TEST_F(AccessConversion, ADatabasePasswordIsConvertedWithANotice) {
    WriteFile(mFolder.dbPath(), WithDatabasePassword(mOriginal, "geheim"));
    mDialogs.questionAnswers = {true};
    WindowDriver driver(mFolder);
    ASSERT_TRUE(driver.Load());
    ASSERT_EQ(mDialogs.messages.size(), 1u);
    EXPECT_TRUE(mDialogs.messages[0].text.endsWith(
        QStringLiteral("Die Access-Datei war mit einem Datenbankkennwort geschützt. Der neue "
                       "Katalog hat kein Kennwort: wer die Datei lesen kann, sieht alle "
                       "Einträge.")))
        << mDialogs.messages[0].text.toStdString();
    EXPECT_EQ(driver.ui().TV->topLevelItemCount(), 9);
}

// Real files that earlier rounds refused as damaged convert at start-up as quandor-import
// converts them: every table a category, and what came over otherwise than stored said in the
// message after the conversion.
TEST_F(AccessConversion, RealFilesOnceRefusedConvertWithTheirNotices) {
    struct Case {
        const char* file;
        int categories;
        const char* category;
        const char* notice; // empty: none expected
    };
    const Case cases[] = {
        // Rows with room between their values and their offsets (Access 2000).
        {"jackcess/testV2000.mdb", 4, "Table1", ""},
        // The hidden tables of attachments, multiple values and a version history.
        {"jackcess/complexDataTestV2010.accdb", 1, "Table1",
         "In der Tabelle „Table1“ kommen von den Anlagen der Spalte „attach-data“ nur die "
         "Dateinamen"},
        // Calculated columns, whose rows leave the null mask's unused bits set.
        {"jackcess/calcFieldTestV2010.accdb", 1, "Table1",
         "Die berechneten Spalten der Tabelle „Table1“ kommen mit ihren gespeicherten Werten, "
         "ohne ihre Formel."},
        // A linked ODBC table beside the local ones.
        {"jackcess/odbcLinkerTestV2007.accdb", 1, "Lokal",
         "Die verknüpfte Tabelle „Ordrar“ wird nicht übernommen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CatalogFixture folder;
        CopyAccessSample(QString::fromUtf8(c.file), folder.dbPath());
        FakeDialogs dialogs;
        dialogs.questionAnswers = {true};
        WindowDriver driver(folder);
        ASSERT_TRUE(driver.Load());
        EXPECT_TRUE(folder.FileBytes().startsWith("SQLite format 3"));
        EXPECT_EQ(driver.ui().TV->topLevelItemCount(), c.categories);
        EXPECT_TRUE(driver.Node(QString::fromUtf8(c.category)) != nullptr);
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].title, QStringLiteral("Hinweis"));
        EXPECT_FALSE(dialogs.messages[0].text.contains(QStringLiteral("beschädigt")));
        EXPECT_TRUE(dialogs.messages[0].text.contains(QString::fromUtf8(c.notice)))
            << dialogs.messages[0].text.toStdString();
        EXPECT_FALSE(dialogs.messages[0].text.contains(QStringLiteral("DummyPassword")));
    }
}

} // namespace
} // namespace qh
