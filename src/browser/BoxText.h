#pragma once

#include <QString>

class QPlainTextEdit;

namespace qh {

// The catalog keeps line breaks as CR LF; the text boxes work with LF.
QString ToBoxText(const QString& stored);
QString ToStoredText(const QString& boxText);

// The longest text a box shows whole. Qt lays a text out in one piece, and a line of some
// hundred million characters crashes it; a longer text shows its first part and a note how
// long it is, and cannot be edited in the window (a save would write the shortened text).
constexpr qsizetype kLongestShownText = 2000000;

// Fills the box with the stored text, shortened as said above when it is longer.
void SetBoxText(QPlainTextEdit* box, const QString& stored);
// The box's text exactly as typed (no space conversions), with LF line breaks.
QString BoxText(const QPlainTextEdit* box);

} // namespace qh
