// What a save costs on a server catalog: the save with the reload that follows it, counted in
// round trips to the server (each one a network's delay away from a workstation), for an edit
// and for a new entry, with what the window shows and the server holds afterwards.
#include "TestSupport.h"
#include "catalogdb/server/PgSession.h"
#include "core/AppState.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace qh {
namespace {

const QString kStrings = QStringLiteral("_Strings");

TEST(SaveRoundTrips, AnEditAndANewEntryWithTheirReloadTakeThreeRoundTripsEach) {
    CatalogFixture catalog(Engine::Postgres);
    catalog.AddStandardCatalog();
    FakeDialogs dialogs;
    WindowDriver driver(catalog, QStringLiteral("work"));
    ASSERT_TRUE(driver.Load());

    driver.ClickNode(kStrings, QStringLiteral("Left"));
    driver.ClickMenuItem(driver.ui().mnuFile, driver.ui().mnuEdit);
    driver.TypeIntoFocus(QStringLiteral(" geändert"));
    long long before = PgSession::RoundTrips();
    long long statements = PgSession::StatementsSent();
    driver.Click(driver.ui().butOK);
    const long long edit = PgSession::RoundTrips() - before;
    const long long editStatements = PgSession::StatementsSent() - statements;
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text.toStdString();
    EXPECT_FALSE(driver.state().gBusy);
    EXPECT_EQ(driver.BoxTexts().at(0), QStringLiteral("Beschreibung von Left geändert"));
    EXPECT_EQ(SharedPgServer().Query(catalog.database(),
                                     QStringLiteral("SELECT \"Beschreibung\" FROM \"_Strings\" "
                                                    "WHERE \"Function\" = 'Left'")),
              QStringLiteral("Beschreibung von Left geändert"));
    EXPECT_LE(edit, 3) << editStatements << " statements";

    driver.ChooseNew(dialogs, kStrings, QStringLiteral("Neu"));
    ASSERT_TRUE(driver.state().gBusy);
    driver.TypeEntry({QStringLiteral("Die neue"), QStringLiteral("Public Function Neu() As Long"),
                      QStringLiteral("keine"), QStringLiteral("Eine Zahl"), QStringLiteral("x")});
    before = PgSession::RoundTrips();
    statements = PgSession::StatementsSent();
    driver.Click(driver.ui().butOK);
    const long long added = PgSession::RoundTrips() - before;
    const long long addedStatements = PgSession::StatementsSent() - statements;
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text.toStdString();
    EXPECT_EQ(driver.ui().lblOver->text(), QStringLiteral("6 Funktionen/subs in 3 Kategorien"));
    EXPECT_EQ(driver.Heading(), QStringLiteral("Strings.Neu"));
    EXPECT_EQ(driver.BoxTexts().at(0), QStringLiteral("Die neue"));
    EXPECT_LE(added, 3) << addedStatements << " statements";
}

} // namespace
} // namespace qh
