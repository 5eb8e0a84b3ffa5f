// The versions page of the web view: /<caption>/versionen lists an entry's versions newest first
// and shows the chosen one beside today's texts with the differing words marked, read-only and
// escaped like every page, on the file and on a server catalog.
#include "TestSupport.h"
#include "WebClient.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/CatalogStore.h"
#include "catalogdb/Connection.h"
#include "catalogdb/Recordset.h"
#include "web/HtmlText.h"
#include "web/WebServer.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace qh {
namespace {

using test::Get;
using test::HttpAnswer;

// The category as the catalog stores it, with its leading underscore. Addresses and captions drop
// that underscore, so "_Strings" with "Mid" is reached as /Strings.Mid.
const QString kStrings = QStringLiteral("_Strings");

// Fixture run once per engine: it fills a catalog, starts a web server on it and gives the tests
// two views of the same history, the page over HTTP (Page, Rows) and the store itself (Versions).
// Expected times, names and version numbers come from the store, so nothing in the tests depends
// on the clock or on fixed numbers.
class VersionsPage : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        catalog.AddStandardCatalog();
        // Two saves leave three versions of Mid: the first save also records the text it found,
        // which had no version yet, and then its own; the second adds one more.
        catalog.SaveAsAnotherCopy(kStrings, QStringLiteral("Mid"),
                                  QStringLiteral("Liefert einen Teil des Textes"));
        catalog.SaveAsAnotherCopy(kStrings, QStringLiteral("Mid"),
                                  QStringLiteral("Liefert den mittleren Teil des Textes"));
        WebServer::Options options;
        options.programFolder = catalog.dir();
        // The file catalog is found through the program folder alone; on Postgres the server is
        // given connection details made from AddReader().
        if (catalog.engine() == Engine::Postgres)
            options.catalogOption = catalog.conninfo(catalog.AddReader());
        server = std::make_unique<WebServer>(options);
        QString reason;
        // Port 0 lets the system choose a free port, so the tests must ask server->port() for it.
        // A fatal failure here keeps the test body from running against a server that did not
        // start.
        ASSERT_TRUE(server->Start(QHostAddress(QHostAddress::LocalHost), 0, &reason))
            << reason.toStdString();
    }
    // The status is checked with EXPECT because fatal assertions need a function returning void.
    // Decoding as UTF-8 lets the tests compare umlauts as QString.
    QString Page(const QByteArray& path, int status = 200) {
        const HttpAnswer answer = Get(server->port(), path);
        EXPECT_EQ(answer.status, status) << path.constData();
        return QString::fromUtf8(answer.body);
    }
    // Reads the history through a connection of its own, which closes on return; the versions are
    // handed back by value. They come newest first, so index 0 is the latest save.
    std::vector<EntryVersion> Versions(const QString& name) {
        std::unique_ptr<Connection> connection;
        EXPECT_EQ(catalog.Open(connection), 0);
        VersionHistory history;
        history = VersionsOf(connection->store(), kStrings, name);
        return history.versions;
    }
    // Turns the table into one line of text per row. A row counts if a td directly follows its tr,
    // which leaves out heading rows made of th; attributes on the tr, such as aria-current, do no
    // harm. Entities stay encoded.
    static QStringList Rows(const QString& page) {
        QStringList rows;
        static const QRegularExpression row(QStringLiteral("<tr[^>]*><td>(.*?)</tr>"));
        static const QRegularExpression tags(QStringLiteral("<[^>]+>"));
        // Cell borders must become " | " before the tags are removed, or neighbouring cells would
        // run together. "A</td><td></td><td>B</td>" becomes "A |  | B": an empty cell stays
        // visible as two blanks between bars.
        for (auto match = row.globalMatch(page); match.hasNext();)
            rows << match.next()
                        .captured(1)
                        .replace(QStringLiteral("</td><td>"), QStringLiteral(" | "))
                        .remove(tags);
        return rows;
    }

    // Declared before the server, so it is destroyed after it: the server is gone before its
    // catalog is.
    CatalogFixture catalog{GetParam()};
    std::unique_ptr<WebServer> server;
};

TEST_P(VersionsPage, ListsTheVersionsNewestFirstAndTheChosenOneBesideToday) {
    const QString entry = Page("/Strings.Mid");
    EXPECT_TRUE(entry.contains(QStringLiteral("<a href=\"/Strings.Mid/versionen\">Versionen</a>")));
    const QString page = Page("/Strings.Mid/versionen");
    EXPECT_TRUE(
        page.contains(QStringLiteral("<h1 class=\"caption\">Versionen von Strings.Mid</h1>")));
    const std::vector<EntryVersion> versions = Versions(QStringLiteral("Mid"));
    ASSERT_EQ(versions.size(), 3u);
    const QString who = versions[0].who;
    // The third column is empty in all three rows. The oldest row is the text found by the first
    // save: its author is unknown, and the remark names who was saving at the time.
    EXPECT_EQ(Rows(page), (QStringList{VersionTime(versions[0]) + QStringLiteral(" | ") + who +
                                           QStringLiteral(" |  | bearbeitet"),
                                       VersionTime(versions[1]) + QStringLiteral(" | ") + who +
                                           QStringLiteral(" |  | bearbeitet"),
                                       VersionTime(versions[2]) +
                                           QStringLiteral(" | unbekannt |  | ohne "
                                                          "Version geändert, "
                                                          "vorgefunden beim "
                                                          "Speichern von ") +
                                           who}));
    // The newest is today's text: nothing marked.
    EXPECT_TRUE(page.contains(QStringLiteral("Beschreibung: unverändert")));
    // Without a number the page picks the newest version, which equals today's text here, so there
    // is nothing to strike out and no extra row for an unrecorded change.
    EXPECT_FALSE(page.contains(QStringLiteral("<del>")));
    EXPECT_FALSE(page.contains(QStringLiteral("geändert ohne Version")));

    // The first edit, chosen by its number: one word less, and another.
    const QString first =
        Page("/Strings.Mid/versionen?nr=" + QByteArray::number(versions[1].number));
    // The pattern stops after the number, so it ties the current-row mark to the link of this very
    // version without depending on the rest of the row.
    EXPECT_TRUE(first.contains(
        QStringLiteral("<tr aria-current=\"true\"><td><a href=\"/Strings.Mid/versionen?nr=") +
        QString::number(versions[1].number)));
    EXPECT_TRUE(first.contains(QStringLiteral("Beschreibung: geändert")));
    EXPECT_TRUE(first.contains(QStringLiteral("Deklaration: unverändert")));
    // The chosen version has "einen" where today's text has "den mittleren". Words lost since then
    // are marked del on the version's side, words gained ins on today's side, and two adjacent new
    // words share one mark.
    EXPECT_TRUE(first.contains(QStringLiteral("Liefert <del>einen</del> Teil des Textes")))
        << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Liefert <ins>den mittleren</ins> Teil des Textes")));
    // A number that is no version of the entry shows the newest.
    EXPECT_FALSE(Page("/Strings.Mid/versionen?nr=999999").contains(QStringLiteral("<del>")));
}

TEST_P(VersionsPage, SaysWhenTodaysTextIsNoVersionAndWhenThereAreNone) {
    // Written straight into the table, past the saving code, so no version is recorded and today's
    // text differs from the newest one.
    catalog.Exec(QStringLiteral("UPDATE \"_Strings\" SET \"Beispiel\" = 'von außen' WHERE "
                                "\"Function\" = 'Mid'"));
    const QString page = Page("/Strings.Mid/versionen");
    EXPECT_TRUE(page.contains(QStringLiteral("<p class=\"hinweis\">Der Eintrag wurde ohne Version "
                                             "geändert")));
    // The unrecorded state is listed above the stored versions. value(0) gives an empty string if
    // there are no rows, so the check fails instead of reading past the list.
    EXPECT_TRUE(Rows(page).value(0).startsWith(QStringLiteral("geändert ohne Version | unbekannt")))
        << Rows(page).join(u'\n').toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("<ins>von außen</ins>")));
    // Trim has not been saved by this test or by SetUp, so it has no history; the page still
    // answers 200, with a sentence in place of rows.
    const QString none = Page("/Strings.Trim/versionen");
    EXPECT_TRUE(none.contains(QStringLiteral("noch keine Version")));
    EXPECT_TRUE(Rows(none).isEmpty());
}

// Every text of a version is escaped like the entry's own page.
TEST_P(VersionsPage, EscapesEveryTextOfAVersion) {
    catalog.SaveAsAnotherCopy(kStrings, QStringLiteral("Left"),
                              QStringLiteral("<script>document.title='gehackt'</script> & \"x\""));
    // The second save pushes the markup back to versions[1], with the found text at index 2. The
    // page then has to show it as an old version, beside a harmless text of today.
    catalog.SaveAsAnotherCopy(kStrings, QStringLiteral("Left"), QStringLiteral("harmlos"));
    const std::vector<EntryVersion> versions = Versions(QStringLiteral("Left"));
    ASSERT_EQ(versions.size(), 3u);
    const QString page =
        Page("/Strings.Left/versionen?nr=" + QByteArray::number(versions[1].number));
    // The search includes the word after the tag, so it looks for the saved text itself rather
    // than for just any script element.
    EXPECT_FALSE(page.contains(QStringLiteral("<script>document")));
    EXPECT_TRUE(page.contains(QStringLiteral("&lt;script&gt;document.title=&#39;gehackt&#39;&lt;/"
                                             "script&gt; &amp; &quot;x&quot;")))
        << page.toStdString();
}

// A text too long to compare word by word is named by its length, as a German reader writes it.
TEST_P(VersionsPage, ATextTooLongToCompareSaysItsLength) {
    // One save gives two versions: the text found at index 1 and the long one at index 0. Choosing
    // index 1 puts the short text on the version's side and the 250000 characters on today's.
    catalog.SaveAsAnotherCopy(kStrings, QStringLiteral("Left"), QString(250000, u'a'));
    const std::vector<EntryVersion> versions = Versions(QStringLiteral("Left"));
    ASSERT_EQ(versions.size(), 2u);
    const QString page =
        Page("/Strings.Left/versionen?nr=" + QByteArray::number(versions[1].number));
    EXPECT_TRUE(page.contains(
        QStringLiteral("(250.000 Zeichen, zu lang, um die Wörter hier zu vergleichen)")))
        << page.left(3000).toStdString();
    // The short text of the version before it is shown whole, not called too long.
    EXPECT_TRUE(page.contains(
        QStringLiteral("<pre class=\"text\" aria-label=\"Version\">Beschreibung von Left</pre>")))
        << page.toStdString();
    // One hit means that just the long side carries the note.
    EXPECT_EQ(page.count(QStringLiteral("zu lang, um")), 1);
}

// A version and today's text read as they stand, also where they begin with a line break.
TEST_P(VersionsPage, ATextThatBeginsWithALineBreakKeepsIt) {
    catalog.SaveAsAnotherCopy(kStrings, QStringLiteral("Left"), QStringLiteral("\nGleich vorher"));
    catalog.SaveAsAnotherCopy(kStrings, QStringLiteral("Left"), QStringLiteral("\nGleich nachher"));
    const std::vector<EntryVersion> versions = Versions(QStringLiteral("Left"));
    ASSERT_EQ(versions.size(), 3u);
    // An HTML parser drops a line break that directly follows the pre tag, so a text beginning
    // with one survives only if the page writes an additional break before it. The first two texts
    // are the version's and today's description.
    const QStringList texts = test::PreTexts(
        Page("/Strings.Left/versionen?nr=" + QByteArray::number(versions[1].number)));
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts.at(0), QStringLiteral("\nGleich vorher"));
    EXPECT_EQ(texts.at(1), QStringLiteral("\nGleich nachher"));
}

TEST_P(VersionsPage, UnknownEntriesAndOtherSpellings) {
    EXPECT_TRUE(Page("/Strings.Nichts/versionen", 404).contains(QStringLiteral("nicht gefunden")));
    // A bare name in lower case is redirected to the entry's full address, and the /versionen part
    // must survive the redirect.
    const HttpAnswer bare = Get(server->port(), "/mid/versionen");
    EXPECT_EQ(bare.status, 302);
    EXPECT_EQ(bare.header("location"), QByteArray("/Strings.Mid/versionen"));
    const HttpAnswer post = test::Request(server->port(), "POST", "/Strings.Mid/versionen");
    EXPECT_EQ(post.status, 405);
}

// Without this the TEST_P cases would not run at all; it makes one instance of each per engine.
INSTANTIATE_TEST_SUITE_P(Engines, VersionsPage, testing::ValuesIn(AllEngines()), EngineCaseName());

} // namespace
} // namespace qh

namespace qh {
namespace {

// The web view never changes a file: a versions file that does not fit is named on the page
// and left where it is, and the entry's own page is not touched by it.
TEST(VersionsPageOfAFile, ADamagedVersionsFileIsNamedAndLeftAlone) {
    CatalogFixture catalog;
    catalog.AddStandardCatalog();
    catalog.SaveAsAnotherCopy(kStrings, QStringLiteral("Mid"), QStringLiteral("eins"));
    const QString versions = catalog.dbPath() + QStringLiteral(".versionen");
    // Replaces the versions file, which lies beside the catalog, before the server starts, so the
    // server meets the damaged content from its first request on.
    WriteFile(versions, QByteArray(5000, 'x'));
    WebServer::Options options;
    options.programFolder = catalog.dir();
    WebServer server(options);
    QString reason;
    ASSERT_TRUE(server.Start(QHostAddress(QHostAddress::LocalHost), 0, &reason))
        << reason.toStdString();
    const HttpAnswer page = Get(server.port(), "/Strings.Mid/versionen");
    // Damage to the history is no failure of the page: it answers 200 and tells the reader in its
    // text, without a versions table.
    ASSERT_EQ(page.status, 200);
    const QString body = QString::fromUtf8(page.body);
    EXPECT_TRUE(body.contains(QStringLiteral("ist beschädigt und wird nicht benutzt")))
        << body.toStdString();
    EXPECT_FALSE(body.contains(QStringLiteral("<table class=\"versionen\">")));
    EXPECT_EQ(Get(server.port(), "/Strings.Mid").status, 200);
    // The same bytes and no ".beiseite" file beside them show that the request neither rewrote the
    // file nor moved it away.
    EXPECT_EQ(ReadFile(versions), QByteArray(5000, 'x'));
    EXPECT_FALSE(QFile::exists(versions + QStringLiteral(".beiseite")));
}

} // namespace
} // namespace qh
