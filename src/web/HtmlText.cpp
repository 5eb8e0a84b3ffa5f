#include "web/HtmlText.h"

#include <QUrl>

namespace qh {

QString HtmlEscape(QStringView text) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

QString PathSegment(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString EntryHref(const QString& caption) {
    // Browsers take "." and ".." for steps in the path, even percent-encoded; such a caption
    // (an empty category and entry name) goes by the query instead.
    if (caption == QLatin1String(".") || caption == QLatin1String(".."))
        return QStringLiteral("/eintrag?name=") + PathSegment(caption);
    return QLatin1Char('/') + PathSegment(caption);
}

QString CategoryHref(const QString& category) {
    return QStringLiteral("/kategorie/") + PathSegment(category);
}

QString DecodeSegment(const QByteArray& segment) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(segment));
}

} // namespace qh
