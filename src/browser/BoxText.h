#pragma once

#include <QString>

class QPlainTextEdit;

namespace qh {

// The catalog keeps line breaks as CR LF; the text boxes work with LF.
QString ToBoxText(const QString& stored);
QString ToStoredText(const QString& boxText);

void SetBoxText(QPlainTextEdit* box, const QString& stored);
// The box's text exactly as typed (no space conversions), with LF line breaks.
QString BoxText(const QPlainTextEdit* box);

} // namespace qh
