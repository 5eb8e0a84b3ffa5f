#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace qh {

// Text for HTML: &, <, >, " and ' as character references, so a catalog text can stand in an
// element or in an attribute value in quotes and never becomes markup.
QString HtmlEscape(QStringView text);

// One segment of a path, percent-encoded: every byte but letters, digits and "-._~" of its UTF-8
// form, so "/", "?", "#", "%" and ".." in a name stay inside the segment.
QString PathSegment(const QString& text);
// The address of an entry's page, "/Strings.Mid", and of a category's page.
QString EntryHref(const QString& caption);
QString CategoryHref(const QString& category);

// The text of a percent-encoded path segment, taken as UTF-8.
QString DecodeSegment(const QByteArray& segment);

} // namespace qh
