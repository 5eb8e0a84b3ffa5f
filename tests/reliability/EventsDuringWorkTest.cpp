#include "TestSupport.h"
#include "browser/BoxText.h"
#include "core/AppState.h"
#include "core/EventPump.h"
#include "search/SearchDialog.h"
#include "uikit/Heading.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QScopedValueRollback>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace qh {
namespace {

constexpr int kTables = 10;
constexpr int kRows = 2000;

// Names say which table they belong to, so a row under the wrong category shows.
void FillLargeCatalog(const CatalogFixture& catalog) {
    for (int t = 0; t < kTables; ++t) {
        const QString table = QStringLiteral("_T") + QString::number(t);
        std::vector<Entry> rows;
        for (int r = 0; r < kRows; ++r)
            rows.push_back(Entry::Full(QStringLiteral("T") + QString::number(t) +
                                       QStringLiteral("_") + QString::number(r)));
        catalog.AddCategory(table, rows);
    }
    catalog.AddLog(
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
}

void ExpectConsistent(WindowDriver& driver) {
    QTreeWidget* tree = driver.ui().TV;
    for (int c = 0; c < tree->topLevelItemCount(); ++c) {
        QTreeWidgetItem* category = tree->topLevelItem(c);
        const QString prefix = category->text(0).mid(1) + QLatin1Char('_');
        for (int e = 0; e < category->childCount(); ++e)
            ASSERT_TRUE(category->child(e)->text(0).startsWith(prefix))
                << category->child(e)->text(0).toStdString() << " under "
                << category->text(0).toStdString();
    }
    const QString heading = driver.Heading();
    if (HeadingColor(driver.ui().lbl[0]) == kRed && !driver.BoxTexts().at(0).isEmpty()) {
        const QString name = heading.mid(heading.indexOf(QLatin1Char('.')) + 1);
        EXPECT_EQ(driver.BoxTexts().at(0), QStringLiteral("Beschreibung von ") + name)
            << heading.toStdString();
    }
}

// Fires the events a restless user would: reloads, clicks, menu items, the search dialog.
class Disturber {
public:
    Disturber(WindowDriver& driver, FakeDialogs& dialogs, quint32 seed)
        : mDriver(driver), mRandom(seed) {
        dialogs.onModal = [this](QDialog& dialog) {
            if (auto* search = qobject_cast<SearchDialog*>(&dialog)) {
                search->txt->setText(QStringLiteral("t3_1"));
                QTest::keyClick(search->txt, Qt::Key_Return);
                if (search->lb->count() > 0 && mRandom.bounded(2) == 0) {
                    search->lb->setCurrentRow(0);
                    search->JumpToSelectedHit();
                }
            }
        };
        QObject::connect(&mTimer, &QTimer::timeout, [this] { Fire(); });
    }
    void Start() { mTimer.start(7); }
    void Stop() { mTimer.stop(); }
    int fired = 0;

private:
    void Fire() {
        if (mFiring)
            return;
        const QScopedValueRollback guard(mFiring, true);
        ++fired;
        MainUi& ui = mDriver.ui();
        switch (mRandom.bounded(8)) {
        case 0: QTest::keyClick(ui.TV, Qt::Key_F5); break;
        case 1:
        case 2: {
            QTreeWidget* tree = ui.TV;
            if (tree->topLevelItemCount() == 0)
                break;
            QTreeWidgetItem* category =
                tree->topLevelItem(int(mRandom.bounded(tree->topLevelItemCount())));
            QTreeWidgetItem* node =
                category->childCount()
                    ? category->child(int(mRandom.bounded(category->childCount())))
                    : category;
            tree->setCurrentItem(node);
            emit tree->itemClicked(node, 0);
            break;
        }
        case 3: ui.mnuRandomSearch->trigger(); break;
        case 4: QTest::keyClick(ui.TV, Qt::Key_F1); break;
        case 5: ui.mnuHelpDebug->trigger(); break;
        case 6: QTest::keyClick(ui.TV, Qt::Key_F3); break;
        case 7: ui.TS->setCurrentIndex(int(mRandom.bounded(2))); break;
        }
    }

    WindowDriver& mDriver;
    QRandomGenerator mRandom;
    QTimer mTimer;
    bool mFiring = false;
};

TEST(EventsDuringWork, DuringTheLoadTheSearchAndTheHistory) {
    CatalogFixture catalog;
    FillLargeCatalog(catalog);
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    Disturber disturber(driver, dialogs, 4711);
    disturber.Start();
    ASSERT_TRUE(driver.Load());
    ExpectConsistent(driver);
    // The work is done again until the user has struck often enough, however fast it runs.
    for (int round = 0; round < 200 && disturber.fired <= 50; ++round) {
        driver.ui().mnuReadDatabase->trigger();
        ExpectConsistent(driver);

        bool searched = false;
        dialogs.onModal = [&](QDialog& dialog) {
            auto& search = static_cast<SearchDialog&>(dialog);
            search.txt->setText(QStringLiteral("public"));
            QTest::keyClick(search.txt, Qt::Key_Return);
            searched = true;
        };
        driver.ui().mnuSearch1->trigger();
        EXPECT_TRUE(searched);
        driver.ui().mnuHistory->trigger();
    }
    disturber.Stop();
    EXPECT_GT(disturber.fired, 50);
    ExpectConsistent(driver);
    EXPECT_EQ(driver.ui().TV->topLevelItemCount(), kTables);
    EXPECT_FALSE(driver.state().gBusy);
}

TEST(EventsDuringWork, ClosingDuringAReloadSearchOrHistoryEndsCleanly) {
    for (int work = 0; work < 3; ++work) {
        CatalogFixture catalog;
        FillLargeCatalog(catalog);
        FakeDialogs dialogs;
        WindowDriver driver(catalog);
        ASSERT_TRUE(driver.Load());
        int pumps = 0;
        SetDoEventsHook([&] {
            if (++pumps == 200)
                QTimer::singleShot(0, &driver.window(), [&] { driver.window().close(); });
        });
        if (work == 0)
            driver.ui().mnuReadDatabase->trigger();
        if (work == 1) {
            dialogs.onModal = [&](QDialog& dialog) {
                auto& search = static_cast<SearchDialog&>(dialog);
                search.txt->setText(QStringLiteral("zzz"));
                QTest::keyClick(search.txt, Qt::Key_Return);
            };
            driver.ui().mnuSearch1->trigger();
            driver.window().close();
        }
        if (work == 2)
            driver.ui().mnuHistory->trigger();
        SetDoEventsHook(nullptr);
        EXPECT_FALSE(driver.window().isVisible()) << work;
        EXPECT_FALSE(driver.state().gConnection) << work;
        EXPECT_TRUE(dialogs.viewerPaths.isEmpty()) << "no report from a closed window";
    }
}

} // namespace
} // namespace qh
