// The search of the web view: a page of hits at a time with the count of all on top, each hit
// with its entry's heading and a stretch of its text with the found text marked; and searches
// answered apart from the other pages, bounded in number and time and stopped when their reader
// goes away.
#include "TestSupport.h"
#include "WebClient.h"
#include "catalogdb/StopSignal.h"
#include "web/SearchPool.h"
#include "web/WebCatalog.h"
#include "web/WebServer.h"

#include <QRegularExpression>
#include <QTest>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace qh {
namespace {

using test::CatalogFixture;
using test::Engine;
using test::Entry;
using test::Get;
using test::HitsOf;
using test::HttpAnswer;
using test::RawConnection;

std::unique_ptr<WebServer> StartServer(const CatalogFixture& catalog, HttpLimits limits = {},
                                       SearchFunction search = {}, int threads = 2,
                                       int waiting = 2) {
    WebServer::Options options;
    options.programFolder = catalog.dir();
    if (catalog.engine() == Engine::Postgres)
        options.catalogOption = catalog.conninfo();
    options.limits = limits;
    options.workers = 1; // one worker: a search that held it would hold every page
    options.searchThreads = threads;
    options.searchesWaiting = waiting;
    options.search = std::move(search);
    auto server = std::make_unique<WebServer>(options);
    QString reason;
    EXPECT_TRUE(server->Start(QHostAddress(QHostAddress::LocalHost), 0, &reason))
        << reason.toStdString();
    return server;
}

class SearchResultPages : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        catalog.AddStandardCatalog();
        std::vector<Entry> many;
        for (int i = 0; i < 250; ++i) {
            Entry entry = Entry::Full(QStringLiteral("Eintrag%1").arg(i, 3, 10, QLatin1Char('0')));
            entry.description =
                QStringLiteral("Ein langer Text vorweg, der nichts sagt und nur "
                               "Platz nimmt, bis endlich die Nadel im Heuhaufen "
                               "kommt\r\nund danach noch etwas <b>Markup</b> & so.");
            many.push_back(entry);
        }
        catalog.AddCategory(QStringLiteral("_Viele"), many);
        server = StartServer(catalog);
    }
    QString Page(const QByteArray& query) {
        const HttpAnswer answer = Get(server->port(), "/suche?" + query);
        EXPECT_EQ(answer.status, 200) << query.constData();
        return QString::fromUtf8(answer.body);
    }

    CatalogFixture catalog{GetParam()};
    std::unique_ptr<WebServer> server;
};

TEST_P(SearchResultPages, AHundredHitsAPageWithTheCountOfAllOnTop) {
    struct Case {
        QByteArray query;
        int hits;
        QString first;
        QString counted; // "Treffer a–b von n", empty: no links
        bool back;
        bool next;
    };
    const std::vector<Case> cases = {
        {"text=NADEL&beschreibung=1", 100, QStringLiteral("Viele.Eintrag000"),
         QStringLiteral("Treffer 1–100 von 250"), false, true},
        {"text=NADEL&beschreibung=1&seite=2", 100, QStringLiteral("Viele.Eintrag100"),
         QStringLiteral("Treffer 101–200 von 250"), true, true},
        {"text=NADEL&beschreibung=1&seite=3", 50, QStringLiteral("Viele.Eintrag200"),
         QStringLiteral("Treffer 201–250 von 250"), true, false},
        {"text=NADEL&beschreibung=1&seite=9", 0, QString(), QString(), true, false},
        {"text=NADEL&beschreibung=1&seite=x", 100, QStringLiteral("Viele.Eintrag000"),
         QStringLiteral("Treffer 1–100 von 250"), false, true},
        {"text=trim&funktionen=1", 1, QStringLiteral("Strings.<mark>Trim</mark>"), QString(), false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.constData());
        const QString body = Page(c.query);
        const QStringList hits = HitsOf(body, true);
        EXPECT_EQ(hits.size(), c.hits);
        EXPECT_EQ(hits.value(0), c.first);
        const qsizetype line = body.indexOf(QStringLiteral("id=\"ergebniszeile\">"));
        EXPECT_GT(line, 0);
        EXPECT_TRUE(c.hits == 0 || line < body.indexOf(QStringLiteral("class=\"treffer\"")))
            << "the count stands above the hits";
        EXPECT_TRUE(body.contains(QStringLiteral("id=\"ergebniszeile\">") +
                                  (c.first.startsWith(QStringLiteral("Strings"))
                                       ? QStringLiteral("1 Übereinstimmung gefunden")
                                       : QStringLiteral("250 Übereinstimmungen gefunden"))));
        if (!c.counted.isEmpty()) {
            EXPECT_EQ(body.count(c.counted), 2) << "above and below the hits";
        }
        EXPECT_EQ(body.contains(QStringLiteral("rel=\"prev\"")), c.back);
        EXPECT_EQ(body.contains(QStringLiteral("rel=\"next\"")), c.next);
        if (c.next) {
            const QRegularExpression next(QStringLiteral("rel=\"next\" href=\"([^\"]*)\""));
            const QString href =
                next.match(body).captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            EXPECT_TRUE(href.startsWith(QStringLiteral("/suche?text=NADEL&beschreibung=1&seite=")))
                << href.toStdString();
            EXPECT_EQ(Get(server->port(), href.toUtf8()).status, 200);
        }
        if (c.hits == 0) {
            EXPECT_TRUE(body.contains(QStringLiteral("Diese Seite der Treffer gibt es nicht")));
        }
        // Never the text box's focus over a page of hits.
        EXPECT_FALSE(body.contains(QStringLiteral("autofocus")));
    }
    EXPECT_TRUE(Page("").contains(QStringLiteral(" autofocus>"))) << "the empty form";
}

TEST_P(SearchResultPages, EachHitShowsAStretchOfItsTextWithTheFoundTextMarked) {
    const QString body = Page("text=nadel&beschreibung=1&deklarationen=1");
    // The description's stretch, on one line, escaped, cut at blanks, marked where found.
    EXPECT_TRUE(body.contains(
        QStringLiteral("<p class=\"auszug\"><span class=\"feld\">Beschreibung:</span> … der "
                       "nichts sagt und nur Platz nimmt, bis endlich die <mark>Nadel</mark> im "
                       "Heuhaufen kommt und danach noch etwas &lt;b&gt;Markup&lt;/b&gt; &amp; "
                       "so.</p>")))
        << body.mid(body.indexOf(QStringLiteral("auszug")), 400).toStdString();
    // Found in the declaration only: that is the stretch shown.
    const QString declared = Page("text=function+left&beschreibung=1&deklarationen=1");
    EXPECT_TRUE(declared.contains(QStringLiteral("<span class=\"feld\">Deklaration:</span> "
                                                 "Public <mark>Function Left</mark>() As String")))
        << declared.toStdString();
    // Found by the name alone: the heading is marked, the description's beginning shown.
    const QString named = Page("text=mi&funktionen=1");
    EXPECT_EQ(HitsOf(named, true), QStringList{QStringLiteral("Strings.<mark>Mi</mark>d")});
    EXPECT_TRUE(named.contains(
        QStringLiteral("<span class=\"feld\">Beschreibung:</span> Beschreibung von Mid</p>")));
}

INSTANTIATE_TEST_SUITE_P(Engines, SearchResultPages, testing::ValuesIn(test::AllEngines()),
                         test::EngineCaseName());

// A search that waits until the test opens the gate or the search is stopped, and counts.
class Gate {
public:
    SearchFunction Function() {
        return [this](WebCatalog&, const SearchQuery& query, StopSignal& stop,
                      SearchResults& results) {
            std::unique_lock lock(mMutex);
            ++mRunning;
            mRan << query.text;
            mChanged.notify_all();
            // A stop wakes the wait as an engine's interrupt would stop its statement.
            lock.unlock();
            stop.Arm([this] {
                const std::lock_guard held(mMutex);
                mChanged.notify_all();
            });
            lock.lock();
            mChanged.wait(lock, [&] { return mOpen || stop.Stopped(); });
            if (stop.Stopped())
                mStopped << query.text;
            --mRunning;
            mChanged.notify_all();
            lock.unlock();
            stop.Disarm();
            results.total = 0;
            return stop.Stopped() ? StoreError(kStoreStopped) : StoreError();
        };
    }
    void Open() {
        const std::lock_guard lock(mMutex);
        mOpen = true;
        mChanged.notify_all();
    }
    // Waits (within a bound) until the condition holds; false when it never did.
    bool WaitUntil(const std::function<bool(int running, const QStringList& ran,
                                            const QStringList& stopped)>& condition) {
        std::unique_lock lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(30),
                                 [&] { return condition(mRunning, mRan, mStopped); });
    }
    int running() {
        const std::lock_guard lock(mMutex);
        return mRunning;
    }
    QStringList ran() {
        const std::lock_guard lock(mMutex);
        return mRan;
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    int mRunning = 0;
    bool mOpen = false;
    QStringList mRan;
    QStringList mStopped;
};

QByteArray SearchRequest(const char* text, bool close = false) {
    return QByteArray("GET /suche?text=") + text + "&funktionen=1 HTTP/1.1\r\nHost: x\r\n" +
           (close ? "Connection: close\r\n" : "") + "\r\n";
}

class SearchesApart : public testing::Test {
protected:
    void SetUp() override { catalog.AddStandardCatalog(); }
    CatalogFixture catalog;
    Gate gate;
};

TEST_F(SearchesApart, PagesAreServedWhileEverySearchPlaceIsTakenAndOneMoreIsTurnedAway) {
    auto server = StartServer(catalog, {}, gate.Function(), 2, 2);
    std::vector<std::unique_ptr<RawConnection>> searching;
    for (const char* text : {"a", "b", "c", "d"}) {
        searching.push_back(std::make_unique<RawConnection>(server->port()));
        ASSERT_TRUE(searching.back()->Send(SearchRequest(text)));
    }
    ASSERT_TRUE(gate.WaitUntil(
        [](int running, const QStringList&, const QStringList&) { return running == 2; }));
    // Two run, two wait; the one worker serves every page meanwhile.
    for (const QByteArray path : {"/Strings.Mid", "/", "/kategorie/Strings", "/hilfe",
                                  "/vervollstaendigen?text=s", "/suche"}) {
        EXPECT_EQ(Get(server->port(), path).status, 200) << path.constData();
    }
    // One more search finds no place: told at once, in German, with when to try again.
    const HttpAnswer refused = Get(server->port(), "/suche?text=e&funktionen=1");
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.header("retry-after"), "5");
    EXPECT_TRUE(QString::fromUtf8(refused.body)
                    .contains(QStringLiteral(
                        "Gerade laufen so viele Suchen, wie der Server auf einmal annimmt.")));
    EXPECT_EQ(gate.running(), 2) << "the searches still wait";

    gate.Open();
    for (auto& connection : searching) {
        HttpAnswer answer;
        ASSERT_TRUE(connection->Read(answer));
        EXPECT_EQ(answer.status, 200);
    }
    EXPECT_EQ(gate.ran().size(), 4);
    // With the places free again, the next search runs.
    EXPECT_EQ(Get(server->port(), "/suche?text=f&funktionen=1").status, 200);
}

TEST_F(SearchesApart, ASearchWhoseReaderWentAwayIsStoppedOrNeverRuns) {
    auto server = StartServer(catalog, {}, gate.Function(), 1, 2);
    auto running = std::make_unique<RawConnection>(server->port());
    ASSERT_TRUE(running->Send(SearchRequest("laeuft")));
    ASSERT_TRUE(gate.WaitUntil(
        [](int count, const QStringList&, const QStringList&) { return count == 1; }));
    // A search waits for the thread, and its reader goes away: once the worker has seen it go,
    // the search is stopped where it waits.
    auto waiting = std::make_unique<RawConnection>(server->port());
    ASSERT_TRUE(waiting->Send(SearchRequest("wartet")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->searches()->admitted() == 2; }));
    waiting.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->searches()->stoppedWhileWaiting() == 1; }));
    EXPECT_EQ(Get(server->port(), "/Strings.Mid").status, 200);
    RawConnection staying(server->port());
    ASSERT_TRUE(staying.Send(SearchRequest("bleibt")));
    // The running search's reader goes away: it is stopped...
    running.reset();
    ASSERT_TRUE(gate.WaitUntil([](int, const QStringList&, const QStringList& stopped) {
        return stopped == QStringList{QStringLiteral("laeuft")};
    }));
    // ... the waiting one never runs, and the third runs and gets its answer.
    ASSERT_TRUE(gate.WaitUntil([](int count, const QStringList& ran, const QStringList&) {
        return count == 1 && ran.size() == 2;
    }));
    gate.Open();
    HttpAnswer answer;
    ASSERT_TRUE(staying.Read(answer));
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(gate.ran(), (QStringList{QStringLiteral("laeuft"), QStringLiteral("bleibt")}));
}

TEST_F(SearchesApart, ASearchPastItsTimeIsStoppedAndTheReaderToldAndTheConnectionGoesOn) {
    HttpLimits limits;
    limits.searchTimeLimitMs = 200;
    auto server = StartServer(catalog, limits, gate.Function(), 1, 1);
    RawConnection connection(server->port());
    // A search and, behind it on the same connection, an entry page: answered in that order.
    ASSERT_TRUE(
        connection.Send(SearchRequest("lang") + "GET /Strings.Mid HTTP/1.1\r\nHost: x\r\n\r\n"));
    HttpAnswer answer;
    ASSERT_TRUE(connection.Read(answer));
    EXPECT_EQ(answer.status, 503);
    EXPECT_TRUE(QString::fromUtf8(answer.body)
                    .contains(QStringLiteral("Die Suche hat länger als eine Sekunde gedauert und "
                                             "wurde abgebrochen.")))
        << answer.body.constData();
    EXPECT_TRUE(gate.WaitUntil([](int, const QStringList&, const QStringList& stopped) {
        return stopped == QStringList{QStringLiteral("lang")};
    }));
    ASSERT_TRUE(connection.Read(answer));
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.body.contains("id=\"caption\">Strings.Mid</h1>"));
}

// Where every place is busy (each client waits for its search), a new client is closed at once
// rather than taking the place of one that is being served.
TEST_F(SearchesApart, WithEveryPlaceBusyANewClientIsClosed) {
    HttpLimits limits;
    limits.maxConnections = 2;
    auto server = StartServer(catalog, limits, gate.Function(), 2, 0);
    RawConnection first(server->port());
    RawConnection second(server->port());
    ASSERT_TRUE(first.Send(SearchRequest("eins")));
    ASSERT_TRUE(second.Send(SearchRequest("zwei")));
    ASSERT_TRUE(gate.WaitUntil(
        [](int running, const QStringList&, const QStringList&) { return running == 2; }));
    RawConnection third(server->port());
    third.Send("GET /Strings.Mid HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(third.ClosedByServer());
    gate.Open();
    HttpAnswer answer;
    ASSERT_TRUE(first.Read(answer));
    EXPECT_EQ(answer.status, 200);
    ASSERT_TRUE(second.Read(answer));
    EXPECT_EQ(answer.status, 200);
}

} // namespace
} // namespace qh
