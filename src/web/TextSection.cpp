#include "web/TextSection.h"

#include "base/ShownText.h"
#include "web/HtmlText.h"

namespace qh {

QString HeadingLink(const QString& headingId, const QString& heading) {
    return QStringLiteral("<a class=\"anker\" href=\"#") + headingId +
           QStringLiteral("\" aria-label=\"Link zu „") + HtmlEscape(heading) +
           QStringLiteral("“\">#</a>");
}

QString TextSection::Html() const {
    const qsizetype shown = ShownLength(text);
    QString lines = text.left(shown);
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QString block = QStringLiteral("<pre class=\"text") +
                    (code ? QStringLiteral(" code") : QString()) + QStringLiteral("\" id=\"") + id +
                    // A parser drops a line break right after the tag: this one, so that one the
                    // text begins with stays.
                    QStringLiteral("\">\n") + HtmlEscape(lines) + QStringLiteral("</pre>\n");
    if (shown < text.size())
        block += QStringLiteral("<p class=\"gekuerzt\">") +
                 HtmlEscape(ShortenedNote(text.size(), shown)) + QStringLiteral("</p>\n");
    if (heading.isEmpty())
        return block;
    const QString headingId = QStringLiteral("h-") + id;
    QString html = QStringLiteral("<section aria-labelledby=\"") + headingId +
                   QStringLiteral("\">\n<div class=\"zeile\"><h2 id=\"") + headingId +
                   QStringLiteral("\">") + HtmlEscape(heading) + QStringLiteral("</h2>") +
                   HeadingLink(headingId, heading);
    if (!copyLabel.isEmpty()) {
        // Shown by the script; without one there is nothing it could do, and the text can be
        // selected. The pre shows CR LF as one line break: the button says to copy it back.
        html += QStringLiteral("<button type=\"button\" class=\"kopieren\" data-kopiere=\"") + id +
                QLatin1Char('"') +
                (text.contains(QLatin1String("\r\n")) ? QStringLiteral(" data-zeilenende=\"crlf\"")
                                                      : QString()) +
                QStringLiteral(" hidden") +
                (text.isEmpty() ? QStringLiteral(" disabled") : QString()) + QLatin1Char('>') +
                HtmlEscape(copyLabel) + QStringLiteral("</button>");
    }
    return html + QStringLiteral("</div>\n") + block + QStringLiteral("</section>\n");
}

} // namespace qh
