// The maintainer saves in the window, the team reads in the browser: the saved text is on the
// next page load, on the file and on a server catalog.
#include "TestSupport.h"
#include "WebClient.h"
#include "core/AppState.h"
#include "web/WebServer.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

namespace qh {
namespace {

// Runs the window driver and a web server over one catalog folder, once per engine. SetUp fills
// the catalog before the window loads it and the server opens it; the test then edits an entry
// through the driver and fetches pages over HTTP, so the edit reaches them through the catalog.
class WebAndWindow : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        catalog.AddStandardCatalog();
        ASSERT_TRUE(driver.Load());
        WebServer::Options options;
        options.programFolder = catalog.dir(); // Data.mdb, or Katalog.conf naming the server
        server = std::make_unique<WebServer>(options);
        QString reason;
        // Port 0 lets the system pick a free port, which Page reads back from the server.
        ASSERT_TRUE(server->Start(QHostAddress(QHostAddress::LocalHost), 0, &reason))
            << reason.toStdString();
    }
    QString Page(const QByteArray& path) {
        const test::HttpAnswer answer = test::Get(server->port(), path);
        // EXPECT, since ASSERT cannot be used in a function returning a value; the body is
        // returned even on a wrong status.
        EXPECT_EQ(answer.status, 200) << path.constData();
        return QString::fromUtf8(answer.body);
    }

    // Declared before the driver, which is built from it; destruction runs in reverse, so server
    // and driver go first.
    CatalogFixture catalog{GetParam()};
    FakeDialogs dialogs;
    WindowDriver driver{catalog, QStringLiteral("work")};
    std::unique_ptr<WebServer> server;
};

TEST_P(WebAndWindow, AnEntrySavedByTheWindowShowsAtTheNextPageLoad) {
    // The closing tag directly after the text shows that nothing is appended yet.
    EXPECT_TRUE(Page("/Strings.Mid").contains(QStringLiteral(">\nBeschreibung von Mid</pre>")));

    driver.ClickNode(QStringLiteral("_Strings"), QStringLiteral("Mid"));
    driver.ClickMenuItem(driver.ui().mnuFile, driver.ui().mnuEdit);
    ASSERT_TRUE(driver.state().gBusy) << "edit mode";
    driver.TypeIntoFocus(QStringLiteral(" <b>geändert</b>"));
    driver.Click(driver.ui().butOK);
    ASSERT_FALSE(driver.state().gBusy);
    ASSERT_TRUE(dialogs.messages.empty());

    // The typed tags must arrive escaped, as text and not as markup.
    EXPECT_TRUE(
        Page("/Strings.Mid")
            .contains(QStringLiteral(">\nBeschreibung von Mid &lt;b&gt;geändert&lt;/b&gt;</pre>")));
    // %C3%A4 is the UTF-8 form of "ä".
    EXPECT_TRUE(Page("/suche?text=ge%C3%A4ndert&beschreibung=1")
                    .contains(QStringLiteral("1 Übereinstimmung gefunden")));
}

INSTANTIATE_TEST_SUITE_P(Engines, WebAndWindow, testing::ValuesIn(AllEngines()), EngineCaseName());

} // namespace
} // namespace qh
