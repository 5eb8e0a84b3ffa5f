/*
 * Turns a request path into a reply: Answer picks a page method by the path's segments, the method
 * reads the catalog and builds the HTML of its main part, and WholePage puts the frame around it.
 * Refresh has to run before Answer, which tests the outcome left in mFresh before it goes to a
 * page that needs the catalog. Entry pages are looked up in and added to mPages, which several
 * sites may share. Inexact names end in a redirect to the exact address, and an unreadable catalog
 * ends in StoreFailure.
 */
#include "web/Site.h"

#include "catalogdb/CaptionOrder.h"
#include "catalogdb/CatalogColumns.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/StopSignal.h"
#include "web/Assets.h"
#include "web/Gzip.h"
#include "web/HtmlText.h"
#include "web/KeptPages.h"
#include "web/PageFrame.h"
#include "web/SearchPage.h"
#include "web/TextSection.h"
#include "web/VersionsPage.h"
#include "web/WebCatalog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTextStream>
#include <atomic>

namespace qh {

namespace {

// Beyond this many entries the start page lists the categories only; each has its own page.
constexpr int kEntriesOnStartPage = 5000;
// Items of the quick find's drop-down.
constexpr int kCompletionItems = 12;
// How long a browser keeps an asset under its hashed name, and the favicon.
constexpr int kAYearInSeconds = 365 * 24 * 3600;
constexpr int kADayInSeconds = 24 * 3600;

// The entry's texts, in the order of the six texts (description first, whose heading is the
// entry caption itself), with the copy button of the declaration and the example.
struct TextBox {
    const char* heading;
    const char* id;
    bool copy;
    bool code;
};
// ShowEntry pairs row k with texts[k] as ReadEntry fills them, so moving a row here would put a
// text under another one's heading.
constexpr std::array<TextBox, 6> kBoxes = {{
    {nullptr, "beschreibung", false, false},
    {"Deklaration", "deklaration", true, true},
    {"Argumente", "argumente", false, false},
    {"Rückgabewert", "rueckgabewert", false, false},
    {"Sonstige Hinweise", "hinweise", false, false},
    {"Beispiel", "beispiel", true, true},
}};

QString H(const QString& text) {
    return HtmlEscape(text);
}

// For literals with umlauts: read as Latin-1, the two UTF-8 bytes of the "ü" in "Rückgabewert"
// would become two wrong characters.
QString L(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The attributes go into the tag unescaped and right after "<a", so they must be fixed markup that
// starts with a blank, such as ' rel="prev"'. The caption is escaped here, both in the address and
// as the link's text.
QString EntryLink(const QString& caption, const QString& attributes = QString()) {
    return QStringLiteral("<a") + attributes + QStringLiteral(" href=\"") + H(EntryHref(caption)) +
           QStringLiteral("\">") + H(caption) + QStringLiteral("</a>");
}

// The reader sees the table's name, while the address is built from the category that
// CategoryOfTable derives from it.
QString CategoryLink(const QString& table) {
    return QStringLiteral("<a class=\"kategorie\" href=\"") +
           H(CategoryHref(CategoryOfTable(table))) + QStringLiteral("\">") + H(table) +
           QStringLiteral("</a>");
}

WebReply Html(const QString& page, int status = 200) {
    WebReply reply;
    reply.status = status;
    reply.body = page.toUtf8();
    return reply;
}

} // namespace

// Without pages from the caller the site makes and owns a store; otherwise it only refers to the
// caller's, which must outlive it. The reference mPages may bind to *mOwnPages, so mOwnPages has
// to be declared, and thereby initialized, first.
Site::Site(WebCatalog& catalog, SearchFunction search, KeptPages* pages)
    : mCatalog(catalog), mSearch(std::move(search)),
      mOwnPages(pages ? nullptr : std::make_unique<KeptPages>()),
      mPages(pages ? *pages : *mOwnPages) {}

// Defined here, where KeptPages is a complete type, as destroying mOwnPages requires.
Site::~Site() = default;

// The main part goes in as finished HTML, so callers escape what they put into it. The entry and
// category counts are taken from the catalog at each call, which is why replies that must work
// without a catalog use BarePage instead.
QString Site::WholePage(const QString& title, const QString& main, const QString& typed) {
    return PageFrame{title, typed, mCatalog.entryCount(), int(mCatalog.categories().size())}.Around(
        main);
}

namespace {

// One count for all sites of the process, atomic because sites run in several threads.
std::atomic<int> gEntryPagesMade{0};

} // namespace

int Site::EntryPagesMade() {
    return gEntryPagesMade.load();
}

void Site::Refresh() {
    // A failure stays in mFresh, and Answer keeps reporting it, until a later call succeeds.
    mFresh = mCatalog.Refresh();
}

WebReply Site::Answer(const WebRequest& request, StopSignal* stop) {
    // "/" gives one empty segment, "/kategorie/X" gives "kategorie" and "X". A closing slash
    // counts as a segment of its own, so "/suche/" has two and ends in NotFound.
    const QList<QByteArray> segments = request.path.mid(1).split('/');
    const QByteArray first = segments.value(0);
    if (request.path.isEmpty() || request.path.at(0) != '/')
        return BarePage(404, QStringLiteral("Nicht gefunden"),
                        QStringLiteral("Diese Adresse gibt es nicht."));
    // Assets and the favicon come before the test of mFresh, so they are still served while the
    // catalog cannot be read.
    if (segments.size() == 2 && first == "assets")
        return Asset(segments.at(1));
    if (request.path == "/favicon.ico")
        return Favicon();

    if (mFresh.failed())
        return StoreFailure(mFresh);

    // The fixed words are tested before the path is taken as an entry's name. An entry whose name
    // equals one of them is still reached by "/eintrag?name=...", which goes straight to
    // EntryPage.
    if (segments.size() == 1) {
        if (first.isEmpty())
            return StartPage();
        // The one branch that passes the stop signal on; the other pages run to their end.
        if (first == "suche")
            return Search(request, stop);
        if (first == "springen")
            return Jump(request);
        if (first == "vervollstaendigen")
            return CompletionList(request);
        if (first == "zufall")
            return RandomEntry();
        if (first == "hilfe")
            return HelpPage(false);
        if (first == "eintrag")
            return EntryPage(request.Field(QStringLiteral("name")));
        // Without a "name" field this falls through, and "versionen" is looked up as an entry.
        if (first == "versionen" && request.Has(QStringLiteral("name")))
            return VersionsPage(request.Field(QStringLiteral("name")), request);
        return EntryPage(DecodeSegment(first));
    }
    // Tested before the "versionen" ending, so "/kategorie/versionen" means a category of that
    // name. "/hilfe/versionen", in contrast, gives the versions of an entry "hilfe", as the help
    // page only claims "logging".
    if (segments.size() == 2 && first == "kategorie")
        return CategoryPage(DecodeSegment(segments.at(1)));
    if (segments.size() == 2 && segments.at(1) == "versionen")
        return VersionsPage(DecodeSegment(first), request);
    if (segments.size() == 2 && first == "hilfe" && segments.at(1) == "logging")
        return HelpPage(true);
    return NotFound(QStringLiteral("Diese Adresse gibt es nicht."));
}

WebReply Site::StartPage() {
    QString main = QStringLiteral(
        "<h1 class=\"start\"><span class=\"gruss\">Willkommen bei der Hilfe der</span> "
        "<span class=\"titel\">QuandorDLL</span></h1>\n<h2>Kategorien</h2>\n");
    // The limit is inclusive: with 5000 entries the names are still listed, with 5001 each
    // category shrinks to a link and its count.
    const bool withEntries = mCatalog.entryCount() <= kEntriesOnStartPage;
    main += QStringLiteral("<ul class=\"baum\">\n");
    for (const WebCategory& category : mCatalog.categories()) {
        main += QStringLiteral("<li>");
        if (withEntries && !category.names.isEmpty()) {
            // Closed as the window's tree starts; opening one needs no script. The category's
            // own page is the first item inside: nothing that can be clicked lies in the
            // summary, which opens and closes.
            main += QStringLiteral("<details><summary><span class=\"kategorie\">") +
                    H(category.table) +
                    QStringLiteral("</span></summary>\n<ul>\n<li class=\"alle\"><a href=\"") +
                    H(CategoryHref(CategoryOfTable(category.table))) +
                    QStringLiteral("\">Alle auf einer Seite</a></li>\n");
            // The catalog keeps bare names per category; an entry's address needs the full
            // caption, category, dot and name.
            const QString prefix = CategoryOfTable(category.table) + QLatin1Char('.');
            for (const QString& name : category.names)
                main += QStringLiteral("<li><a href=\"") + H(EntryHref(prefix + name)) +
                        QStringLiteral("\">") + H(name) + QStringLiteral("</a></li>\n");
            main += QStringLiteral("</ul></details>");
        } else {
            // An empty category comes here too and shows "(0)", since there would be nothing to
            // unfold.
            main += CategoryLink(category.table) + QStringLiteral(" <span class=\"anzahl\">(") +
                    QString::number(category.names.size()) + QStringLiteral(")</span>");
        }
        main += QStringLiteral("</li>\n");
    }
    main += QStringLiteral("</ul>\n");
    return Html(WholePage(QString(), main));
}

WebReply Site::CategoryPage(const QString& name) {
    int index = mCatalog.FindCategory(name);
    if (index < 0) {
        // Another way of writing the same letters (a composed umlaut pasted decomposed).
        const QString composed = name.normalized(QString::NormalizationForm_C);
        // Redirects only when the composed name is known, so the new request finds its category at
        // once and cannot redirect again. For example, "u" followed by U+0308 becomes the single
        // character "ü".
        if (composed != name && mCatalog.FindCategory(composed) >= 0)
            return Redirect(CategoryHref(composed));
        return NotFound(QStringLiteral("Die Kategorie '") + name +
                        QStringLiteral("' gibt es nicht."));
    }
    const WebCategory& category = mCatalog.categories().at(size_t(index));
    const QString prefix = CategoryOfTable(category.table) + QLatin1Char('.');
    QString main = QStringLiteral("<h1 class=\"kategorie\">") + H(category.table) +
                   QStringLiteral("</h1>\n<ul class=\"eintraege\">\n");
    for (const QString& entry : category.names)
        main += QStringLiteral("<li><a href=\"") + H(EntryHref(prefix + entry)) +
                QStringLiteral("\">") + H(entry) + QStringLiteral("</a></li>\n");
    main += QStringLiteral("</ul>\n<p>") + QString::number(category.names.size()) +
            QStringLiteral(" Funktionen/subs</p>\n");
    return Html(WholePage(category.table, main));
}

WebReply Site::EntryPage(const QString& caption) {
    // Kept, an entry of long texts too: made anew for every reader, it would hold up the
    // worker's other readers each time.
    const quint64 tree = mCatalog.tree()->reading();
    if (std::optional<WebReply> kept = mPages.Find(tree, caption))
        return *std::move(kept);
    // Only an exact caption is shown directly. Looser matches further down are redirected, so that
    // each entry has one address and is not kept under several spellings.
    if (const auto place = mCatalog.FindCaption(caption)) {
        WebReply reply = ShowEntry(*place);
        // Counts each run of ShowEntry, also one that ended in an error reply; pages found in
        // mPages are not counted.
        ++gEntryPagesMade;
        // Error replies are neither tagged nor kept, so the next request for the entry reads the
        // catalog again.
        if (reply.status == 200) {
            // Made from the uncompressed body, and also set on pages too large to keep. Those go
            // out without a gzip body from here and are built again for each request.
            reply.etag = EntityTagOf(reply.body);
            if (reply.body.size() <= KeptPages::LargestKept()) {
                reply.body.squeeze(); // made from UTF-16 with room for the worst case
                reply.gzipBody = Gzip(reply.body);
                mPages.Keep(tree, caption, reply);
            }
        }
        return reply;
    }
    // The same letters composed (NFC), a bare name, or another letter case: found as the command
    // line finds it, and the address then names the entry exactly.
    const QString composed = caption.normalized(QString::NormalizationForm_C);
    if (const auto place = composed != caption ? mCatalog.FindCaption(composed) : std::nullopt)
        return Redirect(EntryHref(mCatalog.Caption(*place)));
    if (const auto place = mCatalog.FindJumpTarget(caption))
        return Redirect(EntryHref(mCatalog.Caption(*place)));
    // The message shows the lower-case name alone if SplitCaption finds one, otherwise the whole
    // text in lower case.
    QString target = caption.toLower();
    if (const CaptionParts parts = SplitCaption(target); !parts.name.isEmpty())
        target = parts.name;
    return NotFound(QStringLiteral("Die Funktion '") + target +
                    QStringLiteral("' wurde nicht gefunden-"));
}

// The place must come from the catalog's current tree, since its two numbers index straight into
// the categories and their names.
WebReply Site::ShowEntry(TreePlace place) {
    const WebCategory& category = mCatalog.categories().at(size_t(place.category));
    const QString& name = category.names.at(place.entry);
    std::array<QString, 6> texts;
    bool found = false;
    if (const StoreError error = mCatalog.ReadEntry(category.table, name, texts, found);
        error.failed())
        return StoreFailure(error);
    const QString caption = EntryCaption(category.table, name);
    // The tree can list an entry that its table no longer holds. That is a 404 for this entry,
    // unlike a failed read above, which reports the whole catalog as unreachable.
    if (!found)
        return NotFound(QStringLiteral("Die Funktion '") + caption +
                        QStringLiteral("' steht nicht mehr im Katalog."));
    QString main = QStringLiteral("<p class=\"pfad\">") + CategoryLink(category.table) +
                   QStringLiteral("</p>\n<article class=\"eintrag\">\n<div class=\"zeile\">"
                                  "<h1 class=\"caption\" id=\"caption\">") +
                   H(caption) + QStringLiteral("</h1>") +
                   HeadingLink(QStringLiteral("caption"), caption) + QStringLiteral("</div>\n");
    for (size_t k = 0; k < kBoxes.size(); ++k) {
        const TextBox& box = kBoxes[k];
        main += TextSection{QLatin1String(box.id), box.heading ? L(box.heading) : QString(),
                            texts[k], box.code, box.copy ? QStringLiteral("Kopieren") : QString()}
                    .Html();
    }
    main += QStringLiteral("</article>\n");
    // The entries before and after it in the category, as the tree lists them.
    QString neighbours;
    // The first entry has no previous one and the last no next one: of three, entry 0 links only
    // to 1, and entry 2 only to 1. A category's sole entry has neither, and the nav element is
    // left out.
    if (place.entry > 0)
        neighbours += QStringLiteral("<span>Vorige: ") +
                      EntryLink(mCatalog.Caption({place.category, place.entry - 1}),
                                QStringLiteral(" rel=\"prev\"")) +
                      QStringLiteral("</span> ");
    if (place.entry + 1 < int(category.names.size()))
        neighbours += QStringLiteral("<span>Nächste: ") +
                      EntryLink(mCatalog.Caption({place.category, place.entry + 1}),
                                QStringLiteral(" rel=\"next\"")) +
                      QStringLiteral("</span>");
    if (!neighbours.isEmpty())
        main += QStringLiteral("<nav class=\"nachbarn\" aria-label=\"In der Kategorie\">") +
                neighbours + QStringLiteral("</nav>\n");
    main += QStringLiteral("<p class=\"versionen\"><a href=\"") + H(VersionsHref(caption)) +
            QStringLiteral("\">Versionen</a></p>\n");
    return Html(WholePage(caption, main, caption));
}

WebReply Site::HelpPage(bool second) {
    std::array<QString, 4> texts;
    if (const StoreError error = mCatalog.ReadHelp(texts); error.failed())
        return StoreFailure(error);
    QString main = QStringLiteral("<h1>Hilfe</h1>\n");
    // k selects the text and also forms the section's id, so block(2, ...) shows texts[2] as
    // "hilfe-2". Texts 0 and 1 belong to the first page, 2 and 3 to the second.
    const auto block = [&](int k, const char* heading, bool copy) {
        main += TextSection{QStringLiteral("hilfe-") + QString::number(k), L(heading),
                            texts[size_t(k)], true, copy ? QStringLiteral("kopieren") : QString()}
                    .Html();
    };
    if (!second) {
        block(0, "Deklaration im Projekt (1)", true);
        block(1, "Deklaration im Projekt (2)", true);
        main += QStringLiteral("<p><a href=\"/hilfe/logging\">Logging</a></p>\n");
        return Html(WholePage(QStringLiteral("Hilfe"), main));
    }
    block(2, "DLL debuggen", false);
    // The reference appears only if the catalog has an entry of this name, so the page has no dead
    // link.
    if (const auto place = mCatalog.FindName(QStringLiteral("SetDebugInfo")))
        main += QStringLiteral("<p>Siehe ") + EntryLink(mCatalog.Caption(*place)) +
                QStringLiteral("</p>\n");
    block(3, "Logging", false);
    main += QStringLiteral("<p><a href=\"/hilfe\">&lt; Zurück</a></p>\n");
    return Html(WholePage(QStringLiteral("Hilfe Logging"), main));
}

WebReply Site::Search(const WebRequest& request, StopSignal* stop) {
    const SearchPage::Asked asked = SearchPage::Read(request);
    // No text was given: the null results make the page show the form alone.
    if (!asked.run)
        return Html(WholePage(QStringLiteral("Suchen"), SearchPage::Main(asked, nullptr)));
    // Stands in when the caller passed no signal, so that the search can take a reference either
    // way. Nothing ever sets it. When a real signal is set during the search, SearchThread::run
    // throws away whatever reply is returned here.
    StopSignal never;
    StopSignal& stopping = stop ? *stop : never;
    SearchResults results;
    // A search function given to the constructor replaces the catalog's own search.
    if (const StoreError error = mSearch ? mSearch(mCatalog, asked.query, stopping, results)
                                         : mCatalog.Search(asked.query, stopping, results);
        error.failed())
        return StoreFailure(error);
    return Html(WholePage(QStringLiteral("Suchen"), SearchPage::Main(asked, &results)));
}

bool Site::RunsASearch(const WebRequest& request) {
    // Uses the same path and the same reading of the form as Answer and Search do; these must stay
    // in step. An opened form without a text is no search and counts as an ordinary page.
    return request.path == "/suche" && SearchPage::Read(request).run;
}

WebReply Site::Jump(const WebRequest& request) {
    const QString typed = request.Field(QStringLiteral("ziel"));
    // A hit redirects to the entry. Otherwise the reply is a 404 page that either asks for input
    // or offers a full search for the typed text.
    if (const auto place = mCatalog.FindQuickTarget(typed))
        return Redirect(EntryHref(mCatalog.Caption(*place)));
    return Html(
        WholePage(QStringLiteral("Schnellsuche"),
                  QStringLiteral("<h1>Schnellsuche</h1>\n") +
                      (typed.isEmpty() ? QStringLiteral("<p>Bitte den Anfang eines Eintrags "
                                                        "eingeben.</p>\n")
                                       : QStringLiteral("<p>Kein Eintrag beginnt mit „") +
                                             H(typed) + QStringLiteral("“. <a href=\"") +
                                             H(SearchPage::HrefInAllBoxes(typed)) +
                                             QStringLiteral("\">Danach suchen</a></p>\n")),
                  typed),
        404);
}

WebReply Site::CompletionList(const WebRequest& request) {
    const QString typed = request.Field(QStringLiteral("text"));
    QJsonArray items;
    const QStringList& captions = mCatalog.captions();
    const auto add = [&items](const QString& caption, bool atStart) {
        // Short keys: "c" is the caption, "h" its address, and "a" is present only on captions
        // that begin with the typed text.
        QJsonObject item{{QStringLiteral("c"), caption}, {QStringLiteral("h"), EntryHref(caption)}};
        if (atStart)
            item.insert(QStringLiteral("a"), true); // the quick find may complete the text
        items.append(item);
    };
    if (!typed.isEmpty()) {
        // Those that begin with the text, as the window's quick find lists them; then, as one
        // searches while typing, those that hold it anywhere else.
        const QString lower = typed.toLower();
        // Starts at the first matching row and stops at the first caption that no longer matches,
        // which relies on captions with the same beginning standing together. A negative row means
        // there is none, and the loop does not start.
        for (int row = FindCaptionPrefix(captions, typed);
             row >= 0 && row < int(captions.size()) && items.size() < kCompletionItems; ++row) {
            const QString& caption = captions.at(row);
            if (!caption.toLower().startsWith(lower))
                break;
            add(caption, true);
        }
        if (items.size() < kCompletionItems) {
            // Asks only for the places still free: after 5 captions that begin with the text, at
            // most 7 more.
            for (const QString& caption :
                 mCatalog.CaptionsContaining(typed, kCompletionItems - int(items.size()), true)) {
                // Skips captions that begin with the text, which would otherwise appear twice; the
                // list may then stay below twelve. An empty text skips both steps and gives an
                // empty array.
                if (!caption.toLower().startsWith(lower))
                    add(caption, false);
            }
        }
    }
    WebReply reply;
    reply.contentType = QByteArrayLiteral("application/json");
    reply.body = QJsonDocument(items).toJson(QJsonDocument::Compact);
    return reply;
}

WebReply Site::RandomEntry() {
    const int count = mCatalog.entryCount();
    if (count == 0) {
        WebReply reply =
            Html(WholePage(QStringLiteral("Funktion per Zufall"),
                           QStringLiteral("<h1>Funktion per Zufall</h1>\n<p>Der Katalog enthält "
                                          "keinen Eintrag.</p>\n")),
                 404);
        reply.revalidate = false;
        return reply;
    }
    // bounded(count) yields 0 to count - 1, which is why an empty catalog has to be answered
    // before this.
    int pick = int(QRandomGenerator::global()->bounded(count));
    const auto& categories = mCatalog.categories();
    for (int c = 0; c < int(categories.size()); ++c) {
        const int size = int(categories[size_t(c)].names.size());
        // The pick counts through all categories as if they were one list, so each entry is
        // equally likely. With sizes 3, 0 and 5, a pick of 4 becomes 1 after the first category,
        // stays 1 after the empty one, and selects entry 1 of the third.
        if (pick < size)
            return Redirect(EntryHref(mCatalog.Caption({c, pick})));
        pick -= size;
    }
    // Reached only if entryCount() is larger than the sum of the categories' sizes.
    return NotFound(QStringLiteral("Kein Eintrag gefunden."));
}

WebReply Site::Asset(const QByteArray& name) {
    bool hashed = false;
    const BuiltInAsset* asset = FindAsset(name, &hashed);
    // A bare page, because Answer comes here before it knows whether the catalog could be read,
    // and NotFound builds a frame with the catalog's counts.
    if (!asset)
        return BarePage(404, QStringLiteral("Nicht gefunden"),
                        QStringLiteral("Diese Adresse gibt es nicht."));
    WebReply reply;
    reply.contentType = asset->contentType;
    reply.body = asset->body;
    reply.gzipBody = asset->gzipBody;
    // Under its hashed name the content never changes; under the plain one (a page kept from
    // an earlier version) it is asked again each time.
    if (hashed) {
        reply.maxAgeSeconds = kAYearInSeconds;
        reply.immutable = true;
    }
    return reply;
}

WebReply Site::Favicon() {
    WebReply reply;
    reply.contentType = FaviconIco().contentType;
    reply.body = FaviconIco().body;
    // The address carries no hash, so a changed icon is noticed after a day at the latest, not
    // after the year that hashed assets are kept.
    reply.maxAgeSeconds = kADayInSeconds;
    return reply;
}

// Escapes the text itself, so callers pass it raw, including names taken from the address;
// escaping it beforehand would show the entities to the reader.
WebReply Site::NotFound(const QString& text) {
    return Html(WholePage(QStringLiteral("Nicht gefunden"),
                          QStringLiteral("<h1>Nicht gefunden</h1>\n<p class=\"hinweis\">") +
                              H(text) +
                              QStringLiteral("</p>\n<p><a href=\"/suche\">Zur Suche</a></p>\n")),
                404);
}

WebReply Site::StoreFailure(const StoreError& error) {
    // No part of a catalog passes for the whole: the page says that it could not be read, in
    // German; what the database said goes to the server's log, for its admin.
    QTextStream(stderr) << "quandor-web: Der Katalog konnte nicht gelesen werden: "
                        << QString(error.words()).replace(QLatin1Char('\n'), QLatin1Char(' '))
                        << '\n';
    // A bare page again, since the usual frame would need the catalog that has just failed.
    WebReply reply = BarePage(503, QStringLiteral("Der Katalog konnte nicht gelesen werden"),
                              QStringLiteral("Der Katalog ist gerade nicht zu erreichen. Bitte "
                                             "die Seite in ein paar Sekunden neu laden."));
    reply.retryAfter = 10;
    return reply;
}

} // namespace qh
