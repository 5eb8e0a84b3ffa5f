#pragma once

#include <QString>
#include <QStringView>

namespace qh {

// The longest text a reader is shown whole, in the window and in the browser. Qt lays a text out
// in one piece, and a line of some hundred million characters crashes it; a page of tens of
// megabytes is no better. A longer text shows its first part and a note how long it is.
constexpr qsizetype kLongestShownText = 2000000;

// How many characters of the text are shown: all up to kLongestShownText, else that many (one
// fewer where a character would be cut in two).
qsizetype ShownLength(QStringView text);
// The note that ends a text shown shortened: "[…] Dieser Text ist 60.000.000 Zeichen lang;
// gezeigt werden nur die ersten 2.000.000."
QString ShortenedNote(qsizetype length, qsizetype shown);
// A count as a German reader writes it: 2.000.000.
QString GermanCount(qsizetype count);

} // namespace qh
