// The web view over HTTP as a browser meets it: pages, addresses, redirects, revalidation, the
// methods it refuses and the limits that keep a client from holding it, on the file and on a
// server catalog.
#include "web/WebServer.h"
#include "ServerFaultTools.h"
#include "TcpRelay.h"
#include "TestSupport.h"
#include "WebClient.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/Connection.h"
#include "catalogdb/server/ChangeCounter.h"
#include "catalogdb/server/PgSession.h"
#include "catalogdb/server/ServerStore.h"
#include "web/CatalogTree.h"
#include "web/GuardedSocket.h"
#include "web/HtmlText.h"
#include "web/Site.h"
#include "web/WebCatalog.h"
#include "web/WebReply.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>
#include <thread>

namespace qh {
namespace {

using test::Entry;
using test::Get;
using test::HitsOf;
using test::HttpAnswer;
using test::RawConnection;
using test::Request;

// Names a browser address must carry whole: markup, quotes, the characters that end or split
// a path, and the dots of a step up.
const std::vector<QString> kAwkwardNames = {
    QStringLiteral("<script>alert(1)</script>"),
    QStringLiteral("Zitat \"x\" & 'y'"),
    QStringLiteral("a/b"),
    QStringLiteral("c?d=1"),
    QStringLiteral("e#f"),
    QStringLiteral("50% mehr"),
    QStringLiteral(".."),
    QStringLiteral("../../etc/passwd"),
    QStringLiteral("Übergröße"),
};

QByteArray Href(const QString& caption) {
    return EntryHref(caption).toUtf8();
}

// A test catalog and a web server on it. The constructor only fills the catalog; the server exists
// after Start, so port() may be called only then. Each test chooses its limits and workers by what
// it passes to Start.
class WebServerFixture {
public:
    explicit WebServerFixture(Engine engine) : catalog(engine) {
        catalog.AddStandardCatalog();
        std::vector<Entry> awkward;
        for (const QString& name : kAwkwardNames) {
            Entry entry = Entry::Full(name);
            // The description carries a script element, an ampersand, quotes, the awkward name
            // again and a CR LF line break. The tests expect the markup escaped and the break sent
            // as a bare LF.
            entry.description = QStringLiteral("<script>document.title='gehackt'</script> & \"") +
                                name + QStringLiteral("\"\r\nzweite Zeile");
            awkward.push_back(entry);
        }
        // The category is stored with a leading underscore, while captions and addresses leave it
        // out: _Böse<b> here is Böse<b>.a/b as a caption.
        catalog.AddCategory(QStringLiteral("_Böse<b>"), awkward);
    }

    // The server on a free port of 127.0.0.1; on a server catalog as a role that may only read.
    bool Start(HttpLimits limits = {}, int workers = 2) {
        WebServer::Options options;
        options.programFolder = catalog.dir();
        // A file catalog is found through the program folder alone. On Postgres the connection
        // string names a role from AddReader, so the pages are tested with the rights of a reader.
        if (catalog.engine() == Engine::Postgres)
            options.catalogOption = catalog.conninfo(catalog.AddReader());
        options.limits = limits;
        options.workers = workers;
        server = std::make_unique<WebServer>(options);
        QString reason;
        // Port 0 asks the system for a free one, which port() then reports; tests running side by
        // side do not collide.
        const bool started = server->Start(QHostAddress(QHostAddress::LocalHost), 0, &reason);
        EXPECT_TRUE(started) << reason.toStdString();
        return started;
    }
    quint16 port() const { return server->port(); }

    // Members are destroyed in reverse order: the server goes first, while the catalog it reads
    // still exists. Swapping these two would break that.
    CatalogFixture catalog;
    std::unique_ptr<WebServer> server;
};

// The page tests, run once for each engine. Every test gets a catalog and a server of its own, so
// a test may change its catalog without touching the others.
class WebPages : public testing::TestWithParam<Engine> {
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so no test sends requests to a
    // server that did not start.
    void SetUp() override { ASSERT_TRUE(web.Start()); }
    HttpAnswer Page(const QByteArray& path) { return Get(web.port(), path); }
    WebServerFixture web{GetParam()};
};

TEST_P(WebPages, AnEntryShowsItsHeadingAndSixTextsUnderTheWindowsCaptions) {
    const HttpAnswer answer = Page("/Strings.Mid");
    ASSERT_EQ(answer.status, 200);
    const QString body = QString::fromUtf8(answer.body);
    EXPECT_TRUE(body.contains(QStringLiteral("<html lang=\"de\">")));
    EXPECT_TRUE(
        body.contains(QStringLiteral("<h1 class=\"caption\" id=\"caption\">Strings.Mid</h1>")));
    qsizetype at = 0;
    for (const char* expected :
         {"Beschreibung von Mid", "Deklaration", "Public Function Mid() As String", "Argumente",
          "Argumente von Mid", "Rückgabewert", "Rückgabe von Mid", "Sonstige Hinweise",
          "Hinweise zu Mid", "Beispiel", "Dim s As String\ns = Mid()"}) {
        const qsizetype next = body.indexOf(QString::fromUtf8(expected), at);
        // Each text must begin after the one before it, which checks the order as well as the
        // presence. "Argumente von Mid" therefore cannot be satisfied by the heading "Argumente"
        // just found. A missing text gives -1 and fails, and the max keeps the last good position,
        // so the texts after it are still checked from there.
        EXPECT_GT(next, at) << expected << " in its place";
        at = std::max(at, next);
    }
    EXPECT_EQ(body.count(QStringLiteral(">Kopieren</button>")), 2);
}

TEST_P(WebPages, EveryNameAndTextIsEscapedAndEveryNameHasItsAddress) {
    for (const QString& name : kAwkwardNames) {
        SCOPED_TRACE(name.toStdString());
        const QString caption = QStringLiteral("Böse<b>.") + name;
        // Href encodes the name and the server has to decode it to the same entry. For a/b the
        // slash must travel encoded, or the path would split into two segments.
        const HttpAnswer answer = Page(Href(caption));
        ASSERT_EQ(answer.status, 200) << Href(caption).constData();
        const QString body = QString::fromUtf8(answer.body);
        EXPECT_TRUE(body.contains(QStringLiteral("<h1 class=\"caption\" id=\"caption\">") +
                                  HtmlEscape(caption) + QStringLiteral("</h1>")));
        EXPECT_TRUE(body.contains(QStringLiteral("&lt;script&gt;document.title=&#39;gehackt&#39;"
                                                 "&lt;/script&gt; &amp; &quot;") +
                                  HtmlEscape(name) + QStringLiteral("&quot;\nzweite Zeile")));
        // No markup of the catalog's: the only script is the page's own file.
        EXPECT_EQ(body.count(QStringLiteral("<script")), 1);
        // The category name puts <b> into each caption here, so a single place on the page that
        // forgets to escape shows up as a raw tag.
        EXPECT_FALSE(body.contains(QStringLiteral("<b>")));
    }
    // The start page and the category page list them escaped as well.
    for (const QByteArray& path :
         {QByteArray("/"), CategoryHref(QStringLiteral("Böse<b>")).toUtf8()}) {
        const HttpAnswer answer = Page(path);
        ASSERT_EQ(answer.status, 200) << path.constData();
        const QString body = QString::fromUtf8(answer.body);
        EXPECT_EQ(body.count(QStringLiteral("<script")), 1) << path.constData();
        EXPECT_FALSE(body.contains(QStringLiteral("<b>"))) << path.constData();
        // These pages show the category under its stored name, underscore included, although its
        // address is built without it.
        EXPECT_TRUE(body.contains(HtmlEscape(QStringLiteral("_Böse<b>")))) << path.constData();
    }
}

TEST_P(WebPages, ABareNameOrAnotherLetterCaseIsRedirectedAsTheCommandLineFindsIt) {
    struct Case {
        QByteArray path;
        QByteArray location; // empty: not found
    };
    // A bare name is looked up in all categories, without regard to letter case, and redirected to
    // the full address. A name with a category is looked up in that category only: /datum.mid does
    // not fall back to Strings.Mid. The last path decodes to ../../etc/passwd, which is also the
    // name of an entry in the awkward category, yet without its category it is not found.
    const std::vector<Case> cases = {
        {"/mid", "/Strings.Mid"},
        {"/STRINGS.MID", "/Strings.Mid"},
        {"/strings.left", "/Strings.Left"},
        {"/AddDays", "/Datum.AddDays"},
        {"/datum.mid", ""}, // Mid is not in Datum
        {"/nichts", ""},
        {"/Strings.Mid/x", ""},
        {"/%2E%2E%2F%2E%2E%2Fetc%2Fpasswd", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.constData());
        const HttpAnswer answer = Page(c.path);
        if (c.location.isEmpty()) {
            EXPECT_EQ(answer.status, 404);
            EXPECT_TRUE(answer.header("location").isEmpty());
        } else {
            EXPECT_EQ(answer.status, 302);
            EXPECT_EQ(answer.header("location"), c.location);
            // Following the redirect shows that the address it gives is final: it is answered with
            // the page, not with another redirect.
            EXPECT_EQ(Page(answer.header("location")).status, 200);
        }
    }
    // The message repeats what was asked for, so that text comes from the client. The quotes
    // around it arrive as &#39;, which shows the whole message goes through escaping.
    EXPECT_TRUE(
        QString::fromUtf8(Page("/nichts").body)
            .contains(QStringLiteral("Die Funktion &#39;nichts&#39; wurde nicht gefunden-")));
}

TEST_P(WebPages, AnUnchangedPageIsAnswered304AndAChangeShowsAtTheNextRequest) {
    const HttpAnswer first = Page("/Strings.Mid");
    ASSERT_EQ(first.status, 200);
    // The tag is sent back unchanged in If-None-Match below, quotes included, since they are part
    // of an entity tag.
    const QByteArray tag = first.header("etag");
    ASSERT_FALSE(tag.isEmpty());
    EXPECT_EQ(first.header("cache-control"), "no-cache");

    const QByteArray ask = "If-None-Match: " + tag + "\r\n";
    const HttpAnswer again = Get(web.port(), "/Strings.Mid", ask);
    EXPECT_EQ(again.status, 304);
    EXPECT_TRUE(again.body.isEmpty());
    EXPECT_EQ(again.header("etag"), tag);

    web.catalog.SaveAsAnotherCopy(QStringLiteral("_Strings"), QStringLiteral("Mid"),
                                  QStringLiteral("Neu beschrieben"));
    // Every worker sees it at once, whichever gets the request.
    for (int i = 0; i < 6; ++i) {
        // Six requests, each on a new connection, give both of the two default workers a chance to
        // answer. The old tag goes along on purpose: a worker still holding the old page would
        // find it matching and answer 304 instead of 200.
        const HttpAnswer changed = Get(web.port(), "/Strings.Mid", ask);
        ASSERT_EQ(changed.status, 200) << "request " << i;
        EXPECT_NE(changed.header("etag"), tag);
        EXPECT_TRUE(changed.body.contains("Neu beschrieben"));
    }
    // A new entry is in the tree, the quick find and the start page at the next request.
    web.catalog.AddEntries(QStringLiteral("_Datum"), {Entry::Full(QStringLiteral("Zuletzt"))});
    EXPECT_EQ(Page("/Datum.Zuletzt").status, 200);
    // The quick find is asked too, because it completes from a list of names, where an entry could
    // be missing although its own page is already served.
    EXPECT_TRUE(Page("/vervollstaendigen?text=datum.z").body.contains("Datum.Zuletzt"));
}

// A body's tag is a quoted hash of its bytes: equal bodies, equal tags; a changed byte, another.
TEST(EntityTag, IsAQuotedHashOfTheBody) {
    // The form is 24 lower-case hex digits, which stand for 12 bytes, inside the double quotes
    // HTTP requires around an entity tag.
    const QRegularExpression form(QStringLiteral("^\"[0-9a-f]{24}\"$"));
    const QByteArray tag = EntityTagOf("<p>eins</p>");
    EXPECT_TRUE(form.match(QString::fromLatin1(tag)).hasMatch()) << tag.constData();
    EXPECT_EQ(EntityTagOf("<p>eins</p>"), tag);
    EXPECT_NE(EntityTagOf("<p>Eins</p>"), tag);
    // An empty body gets a tag of the same form, so callers need no special case for it.
    EXPECT_TRUE(form.match(QString::fromLatin1(EntityTagOf(QByteArray()))).hasMatch());
}

TEST_P(WebPages, TheSearchMatchesAsTheDialogDoes) {
    struct Case {
        QByteArray query;
        QStringList hits;
        QString line;
    };
    const std::vector<Case> cases = {
        // All four boxes: TRIM finds Trim by its name.
        {"text=TRIM&funktionen=1&beschreibung=1&deklarationen=1&beispiele=1",
         {QStringLiteral("Strings.Trim")},
         QStringLiteral("1 Übereinstimmung gefunden")},
        // Only "Beschreibung": a text in the names only finds nothing...
        {"text=AddDays()&beschreibung=1", {}, QStringLiteral("0 Übereinstimmungen gefunden")},
        // ... one in descriptions finds, grouped by category in tree order, names in order.
        {"text=beschreibung+von+&beschreibung=1",
         {QStringLiteral("Datum.AddDays"), QStringLiteral("Debug.SetDebugInfo"),
          QStringLiteral("Strings.Left"), QStringLiteral("Strings.Mid"),
          QStringLiteral("Strings.Trim")},
         QStringLiteral("5 Übereinstimmungen gefunden")},
        // No box ticked: nothing is found, the count still says so.
        {"text=mid", {}, QStringLiteral("0 Übereinstimmungen gefunden")},
        // An empty text: no result line.
        {"text=&funktionen=1", {}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.constData());
        const HttpAnswer answer = Page("/suche?" + c.query);
        ASSERT_EQ(answer.status, 200);
        const QString body = QString::fromUtf8(answer.body);
        EXPECT_EQ(HitsOf(body), c.hits);
        EXPECT_TRUE(body.contains(QStringLiteral("id=\"ergebniszeile\">") + c.line +
                                  QStringLiteral("</p>")));
    }
    // Opened without a form, all four boxes are ticked.
    EXPECT_EQ(QString::fromUtf8(Page("/suche").body).count(QStringLiteral(" checked>")), 4);
}

TEST_P(WebPages, TheQuickFindCompletesAndJumpsByTheWindowsRules) {
    // Those that begin with the text, which the box may complete ("a"), as the window lists them;
    // then, searching as one types, those that hold it anywhere in the name.
    EXPECT_EQ(Page("/vervollstaendigen?text=str").body,
              "[{\"a\":true,\"c\":\"Strings.Left\",\"h\":\"/Strings.Left\"},{\"a\":true,"
              "\"c\":\"Strings.Mid\",\"h\":\"/Strings.Mid\"},{\"a\":true,\"c\":\"Strings.Trim\","
              "\"h\":\"/Strings.Trim\"}]");
    EXPECT_EQ(Page("/vervollstaendigen?text=strm").body, "[]");
    EXPECT_EQ(Page("/vervollstaendigen?text=Mid").body,
              "[{\"c\":\"Strings.Mid\",\"h\":\"/Strings.Mid\"}]");
    EXPECT_EQ(Page("/vervollstaendigen?text=s.m").body,
              "[{\"c\":\"Strings.Mid\",\"h\":\"/Strings.Mid\"}]");
    EXPECT_EQ(Page("/vervollstaendigen?text=de").body,
              "[{\"a\":true,\"c\":\"Debug.SetDebugInfo\",\"h\":\"/Debug.SetDebugInfo\"}]")
        << "the one that begins with it is not listed twice";
    struct Case {
        QByteArray typed;
        QByteArray location;
    };
    for (const Case& c : std::vector<Case>{{"strings.", "/Strings.Left"},
                                           {"STRINGS.T", "/Strings.Trim"},
                                           {"d", "/Datum.AddDays"},
                                           {"deb", "/Debug.SetDebugInfo"}}) {
        const HttpAnswer answer = Page("/springen?ziel=" + c.typed);
        EXPECT_EQ(answer.status, 302) << c.typed.constData();
        EXPECT_EQ(answer.header("location"), c.location) << c.typed.constData();
    }
    EXPECT_EQ(Page("/springen?ziel=xyz").status, 404);
    EXPECT_EQ(Page("/springen?ziel=").status, 404);
    // A text no entry begins with is offered to the search, which finds it where the dialog,
    // opened with all four boxes ticked, would: in a description, in a declaration.
    const QRegularExpression offer(QStringLiteral("<a href=\"([^\"]*)\">Danach suchen</a>"));
    for (const Case& c :
         std::vector<Case>{{"von+Mid", "Strings.Mid"}, {"Function+AddDays", "Datum.AddDays"}}) {
        const QString missed = QString::fromUtf8(Page("/springen?ziel=" + c.typed).body);
        const QRegularExpressionMatch link = offer.match(missed);
        ASSERT_TRUE(link.hasMatch()) << missed.toStdString();
        const QByteArray search =
            link.captured(1).replace(QLatin1String("&amp;"), QLatin1String("&")).toUtf8();
        EXPECT_EQ(HitsOf(QString::fromUtf8(Page(search).body)),
                  QStringList{QString::fromUtf8(c.location)})
            << search.constData();
    }
}

TEST_P(WebPages, HelpPagesRandomEntryAndCategory) {
    const QString help = QString::fromUtf8(Page("/hilfe").body);
    EXPECT_TRUE(help.contains(QStringLiteral("Deklaration im Projekt (1)")));
    EXPECT_TRUE(help.contains(QStringLiteral("Deklaration eins")));
    EXPECT_TRUE(help.contains(QStringLiteral("Deklaration zwei")));
    const QString logging = QString::fromUtf8(Page("/hilfe/logging").body);
    EXPECT_TRUE(logging.contains(QStringLiteral("DLL debuggen")));
    EXPECT_TRUE(logging.contains(QStringLiteral("Logging-Stufen")));
    EXPECT_TRUE(logging.contains(QStringLiteral("href=\"/Debug.SetDebugInfo\"")));

    // The draw may fall on an awkward name, so following the redirect also checks that the address
    // in its header is encoded. no-store keeps a browser from reusing one draw for the next click.
    for (int i = 0; i < 5; ++i) {
        const HttpAnswer random = Page("/zufall");
        EXPECT_EQ(random.status, 302);
        EXPECT_EQ(random.header("cache-control"), "no-store");
        EXPECT_EQ(Page(random.header("location")).status, 200)
            << random.header("location").constData();
    }
    const QString category = QString::fromUtf8(Page("/kategorie/Strings").body);
    EXPECT_LT(category.indexOf(QStringLiteral(">Left<")),
              category.indexOf(QStringLiteral(">Mid<")));
    EXPECT_LT(category.indexOf(QStringLiteral(">Mid<")),
              category.indexOf(QStringLiteral(">Trim<")));
    EXPECT_EQ(Page("/kategorie/Nichts").status, 404);
}

TEST_P(WebPages, NoMethodButGetAndHeadAndNothingIsWritten) {
    // The whole catalog is compared before and after, so a change made by any of the requests
    // between would show, whatever their status.
    const QByteArray before = web.catalog.Snapshot();
    for (const QByteArray method : {"POST", "PUT", "DELETE", "PATCH", "OPTIONS"}) {
        // Content-Length 0 makes each request complete without a body, so the method alone is the
        // reason for the refusal.
        const HttpAnswer answer =
            Request(web.port(), method, "/Strings.Mid", "Content-Length: 0\r\n");
        EXPECT_EQ(answer.status, 405) << method.constData();
        EXPECT_EQ(answer.header("allow"), "GET, HEAD") << method.constData();
    }
    const HttpAnswer get = Page("/Strings.Mid");
    // HEAD must give the same length and tag as GET and send no body. Request tells Read about the
    // method, so the client does not wait for the bytes the length announces.
    const HttpAnswer head = Request(web.port(), "HEAD", "/Strings.Mid");
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.isEmpty());
    EXPECT_EQ(head.header("content-length"), get.header("content-length"));
    EXPECT_EQ(head.header("etag"), get.header("etag"));
    EXPECT_EQ(web.catalog.Snapshot(), before);
    // SQLite keeps a file of this name beside the database while a write transaction is open, so
    // its absence is a second sign that nothing began to write.
    if (GetParam() == Engine::Sqlite) {
        EXPECT_FALSE(QFile::exists(web.catalog.dbPath() + QStringLiteral("-journal")));
    }
}

TEST_P(WebPages, EveryAnswerCarriesAPolicyWithoutInlineScript) {
    for (const QByteArray path :
         {"/", "/Strings.Mid", "/suche?text=a", "/hilfe", "/nichts", "/assets/schnellsuche.js"}) {
        const HttpAnswer answer = Page(path);
        const QByteArray policy = answer.header("content-security-policy");
        EXPECT_TRUE(policy.contains("script-src 'self'")) << path.constData();
        EXPECT_FALSE(policy.contains("unsafe-inline")) << path.constData();
        EXPECT_EQ(answer.header("x-content-type-options"), "nosniff");
        if (answer.header("content-type").startsWith("text/html")) {
            const QString body = QString::fromUtf8(answer.body);
            EXPECT_EQ(body.count(QStringLiteral("<script")),
                      body.count(QRegularExpression(QStringLiteral(
                          "<script src=\"/assets/schnellsuche\\.[0-9a-f]{10}\\.js\" defer>"))))
                << path.constData();
            EXPECT_FALSE(body.contains(QRegularExpression(QStringLiteral("\\s(on\\w+|style)="))))
                << path.constData();
        }
    }
}

TEST_P(WebPages, TheCatalogIsOpenedSoThatItCannotBeWritten) {
    WebCatalog reader(web.catalog.dir(),
                      GetParam() == Engine::Postgres ? web.catalog.conninfo() : QString());
    QString reason;
    ASSERT_TRUE(reader.Open(&reason)) << reason.toStdString();
    ASSERT_EQ(reader.Refresh(), 0);
    const QByteArray before = web.catalog.Snapshot();
    // Even as the superuser, the session the web view uses takes no change.
    if (ServerStore* server = reader.connection()->server()) {
        EXPECT_NE(server->session().Exec(QStringLiteral("CREATE TABLE \"_Neu\" (x integer)")), 0);
        EXPECT_NE(server->session().Exec(QStringLiteral("DELETE FROM \"_Strings\"")), 0);
    } else {
        EXPECT_NE(sqlite3_exec(reader.connection()->handle(), "DELETE FROM \"_Strings\"", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
    }
    EXPECT_EQ(web.catalog.Snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Engines, WebPages, testing::ValuesIn(AllEngines()), EngineCaseName());

// A port another server listens on, this program's too, is refused at the start: the kernel
// would otherwise hand some of the first server's clients to the second. Once the first server
// has ended, the port is free again, whatever connections of its are still winding down.
TEST(WebServerPort, TakenByAnotherServerIsRefusedAndFreeOnceItEnded) {
    WebServerFixture web{Engine::Sqlite};
    ASSERT_TRUE(web.Start());
    const quint16 port = web.port();
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(Get(port, "/Strings.Mid").status, 200);
    WebServer::Options options;
    options.programFolder = web.catalog.dir();
    WebServer second(options);
    QString reason;
    EXPECT_FALSE(second.Start(QHostAddress(QHostAddress::LocalHost), port, &reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("127.0.0.1:%1 ist schon belegt").arg(port)))
        << reason.toStdString();
    EXPECT_TRUE(second.addressFailed());
    EXPECT_EQ(Get(port, "/Strings.Mid").status, 200);

    web.server.reset();
    WebServer again(options);
    ASSERT_TRUE(again.Start(QHostAddress(QHostAddress::LocalHost), port, &reason))
        << reason.toStdString();
    EXPECT_EQ(Get(port, "/Strings.Mid").status, 200);
}

// Readers at the same moment, each on a connection of its own, spread over the workers: every
// page comes whole. Each worker reads the catalog in its own thread with its own session, and
// what they share (the process's counts of statements and round trips) is kept safely: the
// ThreadSanitizer build runs this too.
class WebReadersAtOnce : public testing::TestWithParam<Engine> {};

TEST_P(WebReadersAtOnce, AreEachServedWhole) {
    WebServerFixture web{GetParam()};
    ASSERT_TRUE(web.Start({}, 4));
    constexpr int kReaders = 6;
    constexpr int kPagesEach = 15;
    std::vector<int> whole(kReaders, 0);
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&web, &whole, r] {
            for (int i = 0; i < kPagesEach; ++i) {
                const HttpAnswer answer = Get(web.port(), i % 2 ? "/Strings.Mid" : "/");
                whole[size_t(r)] += answer.status == 200 &&
                                    answer.body.contains(i % 2 ? "Beschreibung von Mid" : "Mid");
            }
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(whole, std::vector<int>(kReaders, kPagesEach));
}

// The workers and the search threads read one tree between them: the server reads it once as it
// starts, and once after a change, however many of them notice the change.
TEST_P(WebReadersAtOnce, ShareOneTreeReadOnceForAllAfterEachChange) {
    WebServerFixture web{GetParam()};
    if (GetParam() == Engine::Postgres) {
        // Only this catalog's changes count: without its counter, any other test's write on
        // the server would be one.
        web.catalog.Exec(QString::fromUtf8(ChangeCounter::SetupSql()));
        web.catalog.Exec(QString::fromUtf8(ChangeCounter::WatchSql()));
    }
    const int before = CatalogTree::Readings();
    ASSERT_TRUE(web.Start({}, 4));
    EXPECT_EQ(CatalogTree::Readings() - before, 1);
    web.catalog.AddEntries(QStringLiteral("_Datum"), {Entry::Full(QStringLiteral("Neu"))});
    // Connections of their own, which the kernel spreads over the workers, and a search.
    for (int i = 0; i < 40; ++i) {
        const HttpAnswer answer = Get(web.port(), "/Datum.Neu");
        ASSERT_EQ(answer.status, 200) << i;
        EXPECT_TRUE(answer.body.contains("Beschreibung von Neu"));
    }
    EXPECT_TRUE(HitsOf(QString::fromUtf8(Get(web.port(), "/suche?text=neu&funktionen=1").body))
                    .contains(QStringLiteral("Datum.Neu")));
    EXPECT_EQ(CatalogTree::Readings() - before, 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, WebReadersAtOnce, testing::ValuesIn(AllEngines()),
                         EngineCaseName());

// A server catalog that stops answering costs the readers one wait: those who came while it was
// asked are told at once (503 with Retry-After), none of them asks the server again; and once the
// pause after that is over and the server answers, so do the pages.
TEST(WebSilentServer, ReadersWhoCameWhileItWasAskedAreToldAtOnce) {
    const test::ShortReplyWait shortWait;
    WebCatalog::SetPauseAfterSlowFailureMs(3600000); // longer than any test runs
    const auto usual = qScopeGuard([] { WebCatalog::SetPauseAfterSlowFailureMs(0); });
    CatalogFixture catalog(Engine::Postgres);
    catalog.AddStandardCatalog();
    test::TcpRelay relay(test::RelayTarget(test::SharedPgServer()));
    ASSERT_GT(relay.port(), 0);
    WebServer::Options options;
    options.programFolder = catalog.dir();
    options.catalogOption = test::ThroughRelay(catalog.conninfo(catalog.AddReader()), relay.port());
    options.workers = 1;
    WebServer server(options);
    QString reason;
    ASSERT_TRUE(server.Start(QHostAddress(QHostAddress::LocalHost), 0, &reason))
        << reason.toStdString();
    ASSERT_EQ(Get(server.port(), "/Strings.Mid").status, 200);

    relay.Hold();
    const int connections = relay.Accepted();
    std::vector<std::unique_ptr<RawConnection>> readers;
    for (int i = 0; i < 3; ++i) {
        readers.push_back(std::make_unique<RawConnection>(server.port()));
        ASSERT_TRUE(readers.back()->Send("GET /Strings.Left HTTP/1.1\r\nHost: x\r\n\r\n"));
    }
    for (const auto& reader : readers) {
        HttpAnswer answer;
        ASSERT_TRUE(reader->Read(answer));
        EXPECT_EQ(answer.status, 503);
        EXPECT_EQ(answer.header("retry-after"), "10");
    }
    // One connection more at most: the cancel request for the statement that got no answer.
    EXPECT_LE(relay.Accepted() - connections, 1) << "a reader asked the server again";

    relay.Release();
    WebCatalog::SetPauseAfterSlowFailureMs(1);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Get(server.port(), "/Strings.Left").status == 200; }, 30000));
}

// An entry page is made once for the whole server, whichever worker its readers reach, and then
// sent as kept until the catalog changes; one of long texts (megabytes) too: made anew for every
// reader, it would hold up its worker's other readers each time. Of those, the last one asked
// for is kept.
class WebKeptPages : public testing::TestWithParam<Engine> {};

TEST_P(WebKeptPages, AreMadeOnceWhateverTheirSizeUntilTheCatalogChanges) {
    WebServerFixture web{GetParam()};
    Entry large = Entry::Full(QStringLiteral("Viel"));
    large.description = QString(2000000, QLatin1Char('&')); // five bytes each in the page
    Entry second = Entry::Full(QStringLiteral("Auch"));
    second.description = QString(1000000, QLatin1Char('<'));
    web.catalog.AddCategory(QStringLiteral("_Gross"), {large, second});
    if (GetParam() == Engine::Postgres) {
        // Only this catalog's changes count: without its counter, any other test's write on
        // the server would be one.
        web.catalog.Exec(QString::fromUtf8(ChangeCounter::SetupSql()));
        web.catalog.Exec(QString::fromUtf8(ChangeCounter::WatchSql()));
    }
    ASSERT_TRUE(web.Start({}, 4));
    struct Step {
        const char* path;
        int made; // pages made for it
        qsizetype longerThan;
    };
    const auto walk = [&web](const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.path);
            const int before = Site::EntryPagesMade();
            const HttpAnswer answer = Get(web.port(), step.path);
            ASSERT_EQ(answer.status, 200);
            EXPECT_GT(answer.body.size(), step.longerThan);
            EXPECT_EQ(Site::EntryPagesMade() - before, step.made);
        }
    };
    walk({{"/Strings.Mid", 1, 1000},
          {"/Gross.Viel", 1, 10000000},
          {"/Strings.Mid", 0, 1000},
          {"/Gross.Viel", 0, 10000000},
          {"/Gross.Auch", 1, 4000000}, // in the large one's place
          {"/Gross.Auch", 0, 4000000},
          {"/Gross.Viel", 1, 10000000},
          {"/Strings.Mid", 0, 1000}});
    web.catalog.AddEntries(QStringLiteral("_Gross"), {Entry::Full(QStringLiteral("Neu"))});
    walk({{"/Gross.Viel", 1, 10000000}, {"/Strings.Mid", 1, 1000}, {"/Gross.Viel", 0, 10000000}});
    const HttpAnswer changed = Get(web.port(), "/Gross.Viel");
    EXPECT_TRUE(changed.body.contains("Gross.Neu")); // the next entry, which came with the change
}

INSTANTIATE_TEST_SUITE_P(Engines, WebKeptPages, testing::ValuesIn(AllEngines()), EngineCaseName());

// On a server catalog with its change counter, a write anywhere else on the server leaves the
// tree as it was read; a change of the catalog reads it again. Without the counter every write
// on the server reads it again: slower, never stale.
TEST(WebServerCatalog, OnlyAChangeOfTheCatalogReadsTheTreeAgain) {
    for (const bool counter : {true, false}) {
        SCOPED_TRACE(counter ? "with the change counter" : "without it");
        test::CatalogFixture catalog(test::Engine::Postgres);
        catalog.AddStandardCatalog();
        if (counter) {
            catalog.Exec(QString::fromUtf8(ChangeCounter::SetupSql()));
            catalog.Exec(QString::fromUtf8(ChangeCounter::WatchSql()));
        }
        test::CatalogFixture elsewhere(test::Engine::Postgres);
        elsewhere.Exec(QStringLiteral("CREATE TABLE \"Andere\" (x integer)"));
        WebCatalog reader(catalog.dir(), catalog.conninfo(catalog.AddReader()));
        QString reason;
        ASSERT_TRUE(reader.Open(&reason)) << reason.toStdString();
        ASSERT_EQ(reader.Refresh(), 0);
        const quint64 read = reader.generation();
        for (int i = 0; i < 3; ++i) {
            elsewhere.Exec(QStringLiteral("INSERT INTO \"Andere\" VALUES (1)"));
            ASSERT_EQ(reader.Refresh(), 0);
        }
        EXPECT_EQ(reader.generation() == read, counter);
        const quint64 before = reader.generation();
        catalog.AddEntries(QStringLiteral("_Datum"), {test::Entry::Full(QStringLiteral("Neu"))});
        ASSERT_EQ(reader.Refresh(), 0);
        EXPECT_GT(reader.generation(), before);
        EXPECT_TRUE(reader.FindCaption(QStringLiteral("Datum.Neu")).has_value());
    }
}

// The limits of the HTTP layer; they do not depend on the catalog's engine.
class WebLimits : public testing::Test {
protected:
    // A reader from each of the addresses gets its page.
    void ExpectServed(std::initializer_list<const char*> addresses, const std::string& when) {
        for (const char* from : addresses) {
            RawConnection reader(web.port(), from);
            ASSERT_TRUE(reader.Send("GET /Strings.Mid HTTP/1.1\r\nHost: x\r\n\r\n"));
            test::HttpAnswer answer;
            ASSERT_TRUE(reader.Read(answer)) << from << " " << when;
            EXPECT_EQ(answer.status, 200);
        }
    }
    WebServerFixture web{Engine::Sqlite};
};

TEST_F(WebLimits, ARequestLargerThanTheBoundIsCutOffAndOthersGoOn) {
    ASSERT_TRUE(web.Start());
    // The count belongs to the class and not to one server, so it may already be above zero from
    // earlier tests. Only the difference is compared.
    const int cutBefore = GuardedSocket::CutOffCount();
    struct Case {
        const char* what;
        QByteArray request;
    };
    // Each request is too large in another part. The address has 20000 letters. The headers are
    // 4000 lines of 8 bytes, 32000 bytes without the blank line that would end them. The last has
    // a small header and announces a body of 100000 bytes.
    const std::vector<Case> cases = {
        {"a long address", "GET /" + QByteArray(20000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n"},
        {"endless headers",
         "GET / HTTP/1.1\r\nHost: x\r\n" + QByteArray("X-A: b\r\n").repeated(4000)},
        {"a body on a GET",
         "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n" + QByteArray(100000, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawConnection connection(web.port());
        ASSERT_TRUE(connection.connected());
        connection.Send(c.request); // may fail half-way once the server has cut it off
        EXPECT_TRUE(connection.ClosedByServer());
    }
    EXPECT_EQ(GuardedSocket::CutOffCount() - cutBefore, int(cases.size()));
    // Refusing the three must not harm the server: a normal request on a new connection is still
    // answered.
    EXPECT_EQ(Get(web.port(), "/Strings.Mid").status, 200);
}

TEST_F(WebLimits, ASlowOrSilentClientIsCutOffAtItsDeadline) {
    HttpLimits limits;
    // Far below the client's own bound of 20 seconds, so ClosedByServer sees the server's deadline
    // and not its own timeout.
    limits.requestTimeoutMs = 300;
    ASSERT_TRUE(web.Start(limits));
    RawConnection silent(web.port());
    RawConnection slow(web.port());
    // The blank line that ends the header is left out, so this request has begun but is not
    // complete. The other connection sends nothing, and the deadline has to catch both.
    ASSERT_TRUE(slow.Send("GET /Strings.Mid HTTP/1.1\r\nHost: x\r\n"));
    EXPECT_TRUE(silent.ClosedByServer());
    EXPECT_TRUE(slow.ClosedByServer());
    // A client that keeps its connection between requests is answered each time.
    RawConnection kept(web.port());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(kept.Send("GET /Strings.Mid HTTP/1.1\r\nHost: x\r\n\r\n"));
        test::HttpAnswer answer;
        ASSERT_TRUE(kept.Read(answer));
        EXPECT_EQ(answer.status, 200);
    }
}

TEST_F(WebLimits, AnAnswerLongerThanTheUnreadBoundReachesAClientThatReadsIt) {
    HttpLimits limits;
    // Smaller than either page requested below, which the size check confirms. The server
    // therefore has to hand over an answer in portions as the client reads, and must not take the
    // waiting rest for a client that does not read.
    limits.maxUnreadBytes = 512;
    ASSERT_TRUE(web.Start(limits));
    RawConnection connection(web.port());
    for (const QByteArray path : {"/", "/Strings.Mid"}) {
        ASSERT_TRUE(connection.Send("GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n"));
        test::HttpAnswer answer;
        ASSERT_TRUE(connection.Read(answer)) << path.constData();
        EXPECT_EQ(answer.status, 200);
        EXPECT_GT(answer.body.size(), limits.maxUnreadBytes);
        // The end of the page is checked because a lost or cut portion in the middle of sending
        // would show there.
        EXPECT_TRUE(answer.body.endsWith("</html>\n"));
    }
}

// A new client past the connection limit takes the place of one that sends nothing useful: one
// that never sent a whole request first, then the one idle longest.
TEST_F(WebLimits, ANewClientTakesThePlaceOfOneThatUsesItLeast) {
    HttpLimits limits;
    limits.maxConnections = 2;
    ASSERT_TRUE(web.Start(limits, 1));
    const QByteArray ask = "GET /Strings.Mid HTTP/1.1\r\nHost: x\r\n\r\n";
    RawConnection first(web.port());
    RawConnection second(web.port());
    test::HttpAnswer answer;
    for (RawConnection* c : {&first, &second}) {
        ASSERT_TRUE(c->Send(ask));
        ASSERT_TRUE(c->Read(answer));
    }
    // Both idle: the one idle longer goes.
    RawConnection halfOpen(web.port());
    ASSERT_TRUE(halfOpen.Send("GET /Strings.Left HTTP/1.1\r\nHost: x\r\n"));
    EXPECT_TRUE(first.ClosedByServer());
    // The one that never sent a whole request goes before one that was answered.
    RawConnection fourth(web.port());
    ASSERT_TRUE(fourth.Send(ask));
    ASSERT_TRUE(fourth.Read(answer));
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(halfOpen.ClosedByServer());
    ASSERT_TRUE(second.Send(ask));
    ASSERT_TRUE(second.Read(answer));
    EXPECT_EQ(answer.status, 200);
}

// Many connections from one address that never finish a request hold no more than that
// address's share, and only as long as nobody needs the places: readers from other addresses,
// and from the same one, are served all the time.
TEST_F(WebLimits, HalfOpenConnectionsFromOneAddressLeaveOtherReadersServed) {
    HttpLimits limits;
    limits.maxConnections = 16;
    limits.maxConnectionsPerAddress = 8;
    ASSERT_TRUE(web.Start(limits, 1));
    std::vector<std::unique_ptr<RawConnection>> flood;
    for (int i = 0; i < 100; ++i) {
        flood.push_back(std::make_unique<RawConnection>(web.port(), "127.0.0.2"));
        ASSERT_TRUE(flood.back()->connected()) << i;
        flood.back()->Send("GET /Strings.Mid HTTP/1.1\r\nHost: x\r\n");
        if (i % 10 == 9)
            ExpectServed({"127.0.0.1", "127.0.0.2", "127.0.0.3"}, "after " + std::to_string(i + 1));
    }
    // The oldest went first, so that at most the address's share is left.
    for (size_t i = 0; i + size_t(limits.maxConnectionsPerAddress) < flood.size(); ++i)
        EXPECT_TRUE(flood[i]->ClosedByServer()) << i;
}

// Connections that were refused and now only send more bytes (taken in so that the client can
// read its refusal) never answer anything again: they give their places up first, so readers
// keep being served however many of them there are and however long they keep sending.
TEST_F(WebLimits, RefusedConnectionsThatGoOnSendingLeaveOtherReadersServed) {
    HttpLimits limits;
    limits.maxConnections = 8;
    limits.maxConnectionsPerAddress = 4;
    ASSERT_TRUE(web.Start(limits, 1));
    std::vector<std::unique_ptr<RawConnection>> refused;
    const auto refuseOne = [&](const char* from) {
        refused.push_back(std::make_unique<RawConnection>(web.port(), from));
        RawConnection& connection = *refused.back();
        ASSERT_TRUE(connection.Send("NICHT LESBAR\r\n"));
        test::HttpAnswer answer;
        ASSERT_TRUE(connection.Read(answer));
        EXPECT_EQ(answer.status, 400);
        EXPECT_TRUE(connection.Send("x")); // and on: the server takes it in
    };
    for (int round = 0; round < 3; ++round) {
        for (const char* from : {"127.0.0.2", "127.0.0.3"}) {
            for (int i = 0; i < limits.maxConnectionsPerAddress; ++i)
                refuseOne(from);
        }
        ExpectServed({"127.0.0.1", "127.0.0.2", "127.0.0.4"}, "in round " + std::to_string(round));
    }
}

// The answers held for clients that have not read them stay within the budget: past it the
// next client's request waits until the others have read, and then it is answered.
TEST_F(WebLimits, AnswersHeldForClientsThatDoNotReadStayWithinTheBudget) {
    Entry big = Entry::Full(QStringLiteral("Viel"));
    big.description = QString(2000000, QLatin1Char('&')); // five bytes each in the page
    web.catalog.AddCategory(QStringLiteral("_Gross"), {big});
    HttpLimits limits;
    limits.maxHeldAnswerBytes = 1;
    limits.maxUnreadBytes = qint64{64} * 1024 * 1024;
    ASSERT_TRUE(web.Start(limits, 1));
    // A client that takes little at a time: most of its answer waits in the server.
    RawConnection slow(web.port(), nullptr, 4096);
    ASSERT_TRUE(slow.Send("GET /Gross.Viel HTTP/1.1\r\nHost: x\r\n\r\n"));
    ASSERT_TRUE(slow.SomethingCame());
    const int heldBefore = GuardedSocket::HeldBackCount();
    RawConnection other(web.port());
    ASSERT_TRUE(other.Send("GET /Strings.Mid HTTP/1.1\r\nHost: x\r\n\r\n"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return GuardedSocket::HeldBackCount() > heldBefore; }, 20000));
    test::HttpAnswer answer;
    ASSERT_TRUE(slow.Read(answer));
    EXPECT_GT(answer.body.size(), 10000000);
    ASSERT_TRUE(other.Read(answer));
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.body.contains("id=\"caption\">Strings.Mid</h1>"));
}

// A request head longer than the bound, sent in one piece, gets its refusal: the server takes in
// what the client sent before it closes, so the client sees the answer, not a reset.
TEST_F(WebLimits, AnOverlongHeadInOneWriteGetsItsAnswerNotAReset) {
    ASSERT_TRUE(web.Start());
    struct Case {
        const char* what;
        QByteArray request;
        int status;
    };
    const std::vector<Case> cases = {
        {"a long address",
         "GET /" + QByteArray(qsizetype{17} * 1024, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", 414},
        {"long headers",
         "GET / HTTP/1.1\r\nHost: x\r\nX-A: " + QByteArray(qsizetype{17} * 1024, 'b') + "\r\n\r\n",
         431},
        // More than the buffers between the two hold: the client is still sending when the
        // server has its answer.
        {"far too long headers",
         "GET / HTTP/1.1\r\nHost: x\r\n" + QByteArray("X-A: b\r\n").repeated(80000) + "\r\n", 431},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawConnection connection(web.port());
        connection.LimitSendBuffer(4096);
        ASSERT_TRUE(connection.Send(c.request));
        test::HttpAnswer answer;
        ASSERT_TRUE(connection.Read(answer));
        EXPECT_EQ(answer.status, c.status);
        EXPECT_TRUE(answer.body.contains("Anfrage abgelehnt"));
        EXPECT_TRUE(connection.ClosedByServer());
    }
    EXPECT_EQ(Get(web.port(), "/Strings.Mid").status, 200);
}

TEST_F(WebLimits, EachRequestIsAnsweredOrRefusedAndTheConnectionClosedWhenItMust) {
    ASSERT_TRUE(web.Start());
    const int cutBefore = GuardedSocket::CutOffCount();
    struct Case {
        const char* what;
        QByteArray request;
        int status;
        bool closed;
        QByteArray connection; // the answer's Connection header
    };
    const QByteArray entry = "/Strings.Mid";
    // Four requests for an entry show when a connection stays open: by default in HTTP/1.1, only
    // on request in HTTP/1.0. The others are turned away and closed. OPTIONS * gets 400 and not
    // 405, so the form of the address is judged before the method, and a POST with a body gets 405
    // where a GET with one gets 413.
    const std::vector<Case> cases = {
        {"HTTP/1.1", "GET " + entry + " HTTP/1.1\r\nHost: x\r\n\r\n", 200, false, ""},
        {"HTTP/1.1 asking to close",
         "GET " + entry + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 200, true, "close"},
        {"HTTP/1.0", "GET " + entry + " HTTP/1.0\r\n\r\n", 200, true, "close"},
        {"HTTP/1.0 asking to keep it",
         "GET " + entry + " HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", 200, false, "keep-alive"},
        {"a POST with a body", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc", 405,
         true, "close"},
        {"a GET with a body", "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc", 413,
         true, "close"},
        {"a chunked body", "GET / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n",
         400, true, "close"},
        {"absolute form", "GET http://127.0.0.1" + entry + " HTTP/1.1\r\nHost: x\r\n\r\n", 400,
         true, "close"},
        {"asterisk form", "OPTIONS * HTTP/1.1\r\nHost: x\r\n\r\n", 400, true, "close"},
        {"no Host", "GET / HTTP/1.1\r\n\r\n", 400, true, "close"},
        {"a bare CR", "GET / HTTP/1.1\rHost: x\r\n\r\n", 400, true, "close"},
        {"HTTP/2.0", "GET / HTTP/2.0\r\nHost: x\r\n\r\n", 505, true, "close"},
    };
    // Counts the refusals expected to show in CutOffCount: one 413, five 400 and one 505, so 7. A
    // 405 is an ordinary answer to a well-formed request and is not among them.
    int refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawConnection connection(web.port());
        ASSERT_TRUE(connection.Send(c.request));
        test::HttpAnswer answer;
        // Even a refused request gets a complete answer before the connection closes, so a client
        // learns the reason instead of seeing a bare reset.
        ASSERT_TRUE(connection.Read(answer));
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.header("connection"), c.connection);
        EXPECT_TRUE(answer.header("content-type").startsWith("text/html"));
        if (c.status == 405) {
            EXPECT_EQ(answer.header("allow"), "GET, HEAD");
        }
        if (c.status >= 400 && c.status != 405) {
            ++refused;
            EXPECT_TRUE(answer.body.contains("Anfrage abgelehnt"));
        }
        if (c.closed) {
            EXPECT_TRUE(connection.ClosedByServer());
        } else {
            // Still open: the next request on it is answered.
            ASSERT_TRUE(connection.Send("GET /Strings.Left HTTP/1.1\r\nHost: x\r\n\r\n"));
            ASSERT_TRUE(connection.Read(answer));
            EXPECT_EQ(answer.status, 200);
        }
    }
    // Compared after the loop, so a refusal that is not counted, or a normal close that is, makes
    // the totals differ.
    EXPECT_EQ(GuardedSocket::CutOffCount() - cutBefore, refused);
}

// Requests sent one after the other without waiting come back in order, also when their
// answers are more than the client may leave unread and so wait until it reads.
TEST_F(WebLimits, PipelinedRequestsAreAnsweredInOrder) {
    HttpLimits limits;
    // With 512 bytes allowed unread, the first page already fills the bound, so the later answers
    // have to wait while their requests are already at the server.
    limits.maxUnreadBytes = 512;
    ASSERT_TRUE(web.Start(limits));
    const std::vector<QByteArray> entries = {"Strings.Left", "Strings.Mid", "Datum.AddDays",
                                             "Strings.Trim", "Strings.Mid", "Strings.Left"};
    QByteArray requests;
    // The third request is a HEAD. Its answer has no body although it states a length, which tests
    // that the answers around it keep their boundaries.
    for (size_t i = 0; i < entries.size(); ++i)
        requests += (i == 2 ? "HEAD /" : "GET /") + entries[i] + " HTTP/1.1\r\nHost: x\r\n\r\n";
    // The seventh and last request asks to close, so the end of the connection after its answer
    // shows that nothing follows it.
    requests += "GET /Strings.Trim HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    RawConnection connection(web.port());
    ASSERT_TRUE(connection.Send(requests));
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        test::HttpAnswer answer;
        // Read has to be told which answer belongs to the HEAD. Otherwise it would take the stated
        // length from the bytes of the next answer, and each one after it would be out of step.
        ASSERT_TRUE(connection.Read(answer, i == 2));
        EXPECT_EQ(answer.status, 200);
        if (i == 2) {
            EXPECT_TRUE(answer.body.isEmpty());
            EXPECT_GT(answer.header("content-length").toInt(), 0);
        } else {
            EXPECT_TRUE(answer.body.contains(QByteArray("id=\"caption\">" + entries[i] + "</h1>")));
        }
    }
    test::HttpAnswer last;
    ASSERT_TRUE(connection.Read(last));
    EXPECT_TRUE(last.body.contains("id=\"caption\">Strings.Trim</h1>"));
    EXPECT_TRUE(connection.ClosedByServer());
}

// A client may end its side of the connection once it has asked; its answers still come.
TEST_F(WebLimits, AClientThatEndsSendingAfterItsRequestsGetsTheirAnswers) {
    ASSERT_TRUE(web.Start());
    for (const QByteArray version : {"HTTP/1.1", "HTTP/1.0"}) {
        SCOPED_TRACE(version.constData());
        RawConnection connection(web.port());
        ASSERT_TRUE(connection.Send("GET /Strings.Left " + version + "\r\nHost: x\r\n\r\n"));
        // Without keep-alive an HTTP/1.0 connection ends after one answer, so only HTTP/1.1 sends
        // a second request.
        if (version == "HTTP/1.1") {
            ASSERT_TRUE(connection.Send("GET /Strings.Mid HTTP/1.1\r\nHost: x\r\n\r\n"));
        }
        // This closes the sending direction only; the client can still receive. The server sees
        // the end of input while answers are outstanding and must not drop them for that.
        connection.EndSending();
        test::HttpAnswer answer;
        ASSERT_TRUE(connection.Read(answer));
        EXPECT_TRUE(answer.body.contains("id=\"caption\">Strings.Left</h1>"));
        if (version == "HTTP/1.1") {
            ASSERT_TRUE(connection.Read(answer));
            EXPECT_TRUE(answer.body.contains("id=\"caption\">Strings.Mid</h1>"));
        }
        // With no further request possible, the server has to close by itself after the last
        // answer, also in HTTP/1.1 where it would otherwise keep the connection.
        EXPECT_TRUE(connection.ClosedByServer());
    }
}

// Random bytes, and random bytes after the start of a request: every connection gets an
// answer or is closed, within the time a request has, and the server goes on serving.
TEST_F(WebLimits, RandomBytesGetAnAnswerOrAClose) {
    HttpLimits limits;
    // Bytes that never form a complete request are ended by this deadline, so the test need not
    // wait longer for them.
    limits.requestTimeoutMs = 500;
    ASSERT_TRUE(web.Start(limits));
    const std::vector<QByteArray> starts = {"", "GET /", "GET / HTTP/1.1\r\n",
                                            "GET / HTTP/1.1\r\nHost: x\r\nX-A: "};
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(27);
    std::vector<std::unique_ptr<RawConnection>> connections;
    for (int i = 0; i < 48; ++i) {
        QByteArray bytes = starts[size_t(i) % starts.size()];
        // The 48 connections go through the four starts in turn. Every eighth may be up to 19999
        // bytes long, the others up to 299. Those long ones, 7, 15, 23 and so on, all fall on the
        // fourth start, so their bytes follow a header that has already begun.
        const int size = int(random() % (i % 8 == 7 ? 20000 : 300));
        for (int b = 0; b < size; ++b)
            bytes += char(random() % 256);
        connections.push_back(std::make_unique<RawConnection>(web.port()));
        ASSERT_TRUE(connections.back()->connected());
        connections.back()->Send(bytes); // may end half-way once the server has refused
    }
    // Reading starts only after all connections have been opened and written to, so the server
    // deals with many of them at the same time.
    for (size_t i = 0; i < connections.size(); ++i) {
        SCOPED_TRACE(i);
        QByteArray received;
        EXPECT_TRUE(connections[i]->ClosedByServer(&received));
        // Closing without a word is allowed. Anything that was sent must begin as an HTTP answer,
        // so random input never brings back stray bytes.
        if (!received.isEmpty()) {
            EXPECT_TRUE(received.startsWith("HTTP/1.1 ")) << received.left(40).constData();
        }
    }
    EXPECT_EQ(Get(web.port(), "/Strings.Mid").status, 200);
}

// A restored copy or a conversion puts another file in the catalog's place: the next request
// reads that one, not the file the server opened first.
TEST_F(WebLimits, ACatalogPutInPlaceOfTheOldOneIsReadAtTheNextRequest) {
    ASSERT_TRUE(web.Start());
    // This first request makes the server open the old file, without which the later ones could
    // not show that it changes over.
    ASSERT_TRUE(Get(web.port(), "/Strings.Mid").body.contains("Beschreibung von Mid"));
    const QString path = web.catalog.dbPath();
    // The copy lies beside the original, hence on the same file system, as rename needs in order
    // to swap the files in one step.
    const QString copy = path + QStringLiteral(".neu");
    ASSERT_TRUE(QFile::copy(path, copy));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(copy.toUtf8().constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "UPDATE \"_Strings\" SET \"Beschreibung\" = 'Aus der Sicherung' "
                           "WHERE \"Function\" = 'Mid'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closed before the swap, so that the change is in the file and no connection of the test's
    // own holds it.
    sqlite3_close(db);
    // The C function replaces an existing target, whereas QFile::rename refuses to. The path stays
    // the same but now leads to another file, so a server that only kept its open handle would go
    // on reading the old one.
    ASSERT_EQ(::rename(copy.toUtf8().constData(), path.toUtf8().constData()), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Get(web.port(), "/Strings.Mid").body.contains("Aus der Sicherung")) << i;
}

TEST(WebText, EscapingAndAddresses) {
    EXPECT_EQ(HtmlEscape(u"<a href=\"x\">&'</a>"),
              QStringLiteral("&lt;a href=&quot;x&quot;&gt;&amp;&#39;&lt;/a&gt;"));
    struct Case {
        QString caption;
        QString href;
    };
    // Characters that end or split a path are encoded, while dots stay: the slash in A.../x
    // becomes %2F. Other letters are encoded by their UTF-8 bytes, so Ä becomes %C3%84. A caption
    // that is only .. would be taken as a step up, so it travels as a query value instead.
    for (const Case& c : std::vector<Case>{
             {QStringLiteral("Strings.Mid"), QStringLiteral("/Strings.Mid")},
             {QStringLiteral("A.b/c?d#e%f"), QStringLiteral("/A.b%2Fc%3Fd%23e%25f")},
             {QStringLiteral("A.../x"), QStringLiteral("/A...%2Fx")},
             {QStringLiteral(".."), QStringLiteral("/eintrag?name=..")},
             {QStringLiteral("Ä.ß <x>"), QStringLiteral("/%C3%84.%C3%9F%20%3Cx%3E")},
         }) {
        EXPECT_EQ(EntryHref(c.caption), c.href) << c.caption.toStdString();
        // Only path addresses are decoded back. mid(1) drops the leading slash, and the remaining
        // segment must give the caption again, so encoding and decoding undo each other.
        if (!c.href.contains(QLatin1Char('?'))) {
            EXPECT_EQ(DecodeSegment(c.href.mid(1).toUtf8()), c.caption);
        }
    }
}

} // namespace
} // namespace qh
