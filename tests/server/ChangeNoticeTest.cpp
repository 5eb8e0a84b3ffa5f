// A notice on the catalog's channel is only a hint: any login of the server can send one with a
// bare NOTIFY. The window says „Der Katalog wurde geändert“ only when the catalog's change
// counter moved since its last load and its own saves, and it learns of a change made while its
// connection was gone.
#include "ServerFaultTools.h"
#include "TcpRelay.h"
#include "TestSupport.h"
#include "catalogdb/server/ChangeCounter.h"
#include "catalogdb/server/PgSession.h"
#include "catalogdb/server/ServerStore.h"
#include "core/AppState.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace qh {
namespace {

const QString kStrings = QStringLiteral("_Strings");
const QString kChanged = QStringLiteral("Der Katalog wurde geändert – F5 lädt neu.");
const QString kInterrupted =
    QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen – F5 verbindet neu.");
const QString kCounts = QStringLiteral("5 Funktionen/subs in 3 Kategorien");

void WriteKatalogConf(const QString& folder, const QString& conninfo) {
    WriteFile(folder + QStringLiteral("/Katalog.conf"),
              (QStringLiteral("postgresql=") + conninfo + QLatin1Char('\n')).toUtf8());
}

class ChangeNotices : public testing::Test {
protected:
    void SetUp() override {
        catalog.AddStandardCatalog();
        // As scripts/pg-setup.sh sets it up.
        catalog.Exec(QString::fromUtf8(ChangeCounter::SetupSql()));
        catalog.Exec(QString::fromUtf8(ChangeCounter::WatchSql()));
        ASSERT_GT(relay.port(), 0);
        WriteKatalogConf(catalog.dir(), test::ThroughRelay(catalog.conninfo(), relay.port()));
    }
    // Another login sends a notice on the channel, and nothing else.
    void BareNotify() const {
        catalog.Exec(QStringLiteral("NOTIFY ") + QString::fromLatin1(ServerStore::kChannel) +
                     QStringLiteral(", '_Strings'"));
    }
    // Whatever the server sent the window has come in and was acted on: a click on an entry is
    // a statement, whose answer comes after every notice committed before it.
    void Settle(WindowDriver& driver) const {
        driver.ClickNode(kStrings, QStringLiteral("Left"));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    CatalogFixture catalog{Engine::Postgres};
    test::TcpRelay relay{test::RelayTarget(SharedPgServer())};
    FakeDialogs dialogs;
};

TEST_F(ChangeNotices, ABareNoticeSaysNothingAndARealChangeIsTold) {
    WindowDriver driver(catalog, QStringLiteral("work"));
    ASSERT_TRUE(driver.Load());
    ASSERT_TRUE(driver.state().gConnection->server()->changeMarkCounts());
    QLabel* line = driver.ui().lblOver;

    BareNotify();
    Settle(driver);
    EXPECT_EQ(line->text(), kCounts) << "a notice without a change";

    // The window's own save, and a bare notice after it: still no news.
    driver.ClickMenuItem(driver.ui().mnuFile, driver.ui().mnuEdit);
    driver.TypeIntoFocus(QStringLiteral(" selbst"));
    driver.Click(driver.ui().butOK);
    ASSERT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text.toStdString();
    BareNotify();
    Settle(driver);
    EXPECT_EQ(line->text(), kCounts) << "the own save is no news";

    // Another copy saves: told.
    catalog.SaveAsAnotherCopy(kStrings, QStringLiteral("Mid"), QStringLiteral("von B"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return line->text() == kChanged; }, 30000))
        << line->text().toStdString();
    // F5 shows it and the line says the counts again; a bare notice after it says nothing.
    driver.KeyIntoFocus(Qt::Key_F5);
    EXPECT_EQ(line->text(), kCounts);
    BareNotify();
    Settle(driver);
    EXPECT_EQ(line->text(), kCounts);
}

TEST_F(ChangeNotices, AChangeWhileTheConnectionWasGoneIsToldOnceItIsBack) {
    WindowDriver driver(catalog);
    ASSERT_TRUE(driver.Load());
    QLabel* line = driver.ui().lblOver;
    relay.CutAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return line->text() == kInterrupted; }, 30000));
    // Meanwhile another program changes the catalog; its notice never reaches the window.
    catalog.Exec(QStringLiteral("UPDATE \"_Strings\" SET \"Hinweise\" = 'neu' WHERE "
                                "\"Function\" = 'Trim'"));
    driver.ClickNode(kStrings, QStringLiteral("Left"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return line->text() == kChanged; }, 30000))
        << line->text().toStdString();

    // Cut again with nothing changed: back to the counts.
    driver.KeyIntoFocus(Qt::Key_F5);
    ASSERT_EQ(line->text(), kCounts);
    relay.CutAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return line->text() == kInterrupted; }, 30000));
    driver.ClickNode(kStrings, QStringLiteral("Mid"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return line->text() == kCounts; }, 30000))
        << line->text().toStdString();
}

} // namespace
} // namespace qh
