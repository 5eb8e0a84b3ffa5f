#pragma once

#include <QColor>
#include <QString>

class QGroupBox;

namespace qh {

inline const QColor kBlack(0x00, 0x00, 0x00);
inline const QColor kRed(0xFF, 0x00, 0x00);
inline const QColor kGreen(0x00, 0x80, 0x00);
inline const QColor kBlue(0x00, 0x00, 0xFF);
inline const QColor kYellow(0xFF, 0xFF, 0x00);

// The caption of the first heading box while no entry is shown.
inline const QString kNoEntryHeading = QStringLiteral("Funktion");

// Sets the caption and its colour of a heading box; the frame keeps its own colour. The colour
// shows as it is where it reads on the desktop's scheme, else in a readable variant
// (ReadableOn); HeadingColor() reads back the colour as it was set.
void SetHeading(QGroupBox* box, const QString& caption, const QColor& color);
QColor HeadingColor(const QGroupBox* box);
// Sets only the caption: the heading keeps the desktop's text colour.
void SetHeadingCaption(QGroupBox* box, const QString& caption);
// The caption as it was set (the title escapes "&", which would otherwise mark a shortcut).
QString HeadingText(const QGroupBox* box);

} // namespace qh
