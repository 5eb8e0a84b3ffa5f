// What the web view's answers carry besides the page: gzip for a client that takes it, assets
// under hashed names kept for a year, the favicon; and what readers of web documentation look
// for on an entry page: a link at every heading, the entries before and after, copies with the
// catalog's line breaks, addresses in any Unicode composition, long texts shortened, and a page
// in German with Retry-After when the catalog cannot be read.
#include "TestSupport.h"
#include "WebClient.h"
#include "web/Gzip.h"
#include "web/HtmlText.h"
#include "web/WebServer.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <array>
#include <gtest/gtest.h>
#include <optional>
#include <zlib.h>

namespace qh {
namespace {

using test::CatalogFixture;
using test::Engine;
using test::Entry;
using test::Get;
using test::HttpAnswer;

// The six texts of an entry in the page's order.
std::array<std::optional<QString>*, 6> SixTexts(Entry& entry) {
    return {{&entry.description, &entry.declaration, &entry.arguments, &entry.returnValue,
             &entry.notes, &entry.example}};
}

// "Größe" as some systems paste it: the umlaut as o and a combining diaeresis.
const QString kComposed = QStringLiteral("Größe");
const QString kDecomposed = QString::fromUtf8("Gro\xcc\x88\xc3\x9f"
                                              "e");

QByteArray Gunzip(const QByteArray& zipped) {
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return {};
    QByteArray out;
    char chunk[65536];
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zipped.constData()));
    stream.avail_in = uInt(zipped.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        rc = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
    }
    inflateEnd(&stream);
    return rc == Z_STREAM_END ? out : QByteArray();
}

// An entry whose six texts each begin with two line breaks.
Entry SpacedEntry() {
    Entry entry = Entry::Full(QStringLiteral("Abstand"));
    for (std::optional<QString>* text : SixTexts(entry))
        (*text)->prepend(QStringLiteral("\r\n\r\n"));
    return entry;
}

class WebAnswers : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        catalog.AddStandardCatalog();
        Entry longOne = Entry::Full(QStringLiteral("Lang"));
        longOne.description = QString(2000010, QLatin1Char('x'));
        catalog.AddCategory(QStringLiteral("_Maße"),
                            {Entry::Full(kComposed), longOne, SpacedEntry()});
        WebServer::Options options;
        options.programFolder = catalog.dir();
        if (catalog.engine() == Engine::Postgres)
            options.catalogOption = catalog.conninfo(catalog.AddReader());
        options.workers = 1;
        server = std::make_unique<WebServer>(options);
        QString reason;
        ASSERT_TRUE(server->Start(QHostAddress(QHostAddress::LocalHost), 0, &reason))
            << reason.toStdString();
    }
    HttpAnswer Page(const QByteArray& path, const QByteArray& headers = QByteArray()) {
        return Get(server->port(), path, headers);
    }
    QString Body(const QByteArray& path) { return QString::fromUtf8(Page(path).body); }

    CatalogFixture catalog{GetParam()};
    std::unique_ptr<WebServer> server;
};

TEST_P(WebAnswers, CompressedForAClientThatTakesGzip) {
    const HttpAnswer plain = Page("/Strings.Mid");
    ASSERT_EQ(plain.status, 200);
    struct Case {
        QByteArray acceptEncoding;
        bool zipped;
    };
    for (const Case& c : std::vector<Case>{{"gzip, deflate, br", true},
                                           {"br;q=1.0, gzip;q=0.5", true},
                                           {"*", true},
                                           {"gzip;q=0", false},
                                           {"deflate, br", false},
                                           {"*, gzip;q=0", false},
                                           {"", false}}) {
        SCOPED_TRACE(c.acceptEncoding.constData());
        const QByteArray ask = c.acceptEncoding.isEmpty()
                                   ? QByteArray()
                                   : "Accept-Encoding: " + c.acceptEncoding + "\r\n";
        const HttpAnswer answer = Page("/Strings.Mid", ask);
        EXPECT_EQ(answer.header("vary"), "Accept-Encoding");
        EXPECT_EQ(answer.header("content-encoding"), c.zipped ? "gzip" : "");
        EXPECT_EQ(c.zipped ? Gunzip(answer.body) : answer.body, plain.body);
        EXPECT_EQ(answer.header("content-length").toLongLong(), answer.body.size());
        if (c.zipped) {
            EXPECT_LT(answer.body.size(), plain.body.size());
            // Another representation, another tag; asked again with it, unchanged.
            EXPECT_NE(answer.header("etag"), plain.header("etag"));
            const HttpAnswer again =
                Page("/Strings.Mid", ask + "If-None-Match: " + answer.header("etag") + "\r\n");
            EXPECT_EQ(again.status, 304);
        }
    }
    // Pages made on each request, the style and a 404 are compressed too; a tiny answer not.
    for (const QByteArray path : {"/suche?text=mid&funktionen=1", "/", "/nichts"}) {
        const HttpAnswer answer = Page(path, "Accept-Encoding: gzip\r\n");
        EXPECT_EQ(answer.header("content-encoding"), "gzip") << path.constData();
        EXPECT_FALSE(Gunzip(answer.body).isEmpty()) << path.constData();
    }
    EXPECT_EQ(Page("/vervollstaendigen?text=xyz", "Accept-Encoding: gzip\r\n").body, "[]");
}

TEST_P(WebAnswers, AssetsUnderHashedNamesAreKeptForAYearAndTheFaviconIsThere) {
    const QString start = Body("/");
    struct Case {
        const char* pattern;
        QByteArray contentType;
    };
    for (const Case& c : std::vector<Case>{
             {"<link rel=\"stylesheet\" href=\"(/assets/stil\\.[0-9a-f]{10}\\.css)\">",
              "text/css; charset=utf-8"},
             {"<script src=\"(/assets/schnellsuche\\.[0-9a-f]{10}\\.js)\" defer>",
              "text/javascript; charset=utf-8"},
             {"<link rel=\"icon\" href=\"(/assets/symbol\\.[0-9a-f]{10}\\.svg)\"", "image/svg+xml"},
         }) {
        SCOPED_TRACE(c.pattern);
        const QString href = QRegularExpression(QLatin1String(c.pattern)).match(start).captured(1);
        ASSERT_FALSE(href.isEmpty());
        const HttpAnswer hashed = Page(href.toUtf8());
        EXPECT_EQ(hashed.status, 200);
        EXPECT_EQ(hashed.header("content-type"), c.contentType);
        EXPECT_EQ(hashed.header("cache-control"), "public, max-age=31536000, immutable");
        // The plain name (a page kept from an earlier version) is asked again each time.
        const QRegularExpression hash(QStringLiteral("\\.[0-9a-f]{10}\\."));
        const QByteArray plainName = QString(href).replace(hash, QStringLiteral(".")).toUtf8();
        const HttpAnswer plain = Page(plainName);
        EXPECT_EQ(plain.status, 200) << plainName.constData();
        EXPECT_EQ(plain.header("cache-control"), "no-cache");
        EXPECT_EQ(plain.body, hashed.body);
        // A hash that is not the content's is no asset.
        EXPECT_EQ(Page(QString(href).replace(hash, QStringLiteral(".0123456789.")).toUtf8()).status,
                  404);
    }
    const HttpAnswer favicon = Page("/favicon.ico");
    EXPECT_EQ(favicon.status, 200);
    EXPECT_EQ(favicon.header("content-type"), "image/x-icon");
    EXPECT_EQ(favicon.header("cache-control"), "public, max-age=86400");
    // An ICO of one 32-pixel image, which is a PNG.
    EXPECT_TRUE(favicon.body.startsWith(QByteArray("\0\0\1\0\1\0\x20\x20", 8)));
    EXPECT_EQ(favicon.body.mid(22, 8), QByteArray("\x89PNG\r\n\x1a\n", 8));
}

TEST_P(WebAnswers, AnEntryHasALinkAtEveryHeadingAndItsNeighboursInTheCategory) {
    const QString mid = Body("/Strings.Mid");
    for (const char* id : {"caption", "h-deklaration", "h-argumente", "h-rueckgabewert",
                           "h-hinweise", "h-beispiel"}) {
        EXPECT_TRUE(mid.contains(QStringLiteral("id=\"%1\"").arg(QLatin1String(id)))) << id;
        EXPECT_TRUE(
            mid.contains(QStringLiteral("<a class=\"anker\" href=\"#%1\"").arg(QLatin1String(id))))
            << id;
    }
    // In the category's order: Left, Mid, Trim.
    EXPECT_TRUE(
        mid.contains(QStringLiteral("<a rel=\"prev\" href=\"/Strings.Left\">Strings.Left</a>")));
    EXPECT_TRUE(
        mid.contains(QStringLiteral("<a rel=\"next\" href=\"/Strings.Trim\">Strings.Trim</a>")));
    const QString left = Body("/Strings.Left");
    EXPECT_FALSE(left.contains(QStringLiteral("rel=\"prev\"")));
    EXPECT_TRUE(left.contains(QStringLiteral("<a rel=\"next\" href=\"/Strings.Mid\">")));
    EXPECT_FALSE(Body("/Strings.Trim").contains(QStringLiteral("rel=\"next\"")));
    // The example holds CR LF, the declaration none: its copy keeps them.
    EXPECT_TRUE(mid.contains(QStringLiteral("data-kopiere=\"beispiel\" data-zeilenende=\"crlf\"")));
    EXPECT_TRUE(mid.contains(QStringLiteral("data-kopiere=\"deklaration\" hidden")));
}

TEST_P(WebAnswers, AnAddressInAnotherCompositionFindsItsEntry) {
    const QByteArray composed = EntryHref(QStringLiteral("Maße.") + kComposed).toUtf8();
    ASSERT_EQ(Page(composed).status, 200);
    const HttpAnswer entry = Page(EntryHref(QStringLiteral("Maße.") + kDecomposed).toUtf8());
    EXPECT_EQ(entry.status, 302);
    EXPECT_EQ(entry.header("location"), composed);
    const HttpAnswer bare = Page(EntryHref(kDecomposed.toLower()).toUtf8());
    EXPECT_EQ(bare.status, 302);
    EXPECT_EQ(bare.header("location"), composed);
    const HttpAnswer category = Page(CategoryHref(QString::fromUtf8("Ma\xc3\x9f"
                                                                    "e"))
                                         .toUtf8()); // as it is
    EXPECT_EQ(category.status, 200);
    const HttpAnswer quick =
        Page("/springen?ziel=" + QUrl::toPercentEncoding(QStringLiteral("maße.") + kDecomposed));
    EXPECT_EQ(quick.status, 302);
    EXPECT_EQ(quick.header("location"), composed);
}

// The texts read in the browser as they stand in the catalog (CR LF as one line break), also
// where one begins with a line break, which a parser would take for the markup's.
TEST_P(WebAnswers, EveryTextShowsWithTheLineBreaksItBeginsWith) {
    QStringList shown;
    Entry spaced = SpacedEntry();
    for (const std::optional<QString>* text : SixTexts(spaced))
        shown << QString(**text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    EXPECT_EQ(test::PreTexts(Body("/Ma%C3%9Fe.Abstand")), shown);
    EXPECT_EQ(test::PreTexts(Body("/Strings.Mid")).value(5),
              QStringLiteral("Dim s As String\ns = Mid()"));
}

TEST_P(WebAnswers, ATextLongerThanAReaderIsShownEndsWithANote) {
    const HttpAnswer answer = Page("/Ma%C3%9Fe.Lang");
    ASSERT_EQ(answer.status, 200);
    EXPECT_LT(answer.body.size(), 2100000);
    EXPECT_TRUE(answer.body.contains(QByteArray(2000000, 'x')));
    EXPECT_FALSE(answer.body.contains(QByteArray(2000001, 'x')));
    EXPECT_TRUE(QString::fromUtf8(answer.body)
                    .contains(QStringLiteral("[…] Dieser Text ist 2.000.010 Zeichen lang; gezeigt "
                                             "werden nur die ersten 2.000.000.")));
}

INSTANTIATE_TEST_SUITE_P(Engines, WebAnswers, testing::ValuesIn(test::AllEngines()),
                         test::EngineCaseName());

// The web view on the file catalog.
std::unique_ptr<WebServer> ServeFile(const CatalogFixture& catalog) {
    WebServer::Options options;
    options.programFolder = catalog.dir();
    auto server = std::make_unique<WebServer>(options);
    QString reason;
    EXPECT_TRUE(server->Start(QHostAddress(QHostAddress::LocalHost), 0, &reason))
        << reason.toStdString();
    return server;
}

// A name with a NUL (the file catalog can hold one) has an address that opens its entry.
TEST(WebAnswersOfTheFile, ANameWithANullCharacterHasAWorkingAddress) {
    CatalogFixture catalog;
    catalog.AddStandardCatalog();
    catalog.Exec(QStringLiteral("INSERT INTO \"_Strings\" (\"Function\", \"Beschreibung\") VALUES "
                                "('Vor' || char(0) || 'Nach', 'Mit Null')"));
    const auto server = ServeFile(catalog);
    const QString start = QString::fromUtf8(Get(server->port(), "/").body);
    const QString href = QStringLiteral("/Strings.Vor%00Nach");
    ASSERT_TRUE(start.contains(QStringLiteral("href=\"") + href + QLatin1Char('"')))
        << start.toStdString();
    const HttpAnswer entry = Get(server->port(), href.toUtf8());
    EXPECT_EQ(entry.status, 200);
    EXPECT_TRUE(entry.body.contains("Mit Null"));
}

// A catalog that cannot be read: a page in German only (the database's own words go to the
// log), and when to try again.
TEST(WebAnswersOfTheFile, ACatalogThatCannotBeReadIsToldInGermanWithRetryAfter) {
    CatalogFixture catalog;
    catalog.AddStandardCatalog();
    const auto server = ServeFile(catalog);
    // Another file, which is no database, in the catalog's place.
    const QString damaged = catalog.dbPath() + QStringLiteral(".neu");
    test::WriteFile(damaged, QByteArray(8192, 'x'));
    ASSERT_EQ(::rename(QFile::encodeName(damaged).constData(),
                       QFile::encodeName(catalog.dbPath()).constData()),
              0);
    const HttpAnswer answer = Get(server->port(), "/Strings.Mid");
    EXPECT_EQ(answer.status, 503);
    EXPECT_EQ(answer.header("retry-after"), "10");
    const QString body = QString::fromUtf8(answer.body);
    EXPECT_TRUE(body.contains(QStringLiteral("<h1>Der Katalog konnte nicht gelesen werden</h1>")));
    EXPECT_TRUE(body.contains(QStringLiteral("Bitte die Seite in ein paar Sekunden neu laden.")));
    EXPECT_FALSE(body.contains(QStringLiteral("database"))) << body.toStdString();
    EXPECT_FALSE(body.contains(QStringLiteral("SQLite"))) << body.toStdString();
}

TEST(Gzip, AcceptedAsTheHeaderSays) {
    struct Case {
        QByteArray header;
        bool accepted;
    };
    for (const Case& c : std::vector<Case>{{"gzip", true},
                                           {"GZIP", true},
                                           {"x-gzip", true},
                                           {"deflate, gzip;q=0.001", true},
                                           {"gzip;q=0", false},
                                           {"gzip;q=0.0", false},
                                           {"gzip;q=abc", false},
                                           {"*", true},
                                           {"*;q=0", false},
                                           {"*, gzip;q=0", false},
                                           {"gzip;q=0, *", false},
                                           {"identity", false},
                                           {"", false}}) {
        EXPECT_EQ(AcceptsGzip(c.header), c.accepted) << c.header.constData();
    }
    const QByteArray text = QByteArray("Ein Text, der sich gut packen lässt. ").repeated(100);
    EXPECT_EQ(Gunzip(Gzip(text)), text);
    EXPECT_LT(Gzip(text).size(), text.size() / 10);
}

} // namespace
} // namespace qh
