// The full search answered from an index gives what reading every row gives: on random catalogs
// of many words (umlauts, ß and its capital, letters that lower oddly, blanks, punctuation,
// numbers, names that repeat or are null), for many random texts of one to eight letters in
// every case, with random boxes ticked; on the file with its index, on the server without and
// with pg_trgm's indexes; also after saves of this program and changes by another.
#include "TestSupport.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/Connection.h"
#include "catalogdb/EntrySearch.h"
#include "catalogdb/FullSearch.h"
#include "catalogdb/GermanOrder.h"
#include "catalogdb/Recordset.h"
#include "catalogdb/TableSnapshot.h"
#include "catalogdb/TextMatcher.h"
#include "catalogdb/server/ServerSearch.h"

#include <QRandomGenerator>
#include <algorithm>
#include <gtest/gtest.h>

namespace qh {
namespace {

enum class Kind { File, Server, ServerWithTrigrams };

std::string Name(Kind kind) {
    switch (kind) {
    case Kind::File: return "SQLite";
    case Kind::Server: return "PostgreSQL";
    case Kind::ServerWithTrigrams: return "PostgreSQLWithTrigrams";
    }
    return "?";
}

std::string KindName(const testing::TestParamInfo<Kind>& info) {
    return Name(info.param);
}

void PrintTo(Kind kind, std::ostream* out) {
    *out << Name(kind);
}

// Words of reference texts, and letters that lower in odd ways: the dotted capital I (two
// letters lowered), the Kelvin sign, the micro sign, final sigma, a ligature, a letter beyond
// the first plane, a combining dot.
const QStringList kWords = {
    QStringLiteral("Funktion"), QStringLiteral("Rückgabe"), QStringLiteral("Größe"),
    QStringLiteral("GRÖSSE"),   QStringLiteral("Straße"),   QStringLiteral("STRAẞE"),
    QStringLiteral("Maße"),     QStringLiteral("MASSE"),    QStringLiteral("Öl"),
    QStringLiteral("Übel"),     QStringLiteral("äußern"),   QStringLiteral("ÄUSSERN"),
    QStringLiteral("Left$"),    QStringLiteral("Mid("),     QStringLiteral("Trim)"),
    QStringLiteral("ByVal"),    QStringLiteral("As"),       QStringLiteral("String,"),
    QStringLiteral("Long."),    QStringLiteral("\"abc\""),  QStringLiteral("x = Q.Mid"),
    QStringLiteral("İstanbul"), QStringLiteral("i̇stanbul"), QStringLiteral("K-Wert"),
    QStringLiteral("µs"),       QStringLiteral("μs"),       QStringLiteral("ΣΟΦΟΣ"),
    QStringLiteral("σοφος"),    QStringLiteral("ﬀ"),        QStringLiteral("𐐀𐐁"),
    QStringLiteral("𐐨𐐩"),       QStringLiteral("50%"),      QStringLiteral("_Unter_"),
    QStringLiteral("\\Pfad\\"), QStringLiteral("a[1]"),     QStringLiteral("^$.*+?{}|"),
    QStringLiteral("\r\n"),     QStringLiteral("\t"),       QStringLiteral("1234"),
};

QString RandomText(QRandomGenerator& random, int words) {
    QString text;
    for (int w = 0; w < words; ++w) {
        if (w > 0)
            text += random.bounded(6) == 0 ? QStringLiteral("  ") : QStringLiteral(" ");
        text += kWords.at(int(random.bounded(int(kWords.size()))));
    }
    return text;
}

class SearchDifferential : public testing::TestWithParam<Kind> {
protected:
    SearchDifferential() : catalog(GetParam() == Kind::File ? Engine::Sqlite : Engine::Postgres) {}

    void SetUp() override {
        QRandomGenerator random(20270105);
        for (int t = 0; t < 6; ++t) {
            std::vector<Entry> entries;
            const int count = 1 + int(random.bounded(30));
            for (int e = 0; e < count; ++e) {
                Entry entry;
                const QString before = e > 0 ? entries.back().name.value_or(QString()) : QString();
                entry.name = e > 0 && random.bounded(5) == 0
                                 ? (random.bounded(2) ? before : before.toUpper())
                                 : RandomText(random, 1) + QString::number(e);
                if (random.bounded(12) == 0)
                    entry.name.reset();
                entry.description = RandomText(random, int(random.bounded(25)));
                entry.declaration = RandomText(random, int(random.bounded(8)));
                if (random.bounded(6) != 0)
                    entry.example = RandomText(random, int(random.bounded(15)));
                entry.arguments = QStringLiteral("nicht durchsucht: Größe");
                entries.push_back(entry);
            }
            catalog.AddCategory(QStringLiteral("_Teil") + QString::number(t), entries);
        }
        // A number where a text is expected, as another program may leave it in a file.
        if (GetParam() == Kind::File)
            catalog.Exec(QStringLiteral("UPDATE \"_Teil0\" SET \"Deklaration\" = 12345 WHERE "
                                        "rowid = 1"));
        if (GetParam() == Kind::ServerWithTrigrams) {
            for (const QString& statement : TrigramIndexStatements())
                catalog.Exec(statement);
            EXPECT_EQ(SharedPgServer().Query(catalog.database(),
                                             QStringLiteral("SELECT count(*) FROM pg_indexes WHERE "
                                                            "indexdef LIKE '%gin_trgm_ops%'")),
                      QStringLiteral("24"))
                << "one on each searched column of the six tables";
        }
        ASSERT_EQ(catalog.Open(connection), 0);
        const StoreResult<QStringList> listing = GetCategoryTables(connection.get());
        ASSERT_TRUE(listing);
        tables = *listing;
        connection->store()->PrepareSearch();
        connection->store()->SettleSearchIndex();
    }

    // The search as it reads every row: each table's snapshot, each row tested, the hits in the
    // German order of their names.
    QStringList Scanned(const QString& typed, const std::array<bool, 4>& tested) {
        QStringList lines;
        const TextMatcher matcher(typed);
        TableSnapshot snapshot;
        for (const QString& table : tables) {
            EXPECT_FALSE(snapshot
                             .Read(*connection, table, QString(),
                                   {kSearchedColumns.begin(), kSearchedColumns.end()},
                                   TableKind::Table)
                             .failed());
            std::vector<int> hits;
            for (int r = 0; r < snapshot.rowCount(); ++r) {
                if (SearchHit(snapshot, r, tested, matcher))
                    hits.push_back(r);
            }
            std::stable_sort(hits.begin(), hits.end(), [&](int a, int b) {
                return GermanCompare(snapshot.at(a, 0), snapshot.at(b, 0)) < 0;
            });
            for (const int r : hits)
                lines << table.mid(1) + QLatin1Char('.') + snapshot.at(r, 0).toString();
        }
        return lines;
    }

    // A piece of one of the texts (in its case, lower, upper or mixed), or random words and
    // letters; one to eight characters.
    QString RandomNeedle(QRandomGenerator& random) {
        QString text;
        if (random.bounded(4) != 0) {
            const QString& table = tables.at(int(random.bounded(int(tables.size()))));
            const std::vector<QStringList> rows = catalog.Rows(table);
            if (!rows.empty()) {
                const QStringList& row = rows[random.bounded(quint32(rows.size()))];
                text = row.at(int(std::array{1, 2, 3, 7}[random.bounded(4u)]));
            }
        }
        if (text.isEmpty() || text == QLatin1String("<NULL>"))
            text = RandomText(random, 3);
        const int length = 1 + int(random.bounded(8));
        const int from = int(random.bounded(int(std::max<qsizetype>(text.size() - length, 0) + 1)));
        QString piece = text.mid(from, length);
        switch (random.bounded(4)) {
        case 0: piece = piece.toUpper(); break;
        case 1: piece = piece.toLower(); break;
        case 2:
            for (qsizetype i = 0; i < piece.size(); i += 2)
                piece[i] = piece.at(i).toUpper();
            break;
        default: break;
        }
        return piece.isEmpty() ? QStringLiteral("ß") : piece;
    }

    void CompareMany(QRandomGenerator& random, int probes, const char* stage) {
        int found = 0;
        int fromIndex = 0;
        for (int probe = 0; probe < probes; ++probe) {
            const QString typed = RandomNeedle(random);
            std::array<bool, 4> tested{true, true, true, true};
            if (probe % 3 == 2) {
                for (bool& box : tested)
                    box = random.bounded(2) != 0;
            }
            FullSearch search(typed, tested);
            ASSERT_TRUE(search.Run(*connection, tables));
            ASSERT_FALSE(search.readError().failed()) << search.readError().sentence.toStdString();
            QStringList lines;
            for (const FullSearchHit& hit : search.hits())
                lines << tables.at(hit.table).mid(1) + QLatin1Char('.') + hit.name;
            const QStringList expected = Scanned(typed, tested);
            ASSERT_EQ(lines, expected)
                << stage << " probe " << probe << ": \"" << typed.toStdString() << "\" boxes "
                << tested[0] << tested[1] << tested[2] << tested[3];
            EXPECT_EQ(SearchResultLine(int(lines.size())), SearchResultLine(int(expected.size())));
            found += int(lines.size());
            fromIndex += search.tablesFromIndex();
        }
        EXPECT_GT(found, probes) << stage << ": the probes find something";
        EXPECT_GT(fromIndex, probes) << stage << ": the index answers";
    }

    CatalogFixture catalog;
    std::unique_ptr<Connection> connection;
    QStringList tables;
};

TEST_P(SearchDifferential, AnswersAsReadingEveryRowForManyRandomTexts) {
    QRandomGenerator random(4711 + int(GetParam()));
    CompareMany(random, 600, "as made");

    // Saves of this program, a row changed and one added.
    for (int save = 0; save < 8; ++save) {
        const QString& table = tables.at(int(random.bounded(int(tables.size()))));
        auto rows = std::make_unique<Recordset>();
        ASSERT_EQ(OpenTable(connection.get(), rows, table, QString()), 0);
        if (save % 2 == 0) {
            ASSERT_EQ(rows->AddNew(), 0);
            ASSERT_EQ(rows->SetCell(kNameColumn, RandomText(random, 1) + QStringLiteral("Neu")), 0);
        }
        ASSERT_EQ(rows->SetCell(kDescriptionColumn, RandomText(random, 6)), 0);
        ASSERT_EQ(rows->SetCell(kExampleColumn, RandomText(random, 3)), 0);
        ASSERT_EQ(rows->Update(), 0);
    }
    CompareMany(random, 200, "after saves");

    // Another program writes.
    catalog.Exec(QStringLiteral("UPDATE \"_Teil1\" SET \"Beschreibung\" = 'Größe von nebenan'"));
    connection->store()->SettleSearchIndex();
    CompareMany(random, 200, "after another program");
}

INSTANTIATE_TEST_SUITE_P(Engines, SearchDifferential,
                         testing::Values(Kind::File, Kind::Server, Kind::ServerWithTrigrams),
                         KindName);

// The server's expression for every letter of the first plane: what a row of that one letter
// between others holds, the server finds, and what it finds, the search keeps.
TEST(LoweredTextPattern, StandsForEveryLetterThatLowersToTheWantedOnes) {
    QByteArray pattern;
    ASSERT_TRUE(LoweredTextPattern(QStringLiteral("ß"), pattern));
    EXPECT_EQ(pattern, QByteArray("[\\u00df\\u1e9e]"));
    ASSERT_TRUE(LoweredTextPattern(QStringLiteral("k"), pattern));
    EXPECT_EQ(pattern, QByteArray("[\\u004b\\u006b\\u212a]"));
    ASSERT_TRUE(LoweredTextPattern(QStringLiteral("i"), pattern));
    EXPECT_EQ(pattern, QByteArray("[\\u0049\\u0069\\u0130]"));
    EXPECT_FALSE(LoweredTextPattern(QStringLiteral("i̇"), pattern)) << "the combining dot";
    EXPECT_FALSE(LoweredTextPattern(QStringLiteral("𐐨"), pattern)) << "beyond the first plane";
    EXPECT_FALSE(LoweredTextPattern(QString(), pattern));
}

} // namespace
} // namespace qh
