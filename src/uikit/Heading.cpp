/*
 * Keeps a group box's caption twice, escaped in the title and plain in a property, with its colour
 * in the palette.
 */
#include "uikit/Heading.h"

#include <QGroupBox>

namespace qh {

void SetHeading(QGroupBox* box, const QString& caption, const QColor& color) {
    QString title = caption;
    title.replace(QLatin1Char('&'), QLatin1String("&&"));
    box->setTitle(title);
    box->setProperty("caption", caption);
    QPalette palette = box->palette();
    palette.setColor(QPalette::WindowText, color);
    box->setPalette(palette);
}

QString HeadingText(const QGroupBox* box) {
    const QVariant caption = box->property("caption");
    // A box without the property gives back its title as it stands, escapes included.
    return caption.isValid() ? caption.toString() : box->title();
}

QColor HeadingColor(const QGroupBox* box) {
    return box->palette().color(QPalette::WindowText);
}

} // namespace qh
