#include "BoxText.h"

#include <QPlainTextEdit>
#include <QTextDocument>

namespace qh {

QString ToBoxText(const QString& stored) {
    if (!stored.contains(QLatin1Char('\r')))
        return stored;
    QString text = stored;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString ToStoredText(const QString& boxText) {
    QString text = boxText;
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

void SetBoxText(QPlainTextEdit* box, const QString& stored) {
    box->setPlainText(ToBoxText(stored));
}

QString BoxText(const QPlainTextEdit* box) {
    QString text = box->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

} // namespace qh
