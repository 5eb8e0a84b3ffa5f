// The window's status line on a server catalog whose connection breaks: it says so, and once
// a statement ran on a new connection it says again what it said before, be it the counts of
// the load or the notice of a change elsewhere.
#include "ServerFaultTools.h"
#include "TcpRelay.h"
#include "TestSupport.h"
#include "core/AppState.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace qh {
namespace {

const QString kStrings = QStringLiteral("_Strings");
const QString kInterrupted =
    QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen – F5 verbindet neu.");
const QString kChanged = QStringLiteral("Der Katalog wurde geändert – F5 lädt neu.");
const QString kCounts = QStringLiteral("5 Funktionen/subs in 3 Kategorien");

void WriteKatalogConf(const QString& folder, const QString& conninfo) {
    WriteFile(folder + QStringLiteral("/Katalog.conf"),
              (QStringLiteral("postgresql=") + conninfo + QLatin1Char('\n')).toUtf8());
}

// How the status line reads before the connection breaks.
enum class Before { Counts, ChangedElsewhere };

class StatusLineOnServer : public testing::TestWithParam<Before> {
protected:
    void SetUp() override {
        catalog.AddStandardCatalog();
        ASSERT_GT(relay.port(), 0);
        WriteKatalogConf(catalog.dir(), test::ThroughRelay(catalog.conninfo(), relay.port()));
    }
    CatalogFixture catalog{Engine::Postgres};
    test::TcpRelay relay{test::RelayTarget(SharedPgServer())};
    FakeDialogs dialogs;
};

TEST_P(StatusLineOnServer, SaysWhatItSaidBeforeOnceAStatementRanOnANewConnection) {
    WindowDriver driver(catalog);
    ASSERT_TRUE(driver.Load());
    QLabel* line = driver.ui().lblOver;
    ASSERT_EQ(line->text(), kCounts);
    QString before = kCounts;
    if (GetParam() == Before::ChangedElsewhere) {
        catalog.SaveAsAnotherCopy(kStrings, QStringLiteral("Mid"), QStringLiteral("von B"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return line->text() == kChanged; }, 30000))
            << line->text().toStdString();
        before = kChanged;
    }

    // Every connection cut, as by a restart of the server: the window sees it while idle.
    relay.CutAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return line->text() == kInterrupted; }, 30000))
        << line->text().toStdString();

    // A click on an entry is an action of the user: it connects again and reads the entry.
    driver.ClickNode(kStrings, QStringLiteral("Left"));
    EXPECT_EQ(driver.BoxTexts().at(0), QStringLiteral("Beschreibung von Left"));
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return line->text() == before; }, 30000))
        << line->text().toStdString();

    // Broken again: the line says so again, and F5 writes the counts of the new load.
    relay.CutAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return line->text() == kInterrupted; }, 30000));
    driver.KeyIntoFocus(Qt::Key_F5);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text.toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(line->text(), kCounts);
}

INSTANTIATE_TEST_SUITE_P(Lines, StatusLineOnServer,
                         testing::Values(Before::Counts, Before::ChangedElsewhere),
                         [](const testing::TestParamInfo<Before>& info) {
                             return info.param == Before::Counts ? "Counts" : "ChangedElsewhere";
                         });

} // namespace
} // namespace qh
