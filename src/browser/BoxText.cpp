#include "browser/BoxText.h"

#include <QPlainTextEdit>
#include <QTextDocument>
#include <algorithm>

namespace qh {

namespace {

// Every kind of line break a user can type or paste becomes one LF: CR LF, a lone CR, and the
// separators the text box itself puts in (U+2029 between paragraphs, U+2028 for Shift+Enter).
QString WithLfBreaks(const QString& text) {
    const auto isBreak = [](QChar ch) {
        return ch == QLatin1Char('\r') || ch == QChar::LineSeparator ||
               ch == QChar::ParagraphSeparator;
    };
    if (std::none_of(text.cbegin(), text.cend(), isBreak))
        return text;
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            continue; // the LF that follows stands for both
        result += isBreak(ch) ? QChar(QLatin1Char('\n')) : ch;
    }
    return result;
}

} // namespace

QString ToBoxText(const QString& stored) {
    return WithLfBreaks(stored);
}

QString ToStoredText(const QString& boxText) {
    QString text = WithLfBreaks(boxText);
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

void SetBoxText(QPlainTextEdit* box, const QString& stored) {
    const qsizetype shown = ShownLength(stored);
    if (shown == stored.size()) {
        box->setPlainText(ToBoxText(stored));
        return;
    }
    box->setPlainText(ToBoxText(stored.left(shown)) + QStringLiteral("\n\n") +
                      ShortenedNote(stored.size(), shown));
}

QString BoxText(const QPlainTextEdit* box) {
    return WithLfBreaks(box->document()->toRawText());
}

} // namespace qh
