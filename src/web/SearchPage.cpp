/*
 * Turns a search address into a query and a query back into an address, and draws the search page
 * with its form, result line, hits and page links. Read fills an Asked from the request, the
 * search runs elsewhere, and Main draws the Asked together with the results, if there are any.
 * Form, Href and Read all go through kSearchBoxes, which keeps the parameter names the same in all
 * three.
 */
#include "web/SearchPage.h"

#include "catalogdb/EntrySearch.h"
#include "web/HtmlText.h"

#include <QUrl>
#include <algorithm>
#include <array>

namespace qh {

namespace {

// The dialog's boxes in their order on screen, with their index in kSearchedColumns.
struct SearchBox {
    const char* caption;
    // Serves as the checkbox's name and as the parameter in addresses, so renaming one makes links
    // saved earlier lose that box. It is read as Latin-1, unlike the caption, which is UTF-8.
    const char* field;
    // Index into SearchQuery::tested, which differs from the place on screen: "Beschreibung" is
    // drawn second but has index 3.
    int test;
};
constexpr std::array<SearchBox, 4> kSearchBoxes = {{
    {"Funktionen", "funktionen", 0},
    {"Beschreibung", "beschreibung", 3},
    {"Deklarationen", "deklarationen", 1},
    {"Beispiele", "beispiele", 2},
}};

// The text boxes' captions by their index in kSearchedColumns, as a hit names them.
constexpr std::array<const char*, 4> kBoxNames = {"Name", "Deklaration", "Beispiel",
                                                  "Beschreibung"};

QString H(const QString& text) {
    return HtmlEscape(text);
}

QString L(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Each part is escaped on its own before the mark is put around the found one, so the mark tags
// are the only markup in the result. With nothing found, no empty mark is written.
QString Marked(const Snippet& snippet) {
    QString html;
    if (snippet.cutBefore)
        html += QStringLiteral("… ");
    html += H(snippet.before);
    if (!snippet.found.isEmpty())
        html += QStringLiteral("<mark>") + H(snippet.found) + QStringLiteral("</mark>");
    html += H(snippet.after);
    if (snippet.cutAfter)
        html += QStringLiteral(" …");
    return html;
}

// The address of another page of the same search.
QString PageHref(const SearchPage::Asked& asked, int page) {
    return SearchPage::Href(asked.query, page);
}

QString HitItem(const FoundEntry& hit) {
    QString item = QStringLiteral("<li><h3 class=\"treffer-titel\"><a href=\"") +
                   H(EntryHref(hit.caption)) + QStringLiteral("\">") +
                   (hit.inCaption ? Marked(hit.captionParts) : H(hit.caption)) +
                   QStringLiteral("</a></h3>\n");
    // A negative box means there is no text excerpt to show; the item is then the title alone.
    // Otherwise box must be a valid index into kBoxNames, as it is not checked here.
    if (hit.box >= 0) {
        item += QStringLiteral("<p class=\"auszug\"><span class=\"feld\">") +
                L(kBoxNames[size_t(hit.box)]) + QStringLiteral(":</span> ") + Marked(hit.text) +
                QStringLiteral("</p>\n");
    }
    return item + QStringLiteral("</li>\n");
}

// The links to the pages before and after, above the hits and below them (each with a name of
// its own, as two landmarks of one name could not be told apart).
QString PageLinks(const SearchPage::Asked& asked, const SearchResults& results, bool below) {
    // Rounds up: no hits give 0 pages, one hit gives 1, and kHitsPerPage + 1 hits give 2.
    const int pages = (results.total + SearchPage::kHitsPerPage - 1) / SearchPage::kHitsPerPage;
    if (pages <= 1)
        return QString();
    QString nav = QStringLiteral("<nav class=\"seiten\" aria-label=\"Seiten der Treffer") +
                  (below ? QStringLiteral(" (unten)") : QString()) + QStringLiteral("\">");
    // The page asked for may lie past the end. Page 9 of 3 then links back to page 3 rather than
    // to 8, which would be empty too.
    if (asked.page > 1)
        nav += QStringLiteral("<a rel=\"prev\" href=\"") +
               H(PageHref(asked, std::min(asked.page - 1, pages))) +
               QStringLiteral("\">« zurück</a> ");
    // query.first counts from 0, the line shown counts from 1. The last number comes from the hits
    // really on the page, as the final page may be short.
    const int first = asked.query.first + 1;
    const int last = asked.query.first + int(results.page.size());
    if (!results.page.empty())
        nav += QStringLiteral("<span>Treffer %1–%2 von %3</span>")
                   .arg(first)
                   .arg(last)
                   .arg(results.total);
    if (asked.page < pages)
        nav += QStringLiteral(" <a rel=\"next\" href=\"") + H(PageHref(asked, asked.page + 1)) +
               QStringLiteral("\">weiter »</a>");
    return nav + QStringLiteral("</nav>\n");
}

} // namespace

// The counterpart of Read: unticked boxes are left out, and so is page 1, which Read assumes when
// no page is named. The query's first and count are not carried over, since Read works them out
// from the page number.
QString SearchPage::Href(const SearchQuery& query, int page) {
    // Percent-encoding keeps a "&", "=" or "#" in the text from ending the parameter. The text
    // parameter is written even when empty, because its presence is what tells Read that a form
    // was sent.
    QString href =
        QStringLiteral("/suche?text=") + QString::fromLatin1(QUrl::toPercentEncoding(query.text));
    for (const SearchBox& box : kSearchBoxes) {
        if (query.tested[size_t(box.test)])
            href += QLatin1Char('&') + QLatin1String(box.field) + QStringLiteral("=1");
    }
    if (page > 1)
        href += QStringLiteral("&seite=") + QString::number(page);
    return href;
}

QString SearchPage::HrefInAllBoxes(const QString& text) {
    SearchQuery query;
    query.text = text;
    query.tested.fill(true);
    return Href(query);
}

SearchPage::Asked SearchPage::Read(const WebRequest& request) {
    Asked asked;
    // The dialog opens with all four boxes ticked; a sent form says which ones are.
    asked.sent = request.Has(QStringLiteral("text"));
    asked.query.text = request.Field(QStringLiteral("text"));
    // Browsers send nothing for an unticked box, so a missing field counts as unticked only once
    // the form was sent. "/suche" ticks all four, "/suche?text=a&beispiele=1" only Beispiele.
    for (const SearchBox& box : kSearchBoxes)
        asked.query.tested[size_t(box.test)] = !asked.sent || request.Has(QLatin1String(box.field));
    // A form sent with an empty text starts no search; it keeps its ticks and is drawn again.
    asked.run = asked.sent && !asked.query.text.isEmpty();
    bool number = false;
    // A missing value, "abc" or a number too large for an int fails to convert and gives page 1;
    // "0" and "-5" convert and are clamped to 1.
    const int page = request.Field(QStringLiteral("seite")).toInt(&number);
    // Far enough for a million entries; beyond, no page of hits can be there.
    asked.page = number ? std::clamp(page, 1, 100000) : 1;
    asked.query.count = kHitsPerPage;
    // Worked out after the clamp, so it is never negative: page 1 starts at 0, page 3 at 2 *
    // kHitsPerPage.
    asked.query.first = (asked.page - 1) * kHitsPerPage;
    return asked;
}

// `results` may be null, when there is nothing to report; the result section is then drawn with an
// empty line and no list.
QString SearchPage::Main(const Asked& asked, const SearchResults* results) {
    // The text box takes the focus only on the empty form: over a page of hits, a phone's
    // keyboard would cover them.
    QString main =
        QStringLiteral("<h1>Suchen</h1>\n<form class=\"suche\" action=\"/suche\" method=\"get\">\n"
                       "<p><label for=\"suchtext\">Suchtext</label> <input id=\"suchtext\" "
                       "name=\"text\" type=\"search\" value=\"") +
        H(asked.query.text) + QLatin1Char('"') +
        (asked.run ? QString() : QStringLiteral(" autofocus")) +
        QStringLiteral("></p>\n<fieldset><legend>Suchen in</legend>\n");
    for (const SearchBox& box : kSearchBoxes) {
        main += QStringLiteral("<label><input type=\"checkbox\" name=\"") +
                QLatin1String(box.field) + QStringLiteral("\" value=\"1\"") +
                (asked.query.tested[size_t(box.test)] ? QStringLiteral(" checked") : QString()) +
                QStringLiteral("> ") + L(box.caption) + QStringLiteral("</label>\n");
    }
    main += QStringLiteral("</fieldset>\n<p><button type=\"submit\">Suchen</button></p>\n</form>\n"
                           "<section class=\"ergebnis\" aria-labelledby=\"h-ergebnis\">\n"
                           "<h2 id=\"h-ergebnis\">Suchergebnis</h2>\n");
    const QString line = results ? SearchResultLine(results->total) : QString();
    main += QStringLiteral("<p class=\"ergebniszeile\" id=\"ergebniszeile\">") + H(line) +
            QStringLiteral("</p>\n");
    if (results) {
        main += PageLinks(asked, *results, false);
        if (!results->page.empty()) {
            // The start attribute carries the numbering on from page to page: page 2 begins at
            // kHitsPerPage + 1, not at 1 again.
            main += QStringLiteral("<ol class=\"treffer\" start=\"") +
                    QString::number(asked.query.first + 1) + QStringLiteral("\">\n");
            for (const FoundEntry& hit : results->page)
                main += HitItem(hit);
            main += QStringLiteral("</ol>\n") + PageLinks(asked, *results, true);
        } else if (results->total > 0) {
            // Hits exist but none on this page, so its number is past the last one. With no hits
            // at all, the result line stands alone.
            main += QStringLiteral("<p>Diese Seite der Treffer gibt es nicht. <a href=\"") +
                    H(PageHref(asked, 1)) + QStringLiteral("\">Zur ersten Seite</a></p>\n");
        }
    }
    return main + QStringLiteral("</section>\n");
}

} // namespace qh
