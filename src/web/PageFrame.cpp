/*
 * Builds whole HTML pages as strings: a shared head, then either the full frame with header, quick
 * find and footer around a caller's main part, or a bare body for refusals and redirects. The bare
 * pages end up as a WebReply with status and UTF-8 body, while the framed page is returned as text
 * for the caller to send. Plain text is escaped here, but parameters that hold markup go in as
 * they are.
 */
#include "web/PageFrame.h"

#include "web/Assets.h"
#include "web/HtmlText.h"

namespace qh {

const QString kWebTitle = QStringLiteral("QuandorDLL Hilfesystem");

namespace {

// The head up to the title's end and the page's style, script and icon.
QString Head(const QString& title) {
    // An empty title leaves out the dash too: "Hilfe" gives "Hilfe – QuandorDLL Hilfesystem", an
    // empty one just the program's name. The script is deferred so that it runs once the body is
    // parsed. Bare pages load it as well, without the quick find's elements.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width, "
                          "initial-scale=1\">\n<meta name=\"color-scheme\" content=\"light "
                          "dark\">\n<title>") +
           HtmlEscape(title) + (title.isEmpty() ? QString() : QStringLiteral(" – ")) + kWebTitle +
           QStringLiteral("</title>\n<link rel=\"icon\" href=\"") + AssetHref("symbol.svg") +
           QStringLiteral("\" type=\"image/svg+xml\">\n<link rel=\"stylesheet\" href=\"") +
           AssetHref("stil.css") + QStringLiteral("\">\n<script src=\"") +
           AssetHref("schnellsuche.js") + QStringLiteral("\" defer></script>\n</head>\n");
}

} // namespace

// `main` is inserted unescaped, so its maker must have escaped the texts in it; `typed` is escaped
// here.
QString PageFrame::Around(const QString& main) const {
    return Head(title) +
           QStringLiteral("<body>\n<a class=\"sprung\" href=\"#inhalt\">Zum Inhalt</a>\n"
                          "<header class=\"kopf\">\n<a class=\"marke\" href=\"/\">") +
           kWebTitle +
           QStringLiteral(
               "</a>\n<form class=\"schnellsuche\" action=\"/springen\" method=\"get\" "
               "role=\"search\" autocomplete=\"off\">\n"
               "<label for=\"ziel\">Schnellsuche</label>\n"
               "<div class=\"feld\"><input id=\"ziel\" name=\"ziel\" type=\"text\" value=\"") +
           HtmlEscape(typed) +
           QStringLiteral(
               "\" role=\"combobox\" aria-autocomplete=\"both\" aria-expanded=\"false\" "
               "aria-controls=\"vorschlaege\" spellcheck=\"false\">\n"
               "<ul id=\"vorschlaege\" role=\"listbox\" aria-label=\"Vorschläge\" "
               "hidden></ul></div>\n<button type=\"submit\">Springen</button>\n</form>\n"
               "<nav aria-label=\"Menü\"><a href=\"/\">Start</a> <a href=\"/suche\">Suchen</a> "
               "<a href=\"/zufall\">Funktion per Zufall</a> <a href=\"/hilfe\">Hilfe</a></nav>\n"
               "</header>\n<main id=\"inhalt\" tabindex=\"-1\">\n") +
           main + QStringLiteral("</main>\n<footer class=\"status\">") + QString::number(entries) +
           QStringLiteral(" Funktionen/subs in ") + QString::number(categories) +
           QStringLiteral(" Kategorien</footer>\n<p class=\"meldung\" role=\"status\" "
                          "aria-live=\"polite\"></p>\n</body>\n</html>\n");
}

namespace {

// `heading` is plain text and serves as title and h1; `html` must be finished markup.
WebReply Bare(int status, const QString& heading, const QString& html) {
    WebReply reply;
    reply.status = status;
    reply.revalidate = false;
    reply.body = (Head(heading) + QStringLiteral("<body>\n<main id=\"inhalt\">\n<h1>") +
                  HtmlEscape(heading) + QStringLiteral("</h1>\n") + html +
                  QStringLiteral("</main>\n</body>\n</html>\n"))
                     .toUtf8();
    return reply;
}

} // namespace

WebReply BarePage(int status, const QString& heading, const QString& text) {
    return Bare(status, heading,
                QStringLiteral("<p>") + HtmlEscape(text) +
                    QStringLiteral("</p>\n<p><a href=\"/\">Zur Startseite</a></p>\n"));
}

WebReply Redirect(const QString& location) {
    WebReply reply = Bare(302, QStringLiteral("Weiter"),
                          QStringLiteral("<p><a href=\"") + HtmlEscape(location) +
                              QStringLiteral("\">Weiter</a></p>\n"));
    // The header value takes the address unescaped: the "&amp;" that the link above needs would be
    // wrong here.
    reply.location = location.toUtf8();
    return reply;
}

} // namespace qh
