// The index of the full search as a file of its own: what it finds against every row tested
// with the search's matcher, on random tables of awkward letters; rows changed since it was
// made; and files that are damaged, cut short or no index at all.
#include "catalogdb/SearchIndexImage.h"
#include "base/ContentHash.h"
#include "base/MappedFile.h"
#include "catalogdb/GermanOrder.h"
#include "catalogdb/SearchIndexContent.h"
#include "catalogdb/SearchIndexWriter.h"
#include "catalogdb/TextMatcher.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

namespace qh {
namespace {

using searchindex::Stamp;

struct Row {
    std::int64_t rowid = 0;
    std::array<QString, 4> texts; // name, declaration, example, description
};
struct Table {
    QString name;
    std::vector<Row> rows; // in row id order
};

// Letters that lower oddly or not at all: umlauts, ß and its capital, the dotted capital I
// (two letters when lowered), the micro sign, a letter beyond the first plane, blanks and
// punctuation.
const QString kLetters = QStringLiteral("aAbBeEsSäÄöÖüÜßẞİiIµ._ ,()\"-") + QStringLiteral("𐐀𐐨");

QString RandomText(QRandomGenerator& random, int most) {
    QString text;
    const int length = int(random.bounded(most + 1));
    while (text.size() < length) {
        const int at = int(random.bounded(int(kLetters.size())));
        const QChar c = kLetters.at(at);
        if (c.isHighSurrogate() && at + 1 < kLetters.size())
            text += kLetters.mid(at, 2);
        else if (!c.isLowSurrogate())
            text += c;
    }
    return text;
}

std::vector<Table> RandomTables(QRandomGenerator& random, int count, int mostRows = 40,
                                int mostText = 40) {
    std::vector<Table> tables;
    for (int t = 0; t < count; ++t) {
        Table table;
        table.name = QStringLiteral("_T") + QString::number(t);
        const int rows = int(random.bounded(mostRows));
        for (int r = 0; r < rows; ++r) {
            Row row;
            row.rowid = r * 3 + 1;
            // Names repeat, in another case too.
            row.texts[0] = r > 0 && random.bounded(5) == 0 ? table.rows.back().texts[0]
                                                           : RandomText(random, 8);
            for (size_t k = 1; k < 4; ++k)
                row.texts[k] = RandomText(random, mostText);
            table.rows.push_back(row);
        }
        tables.push_back(table);
    }
    return tables;
}

// The rows in the order a search lists them: the German order of the names, equal names by id.
std::vector<Row> ListOrder(std::vector<Row> rows) {
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return GermanCompare(a.texts[0], b.texts[0]) < 0;
    });
    return rows;
}

// Writes the tables as an index in `parts` parts and opens it.
std::shared_ptr<const SearchIndexImage> BuildImage(const QString& path,
                                                   const std::vector<Table>& tables, int parts,
                                                   const Stamp& stamp = {}) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    SearchIndexOutput output(fd);
    std::vector<std::unique_ptr<SearchIndexPart>> made;
    std::vector<const SearchIndexPart*> order;
    for (int p = 0; p < parts; ++p) {
        made.push_back(std::make_unique<SearchIndexPart>(output));
        order.push_back(made.back().get());
    }
    // The parts take turns with their texts, as threads would.
    for (size_t t = 0; t < tables.size(); ++t) {
        SearchIndexPart& part = *made[t * size_t(parts) / std::max<size_t>(tables.size(), 1)];
        part.BeginTable(tables[t].name);
        for (const Row& row : ListOrder(tables[t].rows))
            part.AddRow(row.rowid, {row.texts[0], row.texts[1], row.texts[2], row.texts[3]});
        part.Flush();
    }
    int error = 0;
    EXPECT_TRUE(FinishSearchIndex(output, order, stamp, &error)) << error;
    ::close(fd);
    auto file = std::make_shared<MappedFile>();
    EXPECT_TRUE(file->Open(path));
    IndexFault fault = IndexFault::Damaged;
    auto image = SearchIndexImage::Open(file, &fault);
    EXPECT_EQ(fault, IndexFault::None);
    return image;
}

// What testing every row with the matcher finds.
std::vector<IndexAnswer> Scanned(const std::vector<Table>& tables, const IndexQuery& query,
                                 const std::map<QString, std::map<std::int64_t, Row>>& changed) {
    const TextMatcher matcher(query.typed);
    std::vector<IndexAnswer> answers;
    for (const QString& name : query.tables) {
        IndexAnswer answer;
        answer.answered = true;
        const auto table = std::find_if(tables.begin(), tables.end(),
                                        [&](const Table& t) { return t.name == name; });
        std::vector<Row> rows = table->rows;
        if (const auto written = changed.find(name); written != changed.end()) {
            for (const auto& [id, row] : written->second) {
                const std::int64_t rowid = id;
                const auto old = std::find_if(rows.begin(), rows.end(),
                                              [&](const Row& r) { return r.rowid == rowid; });
                if (old != rows.end())
                    *old = row;
                else
                    rows.push_back(row);
            }
            std::sort(rows.begin(), rows.end(),
                      [](const Row& a, const Row& b) { return a.rowid < b.rowid; });
        }
        for (const Row& row : ListOrder(rows)) {
            for (size_t k = 0; k < 4; ++k) {
                if (query.tested[k] && matcher.Matches(row.texts[k])) {
                    answer.names << row.texts[0];
                    break;
                }
            }
        }
        answers.push_back(answer);
    }
    return answers;
}

// A piece of one of the texts, in a case of its own, or random letters.
QString RandomNeedle(QRandomGenerator& random, const std::vector<Table>& tables) {
    const Table& table = tables[random.bounded(quint32(tables.size()))];
    if (table.rows.empty() || random.bounded(4) == 0)
        return RandomText(random, 8);
    const Row& row = table.rows[random.bounded(quint32(table.rows.size()))];
    const QString& text = row.texts[random.bounded(4u)];
    const int from = int(random.bounded(int(text.size()) + 1));
    QString piece = text.mid(from, 1 + int(random.bounded(8)));
    switch (random.bounded(3)) {
    case 0: return piece.toUpper();
    case 1: return piece.toLower();
    default: return piece;
    }
}

class SearchIndexImageTest : public testing::Test {
protected:
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

TEST(ContentHashTest, IsTheKnownHashOfKnownBytes) {
    // XXH64 with seed 0.
    EXPECT_EQ(ContentHash("", 0), 0xEF46DB3751D8E999ULL);
    EXPECT_EQ(ContentHash("a", 1), 0xD24EC4F1A98C6E5BULL);
    EXPECT_EQ(ContentHash("abc", 3), 0x44BC2CF5AD770999ULL);
    const QByteArray longer(100, 'x');
    EXPECT_NE(ContentHash(longer.constData(), 100), ContentHash(longer.constData(), 99));
}

TEST_F(SearchIndexImageTest, FindsWhatTestingEveryRowFinds) {
    for (int seed = 0; seed < 6; ++seed) {
        QRandomGenerator random(1000 + seed);
        const std::vector<Table> tables = RandomTables(random, 1 + seed * 2);
        const auto image = BuildImage(Path("index"), tables, 1 + seed % 3);
        ASSERT_TRUE(image);
        ASSERT_TRUE(image->ContentIsWhole());
        const SearchIndexContent content(image);
        int found = 0;
        for (int probe = 0; probe < 300; ++probe) {
            IndexQuery query;
            query.typed = RandomNeedle(random, tables);
            for (bool& tested : query.tested)
                tested = probe < 100 || random.bounded(3) != 0;
            for (const Table& table : tables) {
                if (random.bounded(5) != 0)
                    query.tables << table.name;
            }
            std::vector<IndexAnswer> answers;
            ASSERT_TRUE(content.Answer(query, answers));
            ASSERT_EQ(answers.size(), size_t(query.tables.size()));
            if (TextMatcher(query.typed).wanted().size() < 3) {
                for (const IndexAnswer& answer : answers)
                    EXPECT_FALSE(answer.answered);
                continue;
            }
            const std::vector<IndexAnswer> expected = Scanned(tables, query, {});
            for (size_t t = 0; t < answers.size(); ++t) {
                ASSERT_TRUE(answers[t].answered);
                ASSERT_EQ(answers[t].names, expected[t].names)
                    << "seed " << seed << " probe " << probe << " " << query.typed.toStdString()
                    << " in " << query.tables.at(qsizetype(t)).toStdString();
                found += int(expected[t].names.size());
            }
        }
        EXPECT_GT(found, 100) << "the probes find something";
    }
}

TEST_F(SearchIndexImageTest, RowsWrittenSinceTakeThePlaceOfTheImagesRows) {
    QRandomGenerator random(77);
    const std::vector<Table> tables = RandomTables(random, 4);
    auto content = std::make_shared<const SearchIndexContent>(BuildImage(Path("index"), tables, 2));
    std::map<QString, std::map<std::int64_t, Row>> changed;
    for (int step = 0; step < 40; ++step) {
        const Table& table = tables[random.bounded(quint32(tables.size()))];
        Row row;
        // An old row changed, or a new one behind the others.
        row.rowid = !table.rows.empty() && random.bounded(2) == 0
                        ? table.rows[random.bounded(quint32(table.rows.size()))].rowid
                        : 1000 + step;
        for (size_t k = 0; k < 4; ++k)
            row.texts[k] = RandomText(random, k == 0 ? 8 : 30);
        changed[table.name][row.rowid] = row;
        content = content->WithRow(table.name, row.rowid, ChangedRow{row.texts});
        for (int probe = 0; probe < 20; ++probe) {
            IndexQuery query;
            query.typed = RandomNeedle(random, tables);
            query.tested = {true, true, true, true};
            for (const Table& t : tables)
                query.tables << t.name;
            if (TextMatcher(query.typed).wanted().size() < 3)
                continue;
            std::vector<IndexAnswer> answers;
            ASSERT_TRUE(content->Answer(query, answers));
            const std::vector<IndexAnswer> expected = Scanned(tables, query, changed);
            for (size_t t = 0; t < answers.size(); ++t)
                ASSERT_EQ(answers[t].names, expected[t].names)
                    << "step " << step << " " << query.typed.toStdString();
        }
    }
    EXPECT_EQ(content->changedRows(), [&] {
        size_t rows = 0;
        for (const auto& [table, written] : changed)
            rows += written.size();
        return rows;
    }());
}

TEST_F(SearchIndexImageTest, AnEmptyCatalogAndTablesItDoesNotHold) {
    const auto image = BuildImage(Path("index"), {Table{QStringLiteral("_Leer"), {}}}, 1);
    ASSERT_TRUE(image);
    const SearchIndexContent content(image);
    IndexQuery query{QStringLiteral("abc"),
                     {true, true, true, true},
                     {QStringLiteral("_Leer"), QStringLiteral("_Neu")}};
    std::vector<IndexAnswer> answers;
    ASSERT_TRUE(content.Answer(query, answers));
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(answers[0].answered);
    EXPECT_TRUE(answers[0].names.isEmpty());
    EXPECT_FALSE(answers[1].answered) << "a table made after the index is read row by row";
}

TEST_F(SearchIndexImageTest, TheStampComesBackAsWritten) {
    const Stamp stamp{1, 2, 3, -4, 5, 6};
    const auto image = BuildImage(Path("index"), {Table{QStringLiteral("_A"), {}}}, 1, stamp);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->stamp(), stamp);
}

// Every byte of a small index changed in turn, and the file cut at every length: the index is
// refused, or its content hash tells, or (where no hash covers the change) its answers stay
// those of a search that reads nothing it should not; it never crashes.
TEST_F(SearchIndexImageTest, DamageIsFoundAndNeverReadBeyondTheFile) {
    QRandomGenerator random(5);
    const std::vector<Table> tables = RandomTables(random, 2, 6, 12);
    const QString path = Path("index");
    ASSERT_TRUE(BuildImage(path, tables, 2));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    IndexQuery query{QStringLiteral("ss"), {true, true, true, true}, {}};
    for (const Table& table : tables)
        query.tables << table.name;
    const auto answer = [&](const QByteArray& bytes, bool& refused, bool& hashTells) {
        const QString damaged = Path("damaged");
        QFile out(damaged);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        auto mapped = std::make_shared<MappedFile>();
        EXPECT_TRUE(mapped->Open(damaged));
        IndexFault fault = IndexFault::None;
        const auto image = SearchIndexImage::Open(mapped, &fault);
        refused = !image;
        hashTells = image && !image->ContentIsWhole();
        if (image) {
            const SearchIndexContent content(image);
            std::vector<IndexAnswer> answers;
            for (const char* typed : {"sss", "bes", "ä.s", "eee ", "()\""}) {
                query.typed = QString::fromUtf8(typed);
                content.Answer(query, answers); // may say it is damaged; must not crash
            }
        }
    };
    int found = 0;
    for (qsizetype at = 0; at < whole.size(); ++at) {
        QByteArray bytes = whole;
        bytes[at] = char(bytes.at(at) ^ (1 + int(random.bounded(255))));
        bool refused = false;
        bool hashTells = false;
        answer(bytes, refused, hashTells);
        EXPECT_TRUE(refused || hashTells) << "a changed byte at " << at << " goes unnoticed";
        found += refused || hashTells ? 1 : 0;
    }
    EXPECT_EQ(found, whole.size());
    for (qsizetype length = 0; length < whole.size(); ++length) {
        bool refused = false;
        bool hashTells = false;
        answer(whole.left(length), refused, hashTells);
        EXPECT_TRUE(refused) << "cut at " << length;
    }
}

TEST_F(SearchIndexImageTest, AFileOfAnotherKindIsForeignAndAnotherFormatIsSaidSo) {
    const QString path = Path("other");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray(4096, 'x'));
    out.close();
    auto mapped = std::make_shared<MappedFile>();
    ASSERT_TRUE(mapped->Open(path));
    IndexFault fault = IndexFault::None;
    EXPECT_FALSE(SearchIndexImage::Open(mapped, &fault));
    EXPECT_EQ(fault, IndexFault::Foreign);

    ASSERT_TRUE(BuildImage(Path("index"), {Table{QStringLiteral("_A"), {}}}, 1));
    QFile index(Path("index"));
    ASSERT_TRUE(index.open(QIODevice::ReadWrite));
    index.seek(12); // the format's version
    const std::uint32_t version = searchindex::kFormatVersion + 1;
    index.write(reinterpret_cast<const char*>(&version), sizeof version);
    index.close();
    auto again = std::make_shared<MappedFile>();
    ASSERT_TRUE(again->Open(Path("index")));
    EXPECT_FALSE(SearchIndexImage::Open(again, &fault));
    EXPECT_EQ(fault, IndexFault::Version);
}

} // namespace
} // namespace qh
