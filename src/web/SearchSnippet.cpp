#include "web/SearchSnippet.h"

#include <algorithm>

namespace qh {

namespace {

// The part of the text as one line: each line break (CR LF as one) and tab a blank.
QString OneLine(QStringView part) {
    QString line = part.toString();
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar& c : line) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t') ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return line;
}

// Moves a cut off a surrogate pair's second half.
qsizetype Whole(QStringView text, qsizetype at) {
    if (at > 0 && at < text.size() && text.at(at).isLowSurrogate())
        return at - 1;
    return at;
}

} // namespace

Snippet MakeSnippet(QStringView text, qsizetype at, qsizetype length, qsizetype before,
                    qsizetype after) {
    at = std::clamp<qsizetype>(at, 0, text.size());
    length = std::clamp<qsizetype>(length, 0, text.size() - at);
    qsizetype start = std::max<qsizetype>(0, at - before);
    qsizetype end = std::min(text.size(), at + length + after);
    // A word is not cut where a blank is near.
    if (start > 0) {
        const qsizetype blank = text.mid(start, at - start).indexOf(QLatin1Char(' '));
        if (blank >= 0 && blank < before / 3)
            start += blank + 1;
    }
    if (end < text.size()) {
        const qsizetype tail = at + length;
        const qsizetype blank = text.mid(tail, end - tail).lastIndexOf(QLatin1Char(' '));
        if (blank >= 0 && end - (tail + blank) < after / 3)
            end = tail + blank;
    }
    start = Whole(text, start);
    end = Whole(text, end);
    const qsizetype foundEnd = Whole(text, at + length);
    Snippet snippet;
    snippet.before = OneLine(text.mid(start, at - start));
    snippet.found = OneLine(text.mid(at, foundEnd - at));
    snippet.after = OneLine(text.mid(foundEnd, end - foundEnd));
    snippet.cutBefore = start > 0;
    snippet.cutAfter = end < text.size();
    return snippet;
}

} // namespace qh
