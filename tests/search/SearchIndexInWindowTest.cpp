// The search's index as the window uses it: made when the search is opened, answering the
// dialog's searches with what reading every row finds, and what the status line says of it.
#include "TestSupport.h"
#include "core/AppState.h"
#include "search/SearchDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qh {
namespace {

class SearchIndexInWindow : public testing::Test {
protected:
    void SearchFor(SearchDialog& dialog, const QString& text) {
        dialog.txt->setFocus();
        dialog.txt->clear();
        driver.Type(dialog.txt, text);
        driver.Key(dialog.txt, Qt::Key_Return);
    }
    void Settle() { driver.state().gConnection->store()->SettleSearchIndex(); }
    QString IndexPath() const { return catalog.dbPath() + QStringLiteral(".suchindex"); }

    CatalogFixture catalog;
    FakeDialogs dialogs;
    WindowDriver driver{catalog};
};

TEST_F(SearchIndexInWindow, TheSearchOpenedMakesTheIndexWhichGivesTheSameHits) {
    catalog.AddStandardCatalog();
    ASSERT_TRUE(driver.Load());
    EXPECT_FALSE(QFileInfo::exists(IndexPath())) << "the start makes no index";
    driver.WithSearchDialog(dialogs, [&](SearchDialog& d) {
        SearchFor(d, QStringLiteral("mid"));
        const QStringList read = test::ListLines(d.lb);
        const QString line = d.lbl->text();
        Settle();
        EXPECT_TRUE(QFileInfo::exists(IndexPath()));
        SearchFor(d, QStringLiteral("MID"));
        EXPECT_EQ(test::ListLines(d.lb), read);
        EXPECT_EQ(d.lbl->text(), line);
        EXPECT_TRUE(read.contains(QStringLiteral("Strings.Mid")));
    });
    EXPECT_EQ(driver.ui().lblOver->text(), QStringLiteral("5 Funktionen/subs in 3 Kategorien"))
        << "a small catalog's index is made without a word";
}

// A damaged index is said in the status line when the search is opened, and stays said until
// the next load; the search meanwhile reads every row and finds the same.
TEST_F(SearchIndexInWindow, ADamagedIndexIsSaidInTheStatusLine) {
    catalog.AddStandardCatalog();
    WriteFile(IndexPath(), QByteArray(4096, 'x'));
    ASSERT_TRUE(driver.Load());
    driver.WithSearchDialog(dialogs, [&](SearchDialog& d) {
        SearchFor(d, QStringLiteral("left"));
        EXPECT_EQ(test::ListLines(d.lb), QStringList{QStringLiteral("Strings.Left")});
    });
    const QString said = driver.ui().lblOver->text();
    EXPECT_EQ(said, QStringLiteral("Der Suchindex war beschädigt und wird neu aufgebaut."));
    Settle();
    QCoreApplication::processEvents(); // the word that it is ready

    EXPECT_EQ(driver.ui().lblOver->text(), said) << "ready, the word of the damage stays";
    driver.Key(driver.ui().TV, Qt::Key_F5);
    EXPECT_EQ(driver.ui().lblOver->text(), QStringLiteral("5 Funktionen/subs in 3 Kategorien"));
    EXPECT_EQ(ReadFile(IndexPath() + QStringLiteral(".beiseite")), QByteArray(4096, 'x'));
}

// A catalog large enough that a search would notice says that its index is being made, until
// it is ready.
TEST_F(SearchIndexInWindow, ALargeCatalogSaysItsIndexIsBeingMadeUntilReady) {
    std::vector<Entry> entries;
    for (int e = 0; e < 50000; ++e)
        entries.push_back(Entry::Full(QStringLiteral("Eintrag") + QString::number(e)));
    catalog.AddCategory(QStringLiteral("_Viele"), entries);
    ASSERT_TRUE(driver.Load());
    const QString counts = driver.ui().lblOver->text();
    ASSERT_EQ(counts, QStringLiteral("50000 Funktionen/subs in 1 Kategorien"));
    driver.WithSearchDialog(dialogs, [&](SearchDialog&) {});
    EXPECT_EQ(driver.ui().lblOver->text(),
              QStringLiteral("Der Suchindex wird aufgebaut; bis dahin liest „Suchen“ jeden "
                             "Eintrag."));
    Settle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver.ui().lblOver->text() == counts; }, 30000))
        << driver.ui().lblOver->text().toStdString();
}

} // namespace
} // namespace qh
