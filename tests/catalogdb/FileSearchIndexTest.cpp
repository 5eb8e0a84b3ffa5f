// The full search's index of the catalog file: it answers once it is ready, with what reading
// every row finds; a save of this program keeps it answering; a change by another program, a
// file in WAL mode, a damaged, foreign or stale index file and a folder that cannot be written
// never make it answer from what it no longer is.
#include "TestSupport.h"
#include "base/MappedFile.h"
#include "catalogdb/CatalogAction.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/Connection.h"
#include "catalogdb/FullSearch.h"
#include "catalogdb/GermanOrder.h"
#include "catalogdb/Recordset.h"
#include "catalogdb/SearchIndexImage.h"
#include "catalogdb/TextMatcher.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace qh {
namespace {

bool SearchIndexFileIsWhole(const QString& path) {
    auto file = std::make_shared<MappedFile>();
    if (!file->Open(path))
        return false;
    const auto image = SearchIndexImage::Open(file, nullptr);
    return image && image->ContentIsWhole();
}

// What a search finds, with how many tables the index answered.
struct Found {
    QStringList captions;
    int fromIndex = 0;
};

class FileSearchIndex : public testing::Test {
protected:
    void SetUp() override {
        catalog.AddCategory(QStringLiteral("_Strings"), {Entry::Full(QStringLiteral("Left")),
                                                         Entry::Full(QStringLiteral("Mid")),
                                                         Entry::Full(QStringLiteral("Trim"))});
        Entry umlaut = Entry::Full(QStringLiteral("Größe"));
        umlaut.description = QStringLiteral("Misst die GRÖSSE und die Straße");
        catalog.AddCategory(QStringLiteral("_Maße"),
                            {umlaut, Entry::Full(QStringLiteral("Breite"))});
        catalog.AddLog(
            {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    }
    void TearDown() override { connection.reset(); }

    void OpenCatalog() {
        connection.reset();
        ASSERT_EQ(catalog.Open(connection), 0);
        const StoreResult<QStringList> listing = GetCategoryTables(connection.get());
        ASSERT_TRUE(listing);
        tables = *listing;
    }
    // Opens the catalog and lets its index get ready, as the window does after the load.
    IndexNotice OpenReady() {
        OpenCatalog();
        IndexNotice notice = connection->store()->PrepareSearch();
        connection->store()->SettleSearchIndex();
        return notice;
    }
    Found Search(const QString& typed, std::array<bool, 4> tested = {true, true, true, true}) {
        FullSearch search(typed, tested);
        EXPECT_TRUE(search.Run(*connection, tables));
        EXPECT_FALSE(search.readError().failed()) << search.readError().sentence.toStdString();
        Found found;
        for (const FullSearchHit& hit : search.hits())
            found.captions << tables.at(hit.table).mid(1) + QLatin1Char('.') + hit.name;
        found.fromIndex = search.tablesFromIndex();
        return found;
    }
    // What lowering every text of the catalog finds, read by a connection of its own.
    QStringList Expected(const QString& typed) const {
        QStringList lines;
        for (const QString& table : tables) {
            std::vector<QStringList> rows = catalog.Rows(table);
            std::stable_sort(rows.begin(), rows.end(),
                             [](const QStringList& a, const QStringList& b) {
                                 return GermanCompare(a.at(1), b.at(1)) < 0;
                             });
            for (const QStringList& row : rows) {
                for (const int column : {1, 3, 7, 2}) {
                    const QString text =
                        row.at(column) == QLatin1String("<NULL>") ? QString() : row.at(column);
                    if (text.toLower().contains(typed.toLower())) {
                        lines << table.mid(1) + QLatin1Char('.') + row.at(1);
                        break;
                    }
                }
            }
        }
        return lines;
    }
    QString IndexPath() const { return catalog.dbPath() + QStringLiteral(".suchindex"); }
    ino_t IndexInode() const {
        struct stat info {};
        return ::stat(QFile::encodeName(IndexPath()).constData(), &info) == 0 ? info.st_ino : 0;
    }
    void SaveDescription(const QString& table, const QString& name, const QString& text) {
        auto rows = std::make_unique<Recordset>();
        ASSERT_EQ(OpenTable(connection.get(), rows, table, QString()), 0);
        while (!rows->AtEnd() && rows->CellText(kNameColumn) != name)
            rows->MoveNext();
        ASSERT_FALSE(rows->AtEnd());
        ASSERT_EQ(rows->SetCell(kDescriptionColumn, text), 0);
        ASSERT_EQ(rows->Update(), 0);
    }

    CatalogFixture catalog;
    std::unique_ptr<Connection> connection;
    QStringList tables;
};

TEST_F(FileSearchIndex, AnswersOnceReadyWithWhatReadingEveryRowFinds) {
    OpenCatalog();
    EXPECT_EQ(Search(QStringLiteral("trim")).fromIndex, 0) << "nothing before it is ready";
    connection->store()->PrepareSearch();
    connection->store()->SettleSearchIndex();
    EXPECT_TRUE(QFileInfo::exists(IndexPath()));
    for (const char* typed : {"trim", "TRIM", "größe", "GRÖSSE", "straße", "STRASSE", "left", "e d",
                              "zzz", "Beschreibung", "mi", "s"}) {
        const QString text = QString::fromUtf8(typed);
        const Found found = Search(text);
        EXPECT_EQ(found.captions, Expected(text)) << typed;
        EXPECT_EQ(found.fromIndex, TextMatcher(text).wanted().size() >= 3 ? tables.size() : 0)
            << typed;
    }
    // Only the names.
    const Found names = Search(QStringLiteral("mid"), {true, false, false, false});
    EXPECT_EQ(names.captions, QStringList{QStringLiteral("Strings.Mid")});
    EXPECT_EQ(names.fromIndex, tables.size());
}

TEST_F(FileSearchIndex, ASaveOfThisProgramKeepsItAnsweringWithWhatWasSaved) {
    OpenReady();
    SaveDescription(QStringLiteral("_Strings"), QStringLiteral("Mid"),
                    QStringLiteral("Schneidet ein Stück heraus"));
    auto rows = std::make_unique<Recordset>();
    ASSERT_EQ(OpenTable(connection.get(), rows, QStringLiteral("_Maße"), QString()), 0);
    ASSERT_EQ(rows->AddNew(), 0);
    ASSERT_EQ(rows->SetCell(kNameColumn, QStringLiteral("Aaa")), 0);
    ASSERT_EQ(rows->SetCell(kExampleColumn, QStringLiteral("x = Stückzahl")), 0);
    ASSERT_EQ(rows->Update(), 0);
    // The first save gave the catalog its number (the user version at byte 60 of the header).
    ASSERT_NE(ReadFile(catalog.dbPath()).mid(60, 4), QByteArray(4, '\0'));
    for (const char* typed : {"stück", "STÜCK", "aaa", "Mid", "heraus"}) {
        const Found found = Search(QString::fromUtf8(typed));
        EXPECT_EQ(found.captions, Expected(QString::fromUtf8(typed))) << typed;
        EXPECT_EQ(found.fromIndex, tables.size()) << typed;
    }
    EXPECT_EQ(Search(QStringLiteral("stück")).captions,
              (QStringList{QStringLiteral("Maße.Aaa"), QStringLiteral("Strings.Mid")}));
    // The description it had is gone from the hits.
    EXPECT_TRUE(Search(QStringLiteral("description of Mid")).captions.isEmpty());
}

TEST_F(FileSearchIndex, AChangeByAnotherProgramIsNeverAnsweredFromTheOldIndex) {
    OpenReady();
    ASSERT_EQ(Search(QStringLiteral("trim")).fromIndex, tables.size());
    catalog.Exec(QStringLiteral("UPDATE \"_Strings\" SET \"Function\" = 'Trimmen' WHERE "
                                "\"Function\" = 'Trim'"));
    const Found changed = Search(QStringLiteral("trimmen"));
    EXPECT_EQ(changed.captions, QStringList{QStringLiteral("Strings.Trimmen")});
    EXPECT_EQ(changed.fromIndex, 0);
    connection->store()->SettleSearchIndex();
    const Found again = Search(QStringLiteral("trimmen"));
    EXPECT_EQ(again.captions, QStringList{QStringLiteral("Strings.Trimmen")});
    EXPECT_EQ(again.fromIndex, tables.size()) << "made anew in the background";
    // A row gone and a table made by another program.
    catalog.Exec(QStringLiteral("DELETE FROM \"_Strings\" WHERE \"Function\" = 'Left'"));
    catalog.AddCategory(QStringLiteral("_Neu"), {Entry::Full(QStringLiteral("Leftover"))});
    tables = *GetCategoryTables(connection.get());
    EXPECT_EQ(Search(QStringLiteral("left")).captions, QStringList{QStringLiteral("Neu.Leftover")});
}

TEST_F(FileSearchIndex, AnIndexFileOfTheCatalogAsItIsIsTakenAndOfAnEarlierStateMadeAnew) {
    OpenReady();
    const ino_t built = IndexInode();
    ASSERT_NE(built, 0u);
    EXPECT_TRUE(OpenReady().sentence.isEmpty());
    EXPECT_EQ(IndexInode(), built) << "taken as it was";
    EXPECT_EQ(Search(QStringLiteral("trim")).fromIndex, tables.size());

    connection.reset();
    catalog.Exec(QStringLiteral("UPDATE \"_Strings\" SET \"Beschreibung\" = 'neu' WHERE "
                                "\"Function\" = 'Trim'"));
    const IndexNotice notice = OpenReady();
    EXPECT_FALSE(notice.fault);
    EXPECT_NE(IndexInode(), built) << "made anew";
    const Found found = Search(QStringLiteral("neu"));
    EXPECT_EQ(found.captions, QStringList{QStringLiteral("Strings.Trim")});
    EXPECT_EQ(found.fromIndex, tables.size());
}

// A catalog given its number since the index was made (the companion files give one) is still
// the same catalog: its index is made anew without a word.
TEST_F(FileSearchIndex, ACatalogGivenItsNumberSinceKeepsItsIndexQuietly) {
    OpenReady();
    connection.reset();
    catalog.Exec(QStringLiteral("PRAGMA user_version = 4711"));
    const IndexNotice notice = OpenReady();
    EXPECT_FALSE(notice.fault) << notice.sentence.toStdString();
    EXPECT_FALSE(QFileInfo::exists(IndexPath() + QStringLiteral(".beiseite")));
    EXPECT_EQ(Search(QStringLiteral("trim")).fromIndex, tables.size());
}

// Damage to the index file, each found, said and mended; the search never answers from it, and
// the file is kept aside as it was.
TEST_F(FileSearchIndex, ADamagedForeignOrOtherCatalogsIndexIsSaidSetAsideAndMadeAnew) {
    OpenReady();
    connection.reset();
    const QByteArray whole = ReadFile(IndexPath());
    ASSERT_GT(whole.size(), 300);
    CatalogFixture other;
    other.AddCategory(QStringLiteral("_Strings"), {Entry::Full(QStringLiteral("Left"))});
    {
        std::unique_ptr<Connection> elsewhere;
        ASSERT_EQ(other.Open(elsewhere), 0);
        elsewhere->store()->PrepareSearch();
        elsewhere->store()->SettleSearchIndex();
    }
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* said; // empty: said later, once the content was read
    };
    QByteArray header = whole;
    header[40] = char(header.at(40) ^ 1);
    QByteArray content = whole;
    content[whole.size() - 5] = char(content.at(whole.size() - 5) ^ 1);
    const Case cases[] = {
        {"a changed header", header, "war beschädigt"},
        {"cut short", whole.left(whole.size() / 2), "war beschädigt"},
        {"empty", QByteArray(), "war beschädigt"},
        {"a changed byte of the content", content, ""},
        {"another catalog's index", ReadFile(other.dbPath() + QStringLiteral(".suchindex")),
         "gehörte zu einem anderen Katalog"},
        {"no index at all", QByteArray("Notizen, die hier jemand abgelegt hat\n"),
         "war beschädigt"},
    };
    const QDir folder(catalog.dir());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(IndexPath(), c.bytes);
        const QStringList asideBefore =
            folder.entryList({QStringLiteral("Data.mdb.suchindex.beiseite*")}, QDir::Files);
        std::vector<IndexNotice> told;
        QObject context;
        OpenCatalog();
        connection->store()->WatchSearchIndex(&context,
                                              [&](const IndexNotice& n) { told.push_back(n); });
        const IndexNotice notice = connection->store()->PrepareSearch();
        if (*c.said) {
            EXPECT_TRUE(notice.fault);
            EXPECT_TRUE(notice.sentence.contains(QString::fromUtf8(c.said)))
                << notice.sentence.toStdString();
        } else {
            EXPECT_TRUE(notice.sentence.isEmpty()) << "the header looks whole";
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return std::any_of(told.begin(), told.end(),
                                       [](const IndexNotice& n) { return n.fault; });
                },
                30000));
            EXPECT_TRUE(told.front().sentence.contains(QStringLiteral("war beschädigt")))
                << told.front().sentence.toStdString();
        }
        connection->store()->SettleSearchIndex();
        const Found found = Search(QStringLiteral("trim"));
        EXPECT_EQ(found.captions, QStringList{QStringLiteral("Strings.Trim")});
        EXPECT_EQ(found.fromIndex, tables.size()) << "made anew";
        EXPECT_TRUE(SearchIndexFileIsWhole(IndexPath()));
        // The file that did not fit is kept under a name of its own, as it was.
        QStringList aside =
            folder.entryList({QStringLiteral("Data.mdb.suchindex.beiseite*")}, QDir::Files);
        for (const QString& name : asideBefore)
            aside.removeOne(name);
        ASSERT_EQ(aside.size(), 1) << aside.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(ReadFile(folder.filePath(aside.first())), c.bytes);
        connection.reset();
    }
}

TEST_F(FileSearchIndex, AnIndexFileChangedInPlaceWhileInUseIsNoLongerUsed) {
    OpenReady();
    ASSERT_EQ(Search(QStringLiteral("trim")).fromIndex, tables.size());
    QFile file(IndexPath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(300);
    file.write("x");
    file.close();
    const Found found = Search(QStringLiteral("trim"));
    EXPECT_EQ(found.captions, QStringList{QStringLiteral("Strings.Trim")});
    EXPECT_EQ(found.fromIndex, 0);
}

// The index is a cache: deleted while in use, it answers on; the next start makes it anew.
TEST_F(FileSearchIndex, AnIndexFileDeletedLosesNothing) {
    OpenReady();
    ASSERT_TRUE(QFile::remove(IndexPath()));
    const Found found = Search(QStringLiteral("größe"));
    EXPECT_EQ(found.captions, QStringList{QStringLiteral("Maße.Größe")});
    EXPECT_EQ(found.fromIndex, tables.size());
    EXPECT_FALSE(OpenReady().fault);
    EXPECT_TRUE(SearchIndexFileIsWhole(IndexPath()));
    EXPECT_EQ(Search(QStringLiteral("größe")).fromIndex, tables.size());
}

TEST_F(FileSearchIndex, AFolderThatCannotBeWrittenPutsTheIndexInTheUsersCacheFolder) {
    const ReadOnlyFile readOnly(catalog.dir());
    if (!readOnly.IsEffective())
        GTEST_SKIP() << "no read-only folder for root here";
    OpenReady();
    EXPECT_FALSE(QFileInfo::exists(IndexPath()));
    const QDir cache(qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/quandor-hilfe"));
    EXPECT_EQ(cache.entryList({QStringLiteral("*.suchindex")}, QDir::Files).size(), 1);
    const Found found = Search(QStringLiteral("größe"));
    EXPECT_EQ(found.captions, QStringList{QStringLiteral("Maße.Größe")});
    EXPECT_EQ(found.fromIndex, tables.size());
    // Without a cache folder either, it lives in a file without a name as long as the program.
    connection.reset();
    const QByteArray cacheHome = qgetenv("XDG_CACHE_HOME");
    const QByteArray home = qgetenv("HOME");
    QDir(cache).removeRecursively();
    qputenv("XDG_CACHE_HOME", "relative/so/not/used");
    qunsetenv("HOME");
    OpenReady();
    const Found unnamed = Search(QStringLiteral("größe"));
    qputenv("XDG_CACHE_HOME", cacheHome);
    qputenv("HOME", home);
    EXPECT_EQ(unnamed.captions, QStringList{QStringLiteral("Maße.Größe")});
    EXPECT_EQ(unnamed.fromIndex, tables.size());
}

// Another catalog put in the open one's place (a conversion, a restored copy), even at the same
// count of writes: the store opens it, and its search answers from what that file holds.
TEST_F(FileSearchIndex, ACatalogPutInPlaceOfTheOpenOneIsSearchedAsItHolds) {
    OpenReady();
    ASSERT_EQ(Search(QStringLiteral("trim")).captions, QStringList{QStringLiteral("Strings.Trim")});
    CatalogFixture other; // made in the same steps, one name apart
    other.AddCategory(QStringLiteral("_Strings"),
                      {Entry::Full(QStringLiteral("Left")), Entry::Full(QStringLiteral("Mid")),
                       Entry::Full(QStringLiteral("Trimmen"))});
    Entry umlaut = Entry::Full(QStringLiteral("Größe"));
    umlaut.description = QStringLiteral("Misst die GRÖSSE und die Straße");
    other.AddCategory(QStringLiteral("_Maße"), {umlaut, Entry::Full(QStringLiteral("Breite"))});
    other.AddLog(
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    // SQLite's count of writes sits at byte 24 of the header.
    ASSERT_EQ(ReadFile(other.dbPath()).mid(24, 4), ReadFile(catalog.dbPath()).mid(24, 4));
    ASSERT_EQ(::rename(QFile::encodeName(other.dbPath()).constData(),
                       QFile::encodeName(catalog.dbPath()).constData()),
              0);
    ASSERT_TRUE(connection->store()->ReadChangeMark()); // as the next reload looks
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "at once" : "once its index is made");
        const Found found = Search(QStringLiteral("trim"));
        EXPECT_EQ(found.captions, QStringList{QStringLiteral("Strings.Trimmen")});
        EXPECT_EQ(found.captions, Expected(QStringLiteral("trim")));
        if (pass == 1) {
            EXPECT_EQ(found.fromIndex, tables.size());
        }
        connection->store()->SettleSearchIndex();
    }
}

// Another file in the open one's place, noticed at the start of an action that is no reload:
// the search answers nothing from the old file's index and says why, as every other read does.
TEST_F(FileSearchIndex, ACatalogReplacedOutsideAReloadIsNotAnsweredFromTheOldIndex) {
    OpenReady();
    ASSERT_EQ(Search(QStringLiteral("trim")).fromIndex, tables.size());
    CatalogFixture other;
    other.AddCategory(QStringLiteral("_Strings"), {Entry::Full(QStringLiteral("Trimmen"))});
    ASSERT_EQ(::rename(QFile::encodeName(other.dbPath()).constData(),
                       QFile::encodeName(catalog.dbPath()).constData()),
              0);
    const CatalogAction action(connection);
    FullSearch search(QStringLiteral("trim"), {true, true, true, true});
    search.Run(*connection, tables);
    EXPECT_EQ(search.tablesFromIndex(), 0);
    EXPECT_TRUE(search.hits().empty());
    EXPECT_EQ(search.readError().code, kCatalogReplaced)
        << search.readError().sentence.toStdString();
}

TEST_F(FileSearchIndex, ACatalogInWalModeIsAlwaysReadRowByRow) {
    catalog.Exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    OpenReady();
    const Found found = Search(QStringLiteral("trim"));
    EXPECT_EQ(found.captions, QStringList{QStringLiteral("Strings.Trim")});
    EXPECT_EQ(found.fromIndex, 0);
}

} // namespace
} // namespace qh
