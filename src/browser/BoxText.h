#pragma once

#include "base/ShownText.h"

#include <QString>

class QPlainTextEdit;

namespace qh {

// The catalog keeps line breaks as CR LF; the text boxes work with LF.
QString ToBoxText(const QString& stored);
QString ToStoredText(const QString& boxText);

// Fills the box with the stored text, shortened to kLongestShownText (base/ShownText.h) with a
// note how long it is when it is longer; such a text cannot be edited in the window (a save
// would write the shortened text).
void SetBoxText(QPlainTextEdit* box, const QString& stored);
// The box's text exactly as typed (no space conversions), with LF line breaks.
QString BoxText(const QPlainTextEdit* box);

} // namespace qh
