// Every save keeps the entry's versions in its own transaction, outside the catalog's tables:
// the row as it was (unless that is its newest version already) and as the save left it.
#include "TestSupport.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/Connection.h"
#include "catalogdb/Recordset.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

namespace qh {
namespace {

const QString kStrings = QStringLiteral("_Strings");

QString Me() {
    const passwd* user = ::getpwuid(::getuid());
    return user ? QString::fromLocal8Bit(user->pw_name) : QString();
}

class Versions : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        catalog.AddStandardCatalog();
        ASSERT_EQ(catalog.Open(connection), 0);
    }
    QString Saver() const {
        return GetParam() == Engine::Postgres ? LocalPgServer::Superuser() : Me();
    }
    VersionHistory History(const QString& name, const QString& table = kStrings) {
        return VersionsOf(connection->store(), table, name);
    }
    // The entry's description changed to `text` as the editor saves it.
    StoreError Edit(const QString& name, const QString& text, SaveNote& note) {
        auto rows = std::make_unique<Recordset>();
        if (StoreError error = OpenTable(connection.get(), rows, kStrings, QString());
            error.failed())
            return error;
        while (!rows->AtEnd() && rows->CellText(kNameColumn) != name)
            rows->MoveNext();
        EXPECT_FALSE(rows->AtEnd());
        rows->SetCell(kDescriptionColumn, text);
        rows->SetCell(kStampColumn, QStringLiteral("01.02.2030/E"));
        return rows->Update(note);
    }
    StoreError Edit(const QString& name, const QString& text) {
        SaveNote note;
        return Edit(name, text, note);
    }
    StoreError Add(const QString& name) {
        auto rows = std::make_unique<Recordset>();
        if (StoreError error = OpenTable(connection.get(), rows, kStrings, QString());
            error.failed())
            return error;
        rows->AddNew();
        rows->SetCell(kNameColumn, name);
        rows->SetCell(kDescriptionColumn, QStringLiteral("neu: ") + name);
        rows->SetCell(kStampColumn, QStringLiteral("01.02.2030/A"));
        return rows->Update();
    }
    static QStringList Kinds(const VersionHistory& history) {
        QStringList kinds;
        for (const EntryVersion& version : history.versions)
            kinds << QString(VersionKindLetter(version.kind)) + QLatin1Char(':') +
                         version.row.text(kDescriptionColumn);
        return kinds;
    }

    CatalogFixture catalog{GetParam()};
    std::unique_ptr<Connection> connection;
};

TEST_P(Versions, ANewEntryKeepsItsFirstVersion) {
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-2);
    ASSERT_EQ(Add(QStringLiteral("Neu")), 0);
    const VersionHistory history = History(QStringLiteral("Neu"));
    EXPECT_EQ(history.state, VersionHistory::State::Kept);
    ASSERT_EQ(history.versions.size(), 1u);
    const EntryVersion& first = history.versions.front();
    EXPECT_EQ(first.kind, VersionKind::New);
    EXPECT_EQ(first.who, Saver());
    EXPECT_TRUE(first.time.isValid());
    EXPECT_GE(first.time, before);
    EXPECT_LE(first.time, QDateTime::currentDateTimeUtc().addSecs(2));
    EXPECT_EQ(first.row.text(kNameColumn), QStringLiteral("Neu"));
    EXPECT_EQ(first.row.text(kDescriptionColumn), QStringLiteral("neu: Neu"));
    EXPECT_EQ(first.row.text(kStampColumn), QStringLiteral("01.02.2030/A"));
    EXPECT_FALSE(first.row.column(kExampleColumn)) << "a null stays null";
}

// An entry no save of this program touched yet: its text is kept before the first edit, as
// found; afterwards each edit adds only the text it wrote, newest first.
TEST_P(Versions, EachEditKeepsTheRowAsItWasAndAsItIs) {
    ASSERT_EQ(Edit(QStringLiteral("Mid"), QStringLiteral("eins")), 0);
    ASSERT_EQ(Edit(QStringLiteral("Mid"), QStringLiteral("zwei")), 0);
    const VersionHistory history = History(QStringLiteral("Mid"));
    EXPECT_EQ(Kinds(history), (QStringList{QStringLiteral("E:zwei"), QStringLiteral("E:eins"),
                                           QStringLiteral("V:Beschreibung von Mid")}));
    ASSERT_EQ(history.versions.size(), 3u);
    EXPECT_GT(history.versions[0].number, history.versions[1].number);
    EXPECT_EQ(history.versions[2].row.text(kStampColumn), QString()) << "the stamp as found";
    EXPECT_EQ(history.versions[2].row.text(kDeclarationColumn),
              QStringLiteral("Public Function Mid() As String"));
    for (const EntryVersion& version : history.versions)
        EXPECT_EQ(version.who, Saver());
    // The other entries have none.
    EXPECT_TRUE(History(QStringLiteral("Left")).versions.empty());
}

// Another program (the sqlite3 shell, an old copy) changed the row: its text is no version yet,
// and the next save keeps it before its own.
TEST_P(Versions, ATextWrittenByAnotherProgramIsKeptAtTheNextSave) {
    ASSERT_EQ(Edit(QStringLiteral("Left"), QStringLiteral("eins")), 0);
    catalog.Exec(QStringLiteral("UPDATE \"_Strings\" SET \"Beschreibung\" = 'von außen' WHERE "
                                "\"Function\" = 'Left'"));
    ASSERT_EQ(Edit(QStringLiteral("Left"), QStringLiteral("zwei")), 0);
    EXPECT_EQ(Kinds(History(QStringLiteral("Left"))),
              (QStringList{QStringLiteral("E:zwei"), QStringLiteral("V:von außen"),
                           QStringLiteral("E:eins"), QStringLiteral("V:Beschreibung von Left")}));
}

// A missing text and an empty one look the same in the window: a row that differs from its
// newest version only so is that version.
TEST_P(Versions, ANullAndAnEmptyTextAreTheSameVersion) {
    ASSERT_EQ(Edit(QStringLiteral("Trim"), QStringLiteral("eins")), 0);
    catalog.Exec(QStringLiteral("UPDATE \"_Strings\" SET \"Beispiel\" = NULL WHERE \"Function\" = "
                                "'Trim'"));
    catalog.Exec(QStringLiteral("UPDATE \"_Strings\" SET \"Beispiel\" = '' WHERE \"Function\" = "
                                "'Trim'"));
    ASSERT_EQ(Edit(QStringLiteral("Trim"), QStringLiteral("zwei")), 0);
    // The example differs (it was not empty), so the text found is kept once.
    EXPECT_EQ(Kinds(History(QStringLiteral("Trim"))).size(), 4);
    catalog.Exec(QStringLiteral("UPDATE \"_Strings\" SET \"Beispiel\" = NULL WHERE \"Function\" = "
                                "'Trim'"));
    ASSERT_EQ(Edit(QStringLiteral("Trim"), QStringLiteral("drei")), 0);
    EXPECT_EQ(Kinds(History(QStringLiteral("Trim"))).size(), 5) << "nothing found to keep";
}

TEST_P(Versions, ARestoreSaysWhichVersionItSavedAgain) {
    ASSERT_EQ(Edit(QStringLiteral("Mid"), QStringLiteral("eins")), 0);
    const long long found = History(QStringLiteral("Mid")).versions.back().number;
    SaveNote note;
    note.restoredFrom = found;
    ASSERT_EQ(Edit(QStringLiteral("Mid"), QStringLiteral("Beschreibung von Mid"), note), 0);
    const EntryVersion newest = History(QStringLiteral("Mid")).versions.front();
    EXPECT_EQ(newest.kind, VersionKind::Restored);
    EXPECT_EQ(newest.restoredFrom, found);
    EXPECT_TRUE(note.notice.isEmpty());
}

// A save that is not made keeps no version: the row changed or went meanwhile.
TEST_P(Versions, ASaveNotMadeKeepsNone) {
    ASSERT_EQ(Edit(QStringLiteral("Mid"), QStringLiteral("eins")), 0);
    auto rows = std::make_unique<Recordset>();
    ASSERT_EQ(OpenTable(connection.get(), rows, kStrings, QString()), 0);
    while (rows->CellText(kNameColumn) != QStringLiteral("Mid"))
        rows->MoveNext();
    catalog.Exec(QStringLiteral("UPDATE \"_Strings\" SET \"Beschreibung\" = 'dazwischen' WHERE "
                                "\"Function\" = 'Mid'"));
    rows->SetCell(kDescriptionColumn, QStringLiteral("zu spät"));
    EXPECT_EQ(rows->Update(), kRowChanged);
    catalog.Exec(QStringLiteral("DELETE FROM \"_Strings\" WHERE \"Function\" = 'Mid'"));
    EXPECT_EQ(rows->Update(), kRowGone);
    EXPECT_EQ(Kinds(History(QStringLiteral("Mid"))),
              (QStringList{QStringLiteral("E:eins"), QStringLiteral("V:Beschreibung von Mid")}));
}

// The versions are no table of the catalog: its tables, and so its categories, stay as they are.
TEST_P(Versions, LiveOutsideTheCatalogsTables) {
    std::unique_ptr<Connection> reading;
    ASSERT_EQ(catalog.Open(reading), 0);
    const StoreResult<QStringList> before = GetCategoryTables(reading.get());
    ASSERT_TRUE(before);
    ASSERT_EQ(Edit(QStringLiteral("Mid"), QStringLiteral("eins")), 0);
    ASSERT_EQ(Add(QStringLiteral("Neu")), 0);
    const StoreResult<QStringList> after = GetCategoryTables(reading.get());
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, *before);
    if (GetParam() == Engine::Sqlite) {
        EXPECT_TRUE(QFile::exists(catalog.dbPath() + QStringLiteral(".versionen")));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, Versions, testing::ValuesIn(AllEngines()), EngineCaseName());

// A server on which the admin has not made the versions yet: nothing is saved without them,
// and "Bearbeiten" says so before anything is typed, with the step that makes them.
TEST(ServerVersions, WithoutThemOnTheServerNothingIsSaved) {
    CatalogFixture catalog(Engine::Postgres);
    catalog.AddStandardCatalog();
    catalog.Exec(QStringLiteral("DROP SCHEMA versionen CASCADE"));
    std::unique_ptr<Connection> connection;
    ASSERT_EQ(catalog.Open(connection), 0);
    const StoreError refused = connection->CheckWritable(kStrings);
    EXPECT_EQ(refused.code, kVersionsNotKept);
    EXPECT_TRUE(refused.sentence.contains(QStringLiteral("bewahrt keine Versionen")) &&
                refused.sentence.contains(QStringLiteral("scripts/pg-setup.sh --datenbank ") +
                                          catalog.database()))
        << refused.sentence.toStdString();
    const std::vector<QStringList> rows = catalog.Rows(kStrings);
    auto recordset = std::make_unique<Recordset>();
    ASSERT_EQ(OpenTable(connection.get(), recordset, kStrings, QString()), 0);
    recordset->SetCell(kDescriptionColumn, QStringLiteral("ohne Version"));
    const StoreError error = recordset->Update();
    EXPECT_EQ(error.code, kVersionsNotKept);
    EXPECT_TRUE(error.words().contains(QStringLiteral("Ohne seine Version speichert das Programm "
                                                      "keinen Eintrag")))
        << error.words().toStdString();
    EXPECT_EQ(catalog.Rows(kStrings), rows);
    VersionHistory history;
    history = VersionsOf(connection->store(), kStrings, QStringLiteral("Left"));
    EXPECT_EQ(history.state, VersionHistory::State::NotKept);
}

// The save's statements go to the server at once: where the versions cannot be kept as they
// should, the server itself stops the save, and nothing of it lands.
TEST(ServerVersions, ASaveTheyCannotBeKeptForLandsNowhere) {
    struct Case {
        const char* what;
        const char* change; // what happens on the server after "Bearbeiten" was allowed
        int code;           // what the save gives, or 0: any failure
        const char* words;  // what it says, or nullptr
    };
    const Case cases[] = {
        {"the versions in another format", "COMMENT ON SCHEMA versionen IS 'quandor-versionen 2'",
         kVersionsNotKept, "anderen Format"},
        {"the versions made away", "DROP SCHEMA versionen CASCADE", kVersionsNotKept,
         "bewahrt keine Versionen"},
        // A trigger of the admin's lets the row as saved not be kept: one version too few.
        {"the version after the save not taken",
         "CREATE FUNCTION versionen.schlucken() RETURNS trigger LANGUAGE plpgsql AS "
         "$$BEGIN IF NEW.art <> 'V' THEN RETURN NULL; END IF; RETURN NEW; END$$; "
         "CREATE TRIGGER schlucken BEFORE INSERT ON versionen.fassungen "
         "FOR EACH ROW EXECUTE FUNCTION versionen.schlucken()",
         0, nullptr},
    };
    for (const Case& c : cases) {
        for (const bool added : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (added ? ", a new entry" : ", an edit"));
            CatalogFixture catalog(Engine::Postgres);
            catalog.AddStandardCatalog();
            std::unique_ptr<Connection> connection;
            ASSERT_EQ(catalog.Open(connection), 0);
            ASSERT_EQ(connection->CheckWritable(kStrings), 0);
            auto recordset = std::make_unique<Recordset>();
            ASSERT_EQ(OpenTable(connection.get(), recordset, kStrings, QString()), 0);
            const std::vector<QStringList> rows = catalog.Rows(kStrings);
            const QString versions = SharedPgServer().Query(
                catalog.database(), QStringLiteral("SELECT count(*) FROM versionen.fassungen"));
            catalog.Exec(QString::fromUtf8(c.change));
            if (added) {
                ASSERT_EQ(recordset->AddNew(), 0);
                recordset->SetCell(kNameColumn, QStringLiteral("Neu"));
            }
            recordset->SetCell(kDescriptionColumn, QStringLiteral("ohne Version"));
            const StoreError error = recordset->Update();
            EXPECT_TRUE(error.failed());
            if (c.code != 0) {
                EXPECT_EQ(error.code, c.code);
            }
            if (c.words) {
                EXPECT_TRUE(error.words().contains(QString::fromUtf8(c.words)))
                    << error.words().toStdString();
            }
            EXPECT_EQ(catalog.Rows(kStrings), rows);
            if (c.code == 0) {
                EXPECT_EQ(SharedPgServer().Query(
                              catalog.database(),
                              QStringLiteral("SELECT count(*) FROM versionen.fassungen")),
                          versions);
            }
        }
    }
}

// In WAL mode SQLite commits each file on its own: a save could land without its version.
TEST(FileVersions, ACatalogInWalModeIsNotSavedInto) {
    CatalogFixture catalog;
    catalog.AddStandardCatalog();
    catalog.Exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    std::unique_ptr<Connection> connection;
    ASSERT_EQ(catalog.Open(connection), 0);
    auto recordset = std::make_unique<Recordset>();
    ASSERT_EQ(OpenTable(connection.get(), recordset, kStrings, QString()), 0);
    recordset->SetCell(kDescriptionColumn, QStringLiteral("ohne Version"));
    const StoreError error = recordset->Update();
    EXPECT_EQ(error.code, kVersionsNotKept);
    EXPECT_TRUE(error.words().contains(QStringLiteral("journal_mode=DELETE")))
        << error.words().toStdString();
    EXPECT_EQ(catalog.Column(kStrings, kDescriptionColumn).at(0),
              QStringLiteral("Beschreibung von Trim"));
}

// The same for a versions file another program switched to WAL: the save takes it back to the
// rollback journal first, so that the two files are committed together.
TEST(FileVersions, AVersionsFileInWalModeGoesBackToTheJournal) {
    CatalogFixture catalog;
    catalog.AddStandardCatalog();
    catalog.SaveAsAnotherCopy(kStrings, QStringLiteral("Left"), QStringLiteral("eins"));
    const QString versions = catalog.dbPath() + QStringLiteral(".versionen");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(versions.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(ReadFile(versions).mid(18, 2), QByteArray("\x02\x02", 2)) << "in WAL mode";
    catalog.SaveAsAnotherCopy(kStrings, QStringLiteral("Left"), QStringLiteral("zwei"));
    EXPECT_EQ(ReadFile(versions).mid(18, 2), QByteArray("\x01\x01", 2)) << "the rollback journal";
    std::unique_ptr<Connection> connection;
    ASSERT_EQ(catalog.Open(connection), 0);
    VersionHistory history;
    history = VersionsOf(connection->store(), kStrings, QStringLiteral("Left"));
    ASSERT_EQ(history.versions.size(), 3u);
    EXPECT_EQ(history.versions[0].row.text(kDescriptionColumn), QStringLiteral("zwei"));
}

} // namespace
} // namespace qh

namespace qh {
namespace {

class DamagedVersionsFile : public testing::Test {
protected:
    void SetUp() override {
        catalog.AddStandardCatalog();
        ASSERT_EQ(catalog.Open(connection), 0);
    }
    QString Path() const { return catalog.dbPath() + QStringLiteral(".versionen"); }
    StoreError Edit(const QString& text, SaveNote& note) {
        auto rows = std::make_unique<Recordset>();
        if (StoreError error = OpenTable(connection.get(), rows, kStrings, QString());
            error.failed())
            return error;
        rows->SetCell(kDescriptionColumn, text);
        return rows->Update(note);
    }
    std::vector<EntryVersion> Kept() {
        VersionHistory history;
        history = VersionsOf(connection->store(), kStrings, QStringLiteral("Trim"));
        EXPECT_EQ(history.state, VersionHistory::State::Kept) << history.notice.toStdString();
        return history.versions;
    }

    CatalogFixture catalog;
    std::unique_ptr<Connection> connection;
};

// A versions file damaged at any one of its pages, or no database at all: a save lands with its
// versions every time. Where the save meets the damage, the file is set aside whole and a new
// one holds the save's versions; damage the save does not touch is met when the list is read,
// which then sets the file aside too. Never is a damaged file's list shown as the versions.
TEST_F(DamagedVersionsFile, EveryPageDamagedInTurnNeverCostsASaveItsVersions) {
    SaveNote note;
    // Enough versions that the index and the table take pages of their own.
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(Edit(QStringLiteral("Fassung %1 ").arg(i) + QString(300, QLatin1Char('x')), note),
                  0);
    ASSERT_TRUE(note.notice.isEmpty());
    const QByteArray sound = ReadFile(Path());
    constexpr qsizetype kPage = 4096;
    const qsizetype pages = sound.size() / kPage;
    ASSERT_GT(pages, 8);
    int metAtTheSave = 0;
    int metAtTheList = 0;
    for (qsizetype page = -1; page < pages; ++page) {
        SCOPED_TRACE(page < 0
                         ? std::string("no database")
                         : "page " + std::to_string(page + 1) + " of " + std::to_string(pages));
        for (const QString& left :
             QDir(catalog.dir()).entryList({QStringLiteral("Data.mdb.versionen*")}, QDir::Files))
            QFile::remove(catalog.dir() + QLatin1Char('/') + left);
        QByteArray damaged = page < 0 ? QByteArray(2 * kPage, 'x') : sound;
        if (page >= 0)
            damaged.replace(page * kPage, kPage, QByteArray(kPage, '\x5a'));
        WriteFile(Path(), damaged);

        note = SaveNote{};
        const QString text = QStringLiteral("nach dem Schaden ") + QString::number(page);
        ASSERT_EQ(Edit(text, note), 0) << note.notice.toStdString();
        EXPECT_EQ(catalog.Column(kStrings, kDescriptionColumn).at(0), text);
        VersionHistory history;
        history = VersionsOf(connection->store(), kStrings, QStringLiteral("Trim"));
        if (!note.notice.isEmpty()) {
            ++metAtTheSave;
            EXPECT_TRUE(note.notice.contains(QStringLiteral("ist beschädigt")) &&
                        note.notice.contains(Path() + QStringLiteral(".beiseite")) &&
                        note.notice.contains(QStringLiteral("Eine neue wurde begonnen")))
                << note.notice.toStdString();
            EXPECT_EQ(ReadFile(Path() + QStringLiteral(".beiseite")), damaged) << "set aside whole";
            ASSERT_EQ(history.state, VersionHistory::State::Kept);
            ASSERT_EQ(history.versions.size(), 2u) << "the text found and the save's";
            EXPECT_EQ(history.versions[0].row.text(kDescriptionColumn), text);
            EXPECT_EQ(history.versions[1].kind, VersionKind::Found);
            continue;
        }
        if (history.state == VersionHistory::State::NotRead) {
            ++metAtTheList;
            EXPECT_TRUE(history.notice.contains(QStringLiteral("beiseitegelegt")))
                << history.notice.toStdString();
            EXPECT_TRUE(history.versions.empty());
            continue;
        }
        // The damage lies where neither the save nor this entry's list reach.
        ASSERT_EQ(history.state, VersionHistory::State::Kept);
        ASSERT_FALSE(history.versions.empty());
        EXPECT_EQ(history.versions[0].row.text(kDescriptionColumn), text);
    }
    EXPECT_GT(metAtTheSave, 1);
    std::printf("%lld pages: damage met by the save %d times, by the list %d times\n",
                (long long)pages, metAtTheSave, metAtTheList);
}

// A versions file this program may not write: nothing is saved, and "Bearbeiten" says so
// before anything is typed.
TEST_F(DamagedVersionsFile, OneThatCannotBeWrittenRefusesTheSave) {
    SaveNote note;
    ASSERT_EQ(Edit(QStringLiteral("eins"), note), 0);
    const ReadOnlyFile readOnly(Path());
    if (!readOnly.IsEffective())
        GTEST_SKIP() << "the file cannot be made read-only here";
    const StoreError refused = connection->CheckWritable(kStrings);
    EXPECT_EQ(refused.code, SQLITE_READONLY);
    EXPECT_TRUE(refused.sentence.contains(QStringLiteral("Die Versionsdatei ") + Path()) &&
                refused.sentence.contains(QStringLiteral("schreibgeschützt")))
        << refused.sentence.toStdString();
    const QByteArray before = catalog.FileBytes();
    const StoreError error = Edit(QStringLiteral("zwei"), note);
    EXPECT_TRUE(error.failed());
    EXPECT_EQ(catalog.FileBytes(), before);
    EXPECT_EQ(Kept().size(), 2u);
}

} // namespace
} // namespace qh
