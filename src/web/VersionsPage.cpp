// The web view's page of an entry's versions, as the window's „Versionen…“ shows them: newest
// first, „geändert ohne Version“ at the top where today's text is none of them, and the chosen
// one beside today's six texts with the differing words marked. Read-only.
#include "web/VersionsPage.h"

#include "base/ShownText.h"
#include "base/WordDiff.h"
#include "catalogdb/CatalogColumns.h"
#include "catalogdb/EntryVersion.h"
#include "web/HtmlText.h"
#include "web/PageFrame.h"
#include "web/Site.h"
#include "web/WebCatalog.h"

namespace qh {

namespace {

// Longer texts are only said to differ or not.
constexpr qsizetype kLongestCompared = 200000;

// Sets only the body, as UTF-8; all else in the reply stays as WebReply starts out.
WebReply Page(const QString& html) {
    WebReply reply;
    reply.body = html.toUtf8();
    return reply;
}

// Escapes a text with CR LF evened out to LF, for display only: comparisons and lengths use the
// text as stored.
QString H(const QString& text) {
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return HtmlEscape(normal);
}

// One side of a text: the common words plain, its own in <del> (the older) or <ins> (today's).
QString Side(const std::vector<DiffPiece>& pieces, DiffPiece::Kind own) {
    QString html;
    const QString tag =
        own == DiffPiece::Kind::Removed ? QStringLiteral("del") : QStringLiteral("ins");
    // Called twice with the same pieces, once for each side; a piece of the other side is dropped.
    // From Same "a ", Removed "b", Added "c" the older side shows "a b" with b marked, today's "a
    // c" with c marked.
    for (const DiffPiece& piece : pieces) {
        if (piece.kind == DiffPiece::Kind::Same)
            html += H(piece.text);
        else if (piece.kind == own)
            html += QLatin1Char('<') + tag + QLatin1Char('>') + H(piece.text) +
                    QStringLiteral("</") + tag + QLatin1Char('>');
    }
    return html;
}

// Goes through the text boxes in order and reads the same column from both rows. Every box gets
// its heading and its pair, an unchanged one too.
QString Compare(const EntryVersion& version, const EntryColumns& today) {
    QString html = QStringLiteral("<section class=\"vergleich\" aria-labelledby=\"h-vergleich\">\n"
                                  "<h2 id=\"h-vergleich\">Die Version vom ") +
                   H(VersionTime(version)) +
                   QStringLiteral(" neben dem Eintrag heute</h2>\n<p>Links die Version, rechts "
                                  "der Eintrag heute; was nur links steht, ist gestrichen, was "
                                  "nur rechts steht, eingefügt.</p>\n");
    for (int box = 0; box < kTextColumnCount; ++box) {
        const QString before = version.row.text(TextColumn(box));
        const QString now = today.text(TextColumn(box));
        // The texts are compared exactly as stored, so a box that differs only in CR LF against LF
        // is headed as changed.
        html += QStringLiteral("<h3>") + H(TextHeading(box)) +
                (before == now ? QStringLiteral(": unverändert") : QStringLiteral(": geändert")) +
                QStringLiteral("</h3>\n<div class=\"paar\">");
        // One long side is enough to skip WordDiff for the box. With 250000 characters in the
        // version and 300 today, the version is given by its length and today's text is shown
        // whole; a text of exactly 200000 is still compared.
        if (before.size() > kLongestCompared || now.size() > kLongestCompared) {
            // The long one said by its length, the other one shown whole, unmarked.
            for (const auto& [text, label] : {std::pair{&before, QStringLiteral("Version")},
                                              std::pair{&now, QStringLiteral("Heute")}}) {
                if (text->size() > kLongestCompared)
                    html += QStringLiteral("<p class=\"text\">(") + GermanCount(text->size()) +
                            QStringLiteral(" Zeichen, zu lang, um die Wörter hier zu "
                                           "vergleichen)</p>");
                else
                    html += QStringLiteral("<pre class=\"text\" aria-label=\"") + label +
                            QStringLiteral("\">") + H(*text) + QStringLiteral("</pre>");
            }
        } else {
            const std::vector<DiffPiece> pieces = WordDiff(before, now);
            // The line break after each opening tag is the one an HTML parser drops, so a text
            // that begins with a line break keeps its own.
            html += QStringLiteral("<pre class=\"text\" aria-label=\"Version\">\n") +
                    Side(pieces, DiffPiece::Kind::Removed) +
                    QStringLiteral("</pre><pre class=\"text\" aria-label=\"Heute\">\n") +
                    Side(pieces, DiffPiece::Kind::Added) + QStringLiteral("</pre>");
        }
        html += QStringLiteral("</div>\n");
    }
    return html + QStringLiteral("</section>\n");
}

} // namespace

QString VersionsHref(const QString& caption) {
    // As a path segment these two would be resolved away by the browser, even percent-encoded; in
    // the query they stay as they are. The address comes back without HTML escaping, which is left
    // to the caller.
    if (caption == QLatin1String(".") || caption == QLatin1String(".."))
        return QStringLiteral("/versionen?name=") + PathSegment(caption);
    return EntryHref(caption) + QStringLiteral("/versionen");
}

// Finds the entry in the tree, reads its row and its versions from the store, then builds the
// path, the notice, the table of versions and the comparison. Each failed step returns its own
// reply, so nothing half built is sent.
WebReply Site::VersionsPage(const QString& caption, const WebRequest& request) {
    const std::optional<TreePlace> place = mCatalog.FindCaption(caption);
    if (!place) {
        // A bare name or another letter case goes to the entry's own address, as its page does.
        if (const auto target = mCatalog.FindJumpTarget(caption))
            return Redirect(VersionsHref(mCatalog.Caption(*target)));
        return NotFound(QStringLiteral("Die Funktion '") + caption +
                        QStringLiteral("' wurde nicht gefunden-"));
    }
    // Both references point into the catalog's tree. Refresh replaces that tree, so it must not
    // run before their last use.
    const WebCategory& category = mCatalog.categories().at(size_t(place->category));
    const QString& name = category.names.at(place->entry);
    EntryColumns today;
    bool found = false;
    // A store that cannot be read is told apart from a row that is missing: the tree dates from
    // the last Refresh, and the entry may have been deleted or renamed since.
    if (const StoreError error = mCatalog.ReadEntryRow(category.table, name, today, found);
        error.failed())
        return StoreFailure(error);
    if (!found)
        return NotFound(QStringLiteral("Die Funktion '") + caption +
                        QStringLiteral("' steht nicht mehr im Katalog."));
    const StoreResult<VersionHistory> read = mCatalog.ReadVersions(category.table, name);
    if (!read)
        return StoreFailure(read.error());
    const VersionHistory& history = *read;

    // Kept unescaped, because the loop below looks for a question mark in it; it is escaped where
    // it is written into the page.
    const QString href = VersionsHref(caption);
    QString main = QStringLiteral("<p class=\"pfad\"><a class=\"kategorie\" href=\"") +
                   HtmlEscape(CategoryHref(CategoryOfTable(category.table))) +
                   QStringLiteral("\">") + HtmlEscape(category.table) +
                   QStringLiteral("</a> › <a href=\"") + HtmlEscape(EntryHref(caption)) +
                   QStringLiteral("\">") + HtmlEscape(caption) +
                   QStringLiteral("</a></p>\n<h1 class=\"caption\">Versionen von ") +
                   HtmlEscape(caption) + QStringLiteral("</h1>\n");
    if (const QString notice = VersionsNotice(history, today); !notice.isEmpty())
        main += QStringLiteral("<p class=\"hinweis\">") + H(notice) + QStringLiteral("</p>\n");

    // The version chosen by its number, else the newest.
    const qint64 wanted = request.Field(QStringLiteral("nr")).toLongLong();
    // A missing or unreadable nr gives 0. With versions 5, 4 and 3, nr=4 chooses 4, while nr=9
    // matches none and leaves the first, 5. The pointer goes into history, which must stay
    // unchanged until the page is built.
    const EntryVersion* chosen = history.versions.empty() ? nullptr : &history.versions.front();
    for (const EntryVersion& version : history.versions) {
        if (version.number == wanted)
            chosen = &version;
    }
    if (!history.versions.empty()) {
        main += QStringLiteral("<table class=\"versionen\">\n<thead><tr><th scope=\"col\">"
                               "Zeitpunkt</th><th scope=\"col\">Von</th><th scope=\"col\">Stand"
                               "</th><th scope=\"col\">Wie</th></tr></thead>\n<tbody>\n");
        // This row carries no link, as there is no stored version behind it to compare. An entry
        // without any versions gets no table and so not this row either.
        if (ChangedWithoutVersion(history, today))
            main += QStringLiteral("<tr class=\"ohne-version\"><td>geändert ohne Version</td><td>"
                                   "unbekannt</td><td>") +
                    HtmlEscape(today.text(kStampColumn)) +
                    QStringLiteral("</td><td>heute im Katalog</td></tr>\n");
        for (const EntryVersion& version : history.versions) {
            // Compared by address, not by number, so exactly one row is marked as current.
            const bool current = &version == chosen;
            // The number joins a query that is already there: "/Strings.Mid/versionen" gets
            // "?nr=4", while "/versionen?name=." gets a further field. The ampersand is written as
            // an entity because it is added after href has been escaped.
            main +=
                (current ? QStringLiteral("<tr aria-current=\"true\">") : QStringLiteral("<tr>")) +
                QStringLiteral("<td><a href=\"") + HtmlEscape(href) +
                (href.contains(QLatin1Char('?')) ? QStringLiteral("&amp;nr=")
                                                 : QStringLiteral("?nr=")) +
                QString::number(version.number) + QStringLiteral("\">") +
                HtmlEscape(VersionTime(version)) + QStringLiteral("</a></td><td>") +
                HtmlEscape(VersionAuthor(version)) + QStringLiteral("</td><td>") +
                HtmlEscape(version.row.text(kStampColumn)) + QStringLiteral("</td><td>") +
                HtmlEscape(VersionOrigin(version, history)) + QStringLiteral("</td></tr>\n");
        }
        main += QStringLiteral("</tbody></table>\n");
    }
    // Null only when the entry has no versions; the page then ends after the heading and the
    // notice, if there is one.
    if (chosen)
        main += Compare(*chosen, today);
    return Page(WholePage(QStringLiteral("Versionen von ") + caption, main));
}

} // namespace qh
