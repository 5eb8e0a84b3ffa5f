#include "web/Site.h"

#include "catalogdb/CaptionOrder.h"
#include "catalogdb/CatalogColumns.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/EntrySearch.h"
#include "web/Assets.h"
#include "web/HtmlText.h"
#include "web/VersionsPage.h"
#include "web/WebCatalog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace qh {

namespace {

const QString kAppTitle = QStringLiteral("QuandorDLL Hilfesystem");
// Beyond this many entries the start page lists the categories only; each has its own page.
constexpr int kEntriesOnStartPage = 5000;
// Items of the quick find's drop-down.
constexpr int kCompletionItems = 12;
// Entry pages kept per worker; beyond, the store starts afresh.
constexpr int kKeptEntryPages = 2000;

// The captions of the entry boxes, in the order of the six texts (description first, whose
// heading is the entry caption itself), with the copy button of the declaration and the
// example.
struct TextBox {
    const char* heading;
    const char* id;
    bool copy;
    bool code;
};
constexpr std::array<TextBox, 6> kBoxes = {{
    {nullptr, "beschreibung", false, false},
    {"Deklaration", "deklaration", true, true},
    {"Argumente", "argumente", false, false},
    {"Rückgabewert", "rueckgabewert", false, false},
    {"Sonstige Hinweise", "hinweise", false, false},
    {"Beispiel", "beispiel", true, true},
}};

// The search dialog's boxes in their order on screen, with the index of their test.
struct SearchBox {
    const char* caption;
    const char* field;
    int test;
};
constexpr std::array<SearchBox, 4> kSearchBoxes = {{
    {"Funktionen", "funktionen", 0},
    {"Beschreibung", "beschreibung", 3},
    {"Deklarationen", "deklarationen", 1},
    {"Beispiele", "beispiele", 2},
}};

QString H(const QString& text) {
    return HtmlEscape(text);
}

QString L(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A text box's content: the stored text with its line breaks, CR LF as one.
QString TextBlock(const QString& id, const QString& text, bool code) {
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return QStringLiteral("<pre class=\"text") + (code ? QStringLiteral(" code") : QString()) +
           QStringLiteral("\" id=\"") + id + QStringLiteral("\">") + H(normal) +
           QStringLiteral("</pre>\n");
}

QString CopyButton(const QString& target, const QString& label, bool enabled) {
    // Shown by the script; without one there is nothing it could do, and the text can be
    // selected.
    return QStringLiteral("<button type=\"button\" class=\"kopieren\" data-kopiere=\"") + target +
           QStringLiteral("\" hidden") + (enabled ? QString() : QStringLiteral(" disabled")) +
           QStringLiteral(">") + label + QStringLiteral("</button>");
}

QString EntryLink(const QString& caption) {
    return QStringLiteral("<a href=\"") + H(EntryHref(caption)) + QStringLiteral("\">") +
           H(caption) + QStringLiteral("</a>");
}

QString CategoryLink(const QString& table) {
    return QStringLiteral("<a class=\"kategorie\" href=\"") +
           H(CategoryHref(CategoryOfTable(table))) + QStringLiteral("\">") + H(table) +
           QStringLiteral("</a>");
}

} // namespace

WebReply Site::Html(const QString& page, int status) {
    WebReply reply;
    reply.status = status;
    reply.body = page.toUtf8();
    return reply;
}

WebReply Site::Redirect(const QString& location) {
    WebReply reply;
    reply.status = 302;
    reply.location = location.toUtf8();
    reply.contentType = QByteArrayLiteral("text/html; charset=utf-8");
    reply.body = (QStringLiteral("<!DOCTYPE html><html lang=\"de\"><title>Weiter</title><p><a "
                                 "href=\"") +
                  H(location) + QStringLiteral("\">Weiter</a></p></html>"))
                     .toUtf8();
    reply.revalidate = false;
    return reply;
}

QString Site::WholePage(const QString& title, const QString& main, const QString& typed) {
    return QStringLiteral(
               "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
               "<title>") +
           H(title) + (title.isEmpty() ? QString() : QStringLiteral(" – ")) + kAppTitle +
           QStringLiteral(
               "</title>\n<link rel=\"stylesheet\" href=\"/assets/stil.css\">\n"
               "<script src=\"/assets/schnellsuche.js\" defer></script>\n</head>\n<body>\n"
               "<header class=\"kopf\">\n<a class=\"marke\" href=\"/\">") +
           kAppTitle +
           QStringLiteral(
               "</a>\n<form class=\"schnellsuche\" action=\"/springen\" method=\"get\" "
               "role=\"search\" autocomplete=\"off\">\n"
               "<label for=\"ziel\">Schnellsuche</label>\n"
               "<div class=\"feld\"><input id=\"ziel\" name=\"ziel\" type=\"text\" value=\"") +
           H(typed) +
           QStringLiteral(
               "\" role=\"combobox\" aria-autocomplete=\"both\" aria-expanded=\"false\" "
               "aria-controls=\"vorschlaege\" spellcheck=\"false\">\n"
               "<ul id=\"vorschlaege\" role=\"listbox\" aria-label=\"Vorschläge\" "
               "hidden></ul></div>\n<button type=\"submit\">Springen</button>\n</form>\n"
               "<nav aria-label=\"Menü\"><a href=\"/\">Start</a> <a href=\"/suche\">Suchen</a> "
               "<a href=\"/zufall\">Funktion per Zufall</a> <a href=\"/hilfe\">Hilfe</a></nav>\n"
               "</header>\n<main id=\"inhalt\">\n") +
           main + QStringLiteral("</main>\n<footer class=\"status\">") +
           QString::number(mCatalog.entryCount()) + QStringLiteral(" Funktionen/subs in ") +
           QString::number(mCatalog.categories().size()) +
           QStringLiteral(" Kategorien</footer>\n<p class=\"meldung\" role=\"status\" "
                          "aria-live=\"polite\"></p>\n</body>\n</html>\n");
}

WebReply Site::ReplyTo(const WebRequest& request) {
    const QList<QByteArray> segments = request.path.mid(1).split('/');
    const QByteArray first = segments.value(0);
    if (request.path.isEmpty() || request.path.at(0) != '/')
        return NotFound(QStringLiteral("Diese Adresse gibt es nicht."));
    if (segments.size() == 2 && first == "assets")
        return Asset(segments.at(1));

    if (const StoreError error = mCatalog.Refresh(); error.failed())
        return StoreFailure(error);
    // Any change of the catalog makes every kept page out of date.
    if (mPagesGeneration != mCatalog.generation()) {
        mEntryPages.clear();
        mPagesGeneration = mCatalog.generation();
    }

    if (segments.size() == 1) {
        if (first.isEmpty())
            return StartPage();
        if (first == "suche")
            return SearchPage(request);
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
        if (first == "versionen" && request.Has(QStringLiteral("name")))
            return VersionsPage(request.Field(QStringLiteral("name")), request);
        return EntryPage(DecodeSegment(first));
    }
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
        "<section class=\"start\">\n<p class=\"gruss\">Willkommen bei der Hilfe der</p>\n"
        "<p class=\"titel\">QuandorDLL</p>\n</section>\n<h2>Kategorien</h2>\n");
    const bool withEntries = mCatalog.entryCount() <= kEntriesOnStartPage;
    main += QStringLiteral("<ul class=\"baum\">\n");
    for (const WebCategory& category : mCatalog.categories()) {
        main += QStringLiteral("<li>");
        if (withEntries && !category.names.isEmpty()) {
            // Closed as the window's tree starts; opening one needs no script.
            main += QStringLiteral("<details><summary>") + CategoryLink(category.table) +
                    QStringLiteral("</summary>\n<ul>\n");
            const QString prefix = CategoryOfTable(category.table) + QLatin1Char('.');
            for (const QString& name : category.names)
                main += QStringLiteral("<li><a href=\"") + H(EntryHref(prefix + name)) +
                        QStringLiteral("\">") + H(name) + QStringLiteral("</a></li>\n");
            main += QStringLiteral("</ul></details>");
        } else {
            main += CategoryLink(category.table) + QStringLiteral(" <span class=\"anzahl\">(") +
                    QString::number(category.names.size()) + QStringLiteral(")</span>");
        }
        main += QStringLiteral("</li>\n");
    }
    main += QStringLiteral("</ul>\n");
    return Html(WholePage(QString(), main));
}

WebReply Site::CategoryPage(const QString& name) {
    const int index = mCatalog.FindCategory(name);
    if (index < 0)
        return NotFound(QStringLiteral("Die Kategorie '") + name +
                        QStringLiteral("' gibt es nicht."));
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
    if (const auto kept = mEntryPages.constFind(caption); kept != mEntryPages.constEnd())
        return kept.value();
    if (const auto place = mCatalog.FindCaption(caption)) {
        WebReply reply = ShowEntry(*place);
        if (reply.status == 200) {
            reply.etag = EntityTagOf(reply.body);
            if (mEntryPages.size() >= kKeptEntryPages)
                mEntryPages.clear();
            mEntryPages.insert(caption, reply);
        }
        return reply;
    }
    // A bare name, or another letter case: found as the command line finds it, and the address
    // then names the entry exactly.
    if (const auto place = mCatalog.FindJumpTarget(caption))
        return Redirect(EntryHref(mCatalog.Caption(*place)));
    QString target = caption.toLower();
    if (const CaptionParts parts = SplitCaption(target); !parts.name.isEmpty())
        target = parts.name;
    return NotFound(QStringLiteral("Die Funktion '") + target +
                    QStringLiteral("' wurde nicht gefunden-"));
}

WebReply Site::ShowEntry(TreePlace place) {
    const WebCategory& category = mCatalog.categories().at(size_t(place.category));
    const QString& name = category.names.at(place.entry);
    std::array<QString, 6> texts;
    bool found = false;
    if (const StoreError error = mCatalog.ReadEntry(category.table, name, texts, found);
        error.failed())
        return StoreFailure(error);
    const QString caption = EntryCaption(category.table, name);
    if (!found)
        return NotFound(QStringLiteral("Die Funktion '") + caption +
                        QStringLiteral("' steht nicht mehr im Katalog."));
    QString main = QStringLiteral("<p class=\"pfad\">") + CategoryLink(category.table) +
                   QStringLiteral("</p>\n<article class=\"eintrag\">\n<h1 class=\"caption\" "
                                  "id=\"caption\">") +
                   H(caption) + QStringLiteral("</h1>\n");
    for (size_t k = 0; k < kBoxes.size(); ++k) {
        const TextBox& box = kBoxes[k];
        const QString id = QLatin1String(box.id);
        if (box.heading) {
            main += QStringLiteral("<section aria-labelledby=\"h-") + id +
                    QStringLiteral("\">\n<div class=\"zeile\"><h2 id=\"h-") + id +
                    QStringLiteral("\">") + L(box.heading) + QStringLiteral("</h2>");
            if (box.copy)
                main += CopyButton(id, QStringLiteral("Kopieren"), !texts[k].isEmpty());
            main += QStringLiteral("</div>\n") + TextBlock(id, texts[k], box.code) +
                    QStringLiteral("</section>\n");
        } else {
            main += TextBlock(id, texts[k], box.code);
        }
    }
    main += QStringLiteral("</article>\n<p class=\"versionen\"><a href=\"") +
            H(VersionsHref(caption)) + QStringLiteral("\">Versionen</a></p>\n");
    return Html(WholePage(caption, main, caption));
}

WebReply Site::HelpPage(bool second) {
    std::array<QString, 4> texts;
    if (const StoreError error = mCatalog.ReadHelp(texts); error.failed())
        return StoreFailure(error);
    QString main;
    const auto block = [&](int k, const char* heading, bool copy) {
        const QString id = QStringLiteral("hilfe-") + QString::number(k);
        main += QStringLiteral("<section aria-labelledby=\"h-") + id +
                QStringLiteral("\">\n<div class=\"zeile\"><h2 id=\"h-") + id +
                QStringLiteral("\">") + L(heading) + QStringLiteral("</h2>");
        if (copy)
            main += CopyButton(id, QStringLiteral("kopieren"), true);
        main += QStringLiteral("</div>\n") + TextBlock(id, texts[size_t(k)], true) +
                QStringLiteral("</section>\n");
    };
    if (!second) {
        main += QStringLiteral("<h1>Hilfe</h1>\n");
        block(0, "Deklaration im Projekt (1)", true);
        block(1, "Deklaration im Projekt (2)", true);
        main += QStringLiteral("<p><a href=\"/hilfe/logging\">Logging</a></p>\n");
        return Html(WholePage(QStringLiteral("Hilfe"), main));
    }
    main += QStringLiteral("<h1>Hilfe</h1>\n");
    block(2, "DLL debuggen", false);
    if (const auto place = mCatalog.FindName(QStringLiteral("SetDebugInfo")))
        main += QStringLiteral("<p>Siehe ") + EntryLink(mCatalog.Caption(*place)) +
                QStringLiteral("</p>\n");
    block(3, "Logging", false);
    main += QStringLiteral("<p><a href=\"/hilfe\">&lt; Zurück</a></p>\n");
    return Html(WholePage(QStringLiteral("Hilfe Logging"), main));
}

WebReply Site::SearchPage(const WebRequest& request) {
    // The dialog opens with all four boxes ticked; a sent form says which ones are.
    const bool sent = request.Has(QStringLiteral("text"));
    const QString text = request.Field(QStringLiteral("text"));
    std::array<bool, 4> tested{};
    for (const SearchBox& box : kSearchBoxes)
        tested[size_t(box.test)] = !sent || request.Has(QLatin1String(box.field));

    QString main =
        QStringLiteral("<h1>Suchen</h1>\n<form class=\"suche\" action=\"/suche\" method=\"get\">\n"
                       "<p><label for=\"suchtext\">Suchtext</label> <input id=\"suchtext\" "
                       "name=\"text\" type=\"search\" value=\"") +
        H(text) + QStringLiteral("\" autofocus></p>\n<fieldset><legend>Suchen in</legend>\n");
    for (const SearchBox& box : kSearchBoxes) {
        const QString field = QLatin1String(box.field);
        main += QStringLiteral("<label><input type=\"checkbox\" name=\"") + field +
                QStringLiteral("\" value=\"1\"") +
                (tested[size_t(box.test)] ? QStringLiteral(" checked") : QString()) +
                QStringLiteral("> ") + L(box.caption) + QStringLiteral("</label>\n");
    }
    main += QStringLiteral("</fieldset>\n<p><button type=\"submit\">Suchen</button></p>\n</form>\n"
                           "<section class=\"ergebnis\" aria-labelledby=\"h-ergebnis\">\n"
                           "<h2 id=\"h-ergebnis\">Suchergebnis</h2>\n");
    QString line;
    if (sent && !text.isEmpty()) {
        QStringList hits;
        int rows = 0;
        if (const StoreError error = mCatalog.Search(text.toLower(), tested, hits, rows);
            error.failed())
            return StoreFailure(error);
        main += QStringLiteral("<ol class=\"treffer\">\n");
        for (const QString& hit : hits)
            main += QStringLiteral("<li>") + EntryLink(hit) + QStringLiteral("</li>\n");
        main += QStringLiteral("</ol>\n");
        line = SearchResultLine(int(hits.size()));
    }
    main += QStringLiteral("<p class=\"ergebniszeile\" id=\"ergebniszeile\">") + H(line) +
            QStringLiteral("</p>\n</section>\n");
    return Html(WholePage(QStringLiteral("Suchen"), main));
}

WebReply Site::Jump(const WebRequest& request) {
    const QString typed = request.Field(QStringLiteral("ziel"));
    if (const auto place = mCatalog.FindQuickTarget(typed))
        return Redirect(EntryHref(mCatalog.Caption(*place)));
    WebReply reply =
        Html(WholePage(QStringLiteral("Schnellsuche"),
                       typed.isEmpty()
                           ? QStringLiteral("<p>Bitte den Anfang eines Eintrags eingeben.</p>\n")
                           : QStringLiteral("<p>Kein Eintrag beginnt mit „") + H(typed) +
                                 QStringLiteral("“.</p>\n"),
                       typed),
             404);
    return reply;
}

WebReply Site::CompletionList(const WebRequest& request) {
    const QString typed = request.Field(QStringLiteral("text"));
    QJsonArray items;
    const QStringList& captions = mCatalog.captions();
    if (!typed.isEmpty()) {
        const QString lower = typed.toLower();
        for (int row = FindCaptionPrefix(captions, typed);
             row >= 0 && row < int(captions.size()) && items.size() < kCompletionItems; ++row) {
            const QString& caption = captions.at(row);
            if (!caption.toLower().startsWith(lower))
                break;
            items.append(QJsonObject{{QStringLiteral("c"), caption},
                                     {QStringLiteral("h"), EntryHref(caption)}});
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
                           QStringLiteral("<p>Der Katalog enthält keinen Eintrag.</p>\n")),
                 404);
        reply.revalidate = false;
        return reply;
    }
    int pick = int(QRandomGenerator::global()->bounded(count));
    const auto& categories = mCatalog.categories();
    for (int c = 0; c < int(categories.size()); ++c) {
        const int size = int(categories[size_t(c)].names.size());
        if (pick < size)
            return Redirect(EntryHref(mCatalog.Caption({c, pick})));
        pick -= size;
    }
    return NotFound(QStringLiteral("Kein Eintrag gefunden."));
}

WebReply Site::Asset(const QByteArray& name) {
    const BuiltInAsset* asset = FindAsset(name);
    if (!asset)
        return NotFound(QStringLiteral("Diese Adresse gibt es nicht."));
    WebReply reply;
    reply.contentType = asset->contentType;
    reply.body = asset->body;
    return reply;
}

WebReply Site::NotFound(const QString& text) {
    return Html(WholePage(QStringLiteral("Nicht gefunden"),
                          QStringLiteral("<h1>Nicht gefunden</h1>\n<p class=\"hinweis\">") +
                              H(text) +
                              QStringLiteral("</p>\n<p><a href=\"/suche\">Zur Suche</a></p>\n")),
                404);
}

WebReply Site::StoreFailure(const StoreError& error) {
    // No part of a catalog passes for the whole: the page says that it could not be read.
    WebReply reply;
    reply.status = 503;
    reply.revalidate = false;
    reply.body = (QStringLiteral("<!DOCTYPE html>\n<html lang=\"de\">\n<head><meta "
                                 "charset=\"utf-8\"><title>Katalog nicht lesbar – ") +
                  kAppTitle +
                  QStringLiteral("</title><link rel=\"stylesheet\" "
                                 "href=\"/assets/stil.css\"></head>\n<body><main><h1>Der Katalog "
                                 "konnte nicht gelesen werden.</h1>\n<p>") +
                  H(error.words()) +
                  QStringLiteral("</p>\n<p>Bitte die Seite später neu laden.</p></main></body>\n"
                                 "</html>\n"))
                     .toUtf8();
    return reply;
}

} // namespace qh
