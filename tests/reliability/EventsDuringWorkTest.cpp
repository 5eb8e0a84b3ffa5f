#include "TestSupport.h"
#include "browser/BoxText.h"
#include "browser/CatalogLoader.h"
#include "catalogdb/CatalogStore.h"
#include "catalogdb/Connection.h"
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
#include <array>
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

// The work under way when a disturbance came.
enum class Work { Load, Reload, Search, History };

const char* WorkName(Work work) {
    static const char* const names[] = {"load", "reload", "search", "history"};
    return names[int(work)];
}

// Fires the events a restless user would, at the work's own pump points: at every k-th pump a
// reload, a click on an entry, the random entry, a help page, the search dialog or a tab. Each
// disturbance is posted, so that it runs inside the pump as a user's event would, and it
// records what it did and what the window showed right after it.
class Disturber {
public:
    static constexpr int kKinds = 7;

    Disturber(WindowDriver& driver, FakeDialogs& dialogs, quint32 seed)
        : mDriver(driver), mDialogs(dialogs), mRandom(seed) {
        SetDoEventsHook([this] {
            if (mEvery > 0 && !mFiring && ++mPumps % mEvery == 0)
                QMetaObject::invokeMethod(
                    &mDriver.window(), [this] { Fire(); }, Qt::QueuedConnection);
        });
    }
    ~Disturber() { SetDoEventsHook(nullptr); }

    // From now on, a disturbance at every `every`-th pump during `work`; 0 for none.
    void During(Work work, int every) {
        mWork = work;
        mEvery = every;
        mPumps = 0;
    }
    int fired(Work work) const { return mFired[size_t(work)]; }
    int fired(Work work, int kind) const { return mKinds[size_t(work)][size_t(kind)]; }
    int searches = 0;        // search dialogs a disturbance opened and ran
    int entriesShown = 0;    // clicks on an entry that showed it
    int busyReloads = 0;     // reloads asked for while a load ran
    int reloads = 0;         // reloads asked for while no load ran and the window was not busy
    int refusedSearches = 0; // F3 while the window was busy

private:
    void Fire() {
        if (mFiring)
            return;
        const QScopedValueRollback guard(mFiring, true);
        ++mFired[size_t(mWork)];
        MainUi& ui = mDriver.ui();
        const int kind = mNext++ % kKinds; // every kind in turn, so each one comes in every work
        ++mKinds[size_t(mWork)][size_t(kind)];
        SCOPED_TRACE(std::string("disturbance ") + std::to_string(kind) + " during the " +
                     WorkName(mWork));
        switch (kind) {
        case 0: {
            // A reload asked for during a load is refused: the load under way goes on. Else,
            // and when the window is not busy, the reload runs to its end within the key press.
            const bool loading = mDriver.window().loader().IsLoading();
            const bool busy = mDriver.state().gBusy;
            QTest::keyClick(ui.TV, Qt::Key_F5);
            if (loading) {
                ++busyReloads;
                EXPECT_TRUE(mDriver.window().loader().IsLoading());
            } else if (!busy) {
                ++reloads;
                EXPECT_FALSE(mDriver.window().loader().IsLoading());
                EXPECT_EQ(ui.TV->topLevelItemCount(), kTables);
            }
            break;
        }
        case 1: {
            QTreeWidget* tree = ui.TV;
            if (tree->topLevelItemCount() == 0)
                break;
            QTreeWidgetItem* category =
                tree->topLevelItem(int(mRandom.bounded(tree->topLevelItemCount())));
            if (category->childCount() == 0)
                break;
            QTreeWidgetItem* node = category->child(int(mRandom.bounded(category->childCount())));
            const QString name = node->text(0);
            tree->setCurrentItem(node);
            emit tree->itemClicked(node, 0);
            // The click shows the entry clicked, with its own texts.
            if (mDriver.Heading().endsWith(QLatin1Char('.') + name)) {
                ++entriesShown;
                EXPECT_EQ(mDriver.BoxTexts().at(0), QStringLiteral("Beschreibung von ") + name);
            }
            break;
        }
        case 2: ui.mnuRandomSearch->trigger(); break;
        case 3: QTest::keyClick(ui.TV, Qt::Key_F1); break;
        case 4: ui.mnuHelpDebug->trigger(); break;
        case 5: {
            const auto userSearch = std::move(mDialogs.onModal);
            mDialogs.onModal = [this](QDialog& dialog) {
                auto* search = qobject_cast<SearchDialog*>(&dialog);
                if (!search)
                    return;
                search->txt->setText(QStringLiteral("t3_1"));
                QTest::keyClick(search->txt, Qt::Key_Return);
                ++searches;
                if (search->lb->count() > 0 && mRandom.bounded(2) == 0) {
                    search->lb->setCurrentRow(0);
                    search->JumpToSelectedHit();
                }
            };
            // The keys do nothing while the window is busy (its start-up load); else F3 opens
            // the search dialog, whose search runs.
            const bool busy = mDriver.state().gBusy;
            const int before = searches;
            QTest::keyClick(ui.TV, Qt::Key_F3);
            mDialogs.onModal = userSearch;
            EXPECT_EQ(searches - before, busy ? 0 : 1);
            refusedSearches += busy ? 1 : 0;
            break;
        }
        case 6: {
            const int tab = int(mRandom.bounded(2));
            ui.TS->setCurrentIndex(tab);
            EXPECT_EQ(ui.TS->currentIndex(), tab);
            break;
        }
        }
        ExpectConsistent(mDriver);
    }

    WindowDriver& mDriver;
    FakeDialogs& mDialogs;
    QRandomGenerator mRandom;
    Work mWork = Work::Load;
    int mEvery = 0;
    int mPumps = 0;
    int mNext = 0;
    bool mFiring = false;
    std::array<int, 4> mFired{};
    std::array<std::array<int, kKinds>, 4> mKinds{};
};

// The catalog has 10 tables of 2000 entries: a load pumps once per 16 entries, a search and the
// history once per entry. The disturbances come at every k-th pump, about fourteen per work.
TEST(EventsDuringWork, DuringTheLoadTheSearchAndTheHistory) {
    CatalogFixture catalog;
    FillLargeCatalog(catalog);
    FakeDialogs dialogs;
    WindowDriver driver(catalog);
    Disturber disturber(driver, dialogs, 4711);
    disturber.During(Work::Load, 90);
    ASSERT_TRUE(driver.Load());
    ExpectConsistent(driver);
    disturber.During(Work::Reload, 90);
    driver.ui().mnuReadDatabase->trigger();
    ExpectConsistent(driver);

    bool searched = false;
    dialogs.onModal = [&](QDialog& dialog) {
        auto& search = static_cast<SearchDialog&>(dialog);
        // Two letters: no index answers them, so the search reads every row.
        search.txt->setText(QStringLiteral("pu"));
        disturber.During(Work::Search, 1400);
        QTest::keyClick(search.txt, Qt::Key_Return);
        disturber.During(Work::Search, 0);
        searched = true;
        EXPECT_EQ(search.lb->count(), kTables * kRows) << "every entry is a hit";
    };
    driver.ui().mnuSearch1->trigger();
    EXPECT_TRUE(searched);
    disturber.During(Work::History, 1400);
    driver.ui().mnuHistory->trigger();
    disturber.During(Work::History, 0);

    for (const Work work : {Work::Load, Work::Reload, Work::Search, Work::History}) {
        SCOPED_TRACE(WorkName(work));
        EXPECT_GE(disturber.fired(work), Disturber::kKinds);
        for (int kind = 0; kind < Disturber::kKinds; ++kind)
            EXPECT_GE(disturber.fired(work, kind), 1) << "kind " << kind;
    }
    // What the disturbances did: the loads refused the reloads asked for during them, clicks
    // showed their entries, the search dialogs they opened ran their searches.
    EXPECT_GE(disturber.busyReloads, 2);
    EXPECT_GE(disturber.reloads, 1);
    EXPECT_GE(disturber.entriesShown, 1);
    EXPECT_EQ(disturber.refusedSearches, disturber.fired(Work::Load, 5));
    EXPECT_GE(disturber.searches, 3);
    std::printf("disturbances: load %d, reload %d, search %d, history %d; reloads: %d refused "
                "during a load, %d run; %d entries shown; %d searches run, %d refused\n",
                disturber.fired(Work::Load), disturber.fired(Work::Reload),
                disturber.fired(Work::Search), disturber.fired(Work::History),
                disturber.busyReloads, disturber.reloads, disturber.entriesShown,
                disturber.searches, disturber.refusedSearches);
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
            // Row by row however soon the search's index is ready: closed while rows are read.
            driver.state().gConnection->store()->UseSearchIndex(false);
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
