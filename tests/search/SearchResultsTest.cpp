// What the search finds, against the search as it was first written (every text lowered, then
// looked into; rows in the German order of their names), on random catalogs; where a hit leads;
// and a search that could not read every table.
#include "TestSupport.h"
#include "catalogdb/CatalogStore.h"
#include "catalogdb/Connection.h"
#include "catalogdb/GermanOrder.h"
#include "core/AppState.h"
#include "core/EventPump.h"
#include "search/SearchDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRandomGenerator>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace qh {
namespace {

class SearchResults : public testing::TestWithParam<Engine> {
protected:
    // Opens the dialog with F3 and runs `script` while it is open.
    void WithDialog(WindowDriver& driver, const std::function<void(SearchDialog&)>& script) {
        driver.WithSearchDialog(dialogs, script);
    }
    void SearchFor(WindowDriver& driver, SearchDialog& dialog, const QString& text) {
        dialog.txt->setFocus();
        dialog.txt->clear();
        driver.Type(dialog.txt, text);
        driver.Key(dialog.txt, Qt::Key_Return);
    }

    CatalogFixture catalog{GetParam()};
    FakeDialogs dialogs;
};

// Letters of the catalog's texts: umlauts, ß and its capital, letters that lower oddly.
const QString kLetters = QStringLiteral("aAbBeEsSlLtTäÄöÖüÜßẞéİiµ._ ");

QString RandomText(QRandomGenerator& random, int most) {
    QString text;
    const int length = int(random.bounded(most + 1));
    for (int i = 0; i < length; ++i)
        text += kLetters.at(int(random.bounded(int(kLetters.size()))));
    return text;
}

// A row as the search sees it: the four tested columns, null read as empty.
struct Row {
    QString name;
    QString declaration;
    QString example;
    QString description;
};

TEST_P(SearchResults, FindsWhatLoweringEveryTextFoundOnRandomCatalogs) {
    QRandomGenerator random(4711 + int(GetParam()));
    std::map<QString, std::vector<Row>> tables;
    for (int t = 0; t < 4; ++t) {
        const QString table = QStringLiteral("_") + RandomText(random, 3) + QString::number(t);
        std::vector<Entry> entries;
        std::vector<Row>& rows = tables[table];
        const int count = int(random.bounded(25));
        for (int e = 0; e < count; ++e) {
            Entry entry;
            // Twins in another case, equal names and names without a row's worth of text.
            entry.name = e > 0 && random.bounded(4) == 0 ? rows.back().name.toUpper()
                                                         : RandomText(random, 6);
            if (random.bounded(10) == 0)
                entry.name.reset();
            entry.declaration = RandomText(random, 12);
            entry.example =
                random.bounded(5) == 0 ? std::optional<QString>() : RandomText(random, 20);
            entry.description = RandomText(random, 30);
            entry.arguments = QStringLiteral("nicht durchsucht");
            entries.push_back(entry);
            rows.push_back({entry.name.value_or(QString()), entry.declaration.value_or(QString()),
                            entry.example.value_or(QString()),
                            entry.description.value_or(QString())});
        }
        catalog.AddCategory(table, entries);
    }
    WindowDriver driver(catalog);
    ASSERT_TRUE(driver.Load());
    const QStringList listing = driver.state().gCategoryTables;

    // The search as first written.
    const auto expected = [&](const QString& wanted, const std::array<bool, 4>& ticked) {
        QStringList lines;
        for (const QString& table : listing) {
            std::vector<Row> rows = tables[table];
            std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
                return GermanCompare(a.name, b.name) < 0;
            });
            for (const Row& row : rows) {
                const QString columns[] = {row.name, row.declaration, row.example, row.description};
                for (size_t c = 0; c < 4; ++c) {
                    if (ticked[c] && columns[c].toLower().contains(wanted.toLower())) {
                        lines << table.mid(1) + QLatin1Char('.') + row.name;
                        break;
                    }
                }
            }
        }
        return lines;
    };

    qsizetype found = 0;
    WithDialog(driver, [&](SearchDialog& d) {
        for (int probe = 0; probe < 40; ++probe) {
            std::array<bool, 4> ticked{};
            for (size_t c = 0; c < 4; ++c) {
                ticked[c] = probe < 10 || random.bounded(3) != 0;
                d.chk[c]->setChecked(ticked[c]);
            }
            QString wanted = RandomText(random, 2);
            if (probe % 2 == 0) { // a piece of a text, in another case
                const std::vector<Row>& rows = tables[listing.at(probe % listing.size())];
                if (!rows.empty()) {
                    const QString& text = rows[random.bounded(quint32(rows.size()))].description;
                    const int from = int(random.bounded(int(text.size()) + 1));
                    wanted = text.mid(from, 1 + int(random.bounded(4)));
                    wanted = probe % 4 == 0 ? wanted.toUpper() : wanted.toLower();
                }
            }
            if (wanted.isEmpty())
                continue;
            SearchFor(driver, d, wanted);
            const QStringList lines = expected(wanted, ticked);
            found += lines.size();
            ASSERT_EQ(test::ListLines(d.lb), lines) << wanted.toStdString() << " probe " << probe;
            EXPECT_TRUE(d.lbl->text().startsWith(QString::number(lines.size()) + QLatin1Char(' ')))
                << d.lbl->text().toStdString();
        }
    });
    EXPECT_GT(found, 40) << "the probes find something";
}

// Tables "_Ver.Alt" (row "Foo") and "_Ver" (row "Alt.Foo") give the same caption; each hit
// opens the row it was found in.
TEST_P(SearchResults, AHitOpensTheRowItWasFoundIn) {
    Entry alt = Entry::Full(QStringLiteral("Alt.Foo"));
    alt.description = QStringLiteral("foo in _Ver");
    Entry foo = Entry::Full(QStringLiteral("Foo"));
    foo.description = QStringLiteral("foo in _Ver.Alt");
    catalog.AddCategory(QStringLiteral("_Ver"), {alt});
    catalog.AddCategory(QStringLiteral("_Ver.Alt"), {foo});
    catalog.AddCategory(QStringLiteral("_Solo.Punkt"), {Entry::Full(QStringLiteral("Bar"))});
    WindowDriver driver(catalog);
    ASSERT_TRUE(driver.Load());
    struct Case {
        const char* text;
        int line;
        const char* table;
        const char* description;
    };
    for (const Case& c :
         {Case{"foo", 0, "_Ver", "foo in _Ver"}, Case{"foo", 1, "_Ver.Alt", "foo in _Ver.Alt"},
          Case{"bar", 0, "_Solo.Punkt", "Beschreibung von Bar"}}) {
        bool closed = false;
        WithDialog(driver, [&](SearchDialog& d) {
            SearchFor(driver, d, QString::fromUtf8(c.text));
            ASSERT_GT(d.lb->count(), c.line);
            const QRect rect = d.lb->visualItemRect(d.lb->item(c.line));
            QTest::mouseClick(d.lb->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
            QTest::mouseDClick(d.lb->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
            closed = !d.isVisible();
        });
        EXPECT_TRUE(closed) << c.table;
        EXPECT_EQ(driver.BoxTexts().at(0), QString::fromUtf8(c.description)) << c.table;
        QTreeWidgetItem* selected = driver.ui().TV->currentItem();
        ASSERT_TRUE(selected && selected->parent()) << c.table;
        EXPECT_EQ(selected->parent()->text(0), QString::fromUtf8(c.table));
    }
}

// Another program locks the catalog while the search runs: the tables read after that are
// missing, and the search says so instead of giving its count as the answer.
TEST_P(SearchResults, ASearchThatCouldNotReadEveryTableSaysSo) {
    if (GetParam() != Engine::Sqlite)
        GTEST_SKIP() << "a server cut off mid-search: ServerFaults";
    catalog.AddCategory(QStringLiteral("_A"),
                        {Entry::Full(QStringLiteral("Eins")), Entry::Full(QStringLiteral("Zwei"))});
    catalog.AddCategory(QStringLiteral("_B"), {Entry::Full(QStringLiteral("Drei"))});
    WindowDriver driver(catalog);
    ASSERT_TRUE(driver.Load());
    // The tables read row by row however soon the search's index is ready: the lock comes
    // while they are read.
    driver.state().gConnection->store()->UseSearchIndex(false);
    std::unique_ptr<WriteLock> lock;
    WithDialog(driver, [&](SearchDialog& d) {
        SetDoEventsHook([&] {
            if (!lock && d.IsSearching())
                lock = std::make_unique<WriteLock>(catalog.dbPath());
        });
        SearchFor(driver, d, QStringLiteral("public"));
        SetDoEventsHook(nullptr);
        ASSERT_TRUE(lock);
        EXPECT_EQ(test::ListLines(d.lb),
                  (QStringList{QStringLiteral("A.Eins"), QStringLiteral("A.Zwei")}));
        EXPECT_EQ(d.lbl->text(), QStringLiteral("Nicht vollständig: 2 gefunden"));
        EXPECT_LE(d.lbl->sizeHint().width(), d.lbl->width()) << "the words fit their label";
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(
            dialogs.messages[0].text.startsWith(QStringLiteral("Die Suche ist nicht vollständig")))
            << dialogs.messages[0].text.toStdString();
        EXPECT_EQ(dialogs.messages[0].icon, Dialogs::Icon::Warning);
        lock.reset();
        // With the lock gone, the same search is whole again.
        SearchFor(driver, d, QStringLiteral("public"));
        EXPECT_EQ(d.lbl->text(), QStringLiteral("3 Übereinstimmungen gefunden"));
        EXPECT_EQ(dialogs.messages.size(), 1u);
    });
}

INSTANTIATE_TEST_SUITE_P(Engines, SearchResults, testing::ValuesIn(AllEngines()), EngineCaseName());

} // namespace
} // namespace qh
