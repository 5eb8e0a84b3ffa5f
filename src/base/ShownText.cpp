/*
 * Finds where a long text is cut for display and builds the German note that gives both lengths.
 */
#include "base/ShownText.h"

#include <QLocale>

namespace qh {

qsizetype ShownLength(QStringView text) {
    // Lengths count UTF-16 units, so a surrogate pair counts as two.
    if (text.size() <= kLongestShownText)
        return text.size();
    qsizetype shown = kLongestShownText;
    if (text.at(shown - 1).isHighSurrogate())
        --shown; // a character is not cut in two
    return shown;
}

QString ShortenedNote(qsizetype length, qsizetype shown) {
    return QStringLiteral("[…] Dieser Text ist %1 Zeichen lang; gezeigt werden nur die ersten %2.")
        .arg(GermanCount(length), GermanCount(shown));
}

QString GermanCount(qsizetype count) {
    return QLocale(QLocale::German).toString(qlonglong(count));
}

} // namespace qh
