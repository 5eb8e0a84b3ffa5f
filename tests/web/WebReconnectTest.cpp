// The web view on a server catalog whose connections break (the server restarted, the network
// cut every connection): the next requests are answered, each worker connecting again once,
// and nobody sees an error page for a connection that could be made again at once.
#include "ServerFaultTools.h"
#include "TcpRelay.h"
#include "TestSupport.h"
#include "WebClient.h"
#include "web/WebServer.h"

#include <QHostAddress>
#include <gtest/gtest.h>

namespace qh {
namespace {

TEST(WebReconnect, TheRequestsAfterEveryConnectionBrokeAreAnsweredOnNewOnes) {
    CatalogFixture catalog(Engine::Postgres);
    catalog.AddStandardCatalog();
    test::TcpRelay relay(test::RelayTarget(SharedPgServer()));
    ASSERT_GT(relay.port(), 0);
    constexpr int kWorkers = 3;
    WebServer::Options options;
    options.programFolder = catalog.dir();
    options.catalogOption = test::ThroughRelay(catalog.conninfo(catalog.AddReader()), relay.port());
    options.workers = kWorkers;
    WebServer web(options);
    QString reason;
    ASSERT_TRUE(web.Start(QHostAddress(QHostAddress::LocalHost), 0, &reason))
        << reason.toStdString();
    const int connected = relay.Accepted();
    ASSERT_GE(connected, kWorkers);

    // Every request on a connection of its own: the server hands them to its workers in turn,
    // so each worker meets its broken connection at one of them.
    for (int round = 0; round < 2; ++round) {
        relay.CutAll();
        // (A search runs on connections of its own, which this does not count.)
        for (const QByteArray& path :
             {QByteArray("/"), QByteArray("/Strings.Mid"), QByteArray("/hilfe"),
              QByteArray("/kategorie/Strings"), QByteArray("/Strings.Left"), QByteArray("/")}) {
            SCOPED_TRACE(path.constData());
            const test::HttpAnswer answer = test::Get(web.port(), path);
            EXPECT_EQ(answer.status, 200) << answer.body.left(600).constData();
        }
    }
    // One new connection per worker and cut, not one per request; and one for the catalog's
    // tree, which the workers share and read again through a connection of its own.
    EXPECT_LE(relay.Accepted(), connected + 2 * (kWorkers + 1));
}

} // namespace
} // namespace qh
