/*
 * Keeps a heading's caption twice: escaped in the title for display, raw in a property for
 * HeadingText to read back.
 */
#include "uikit/Heading.h"

#include "uikit/ReadableColor.h"

#include <QGroupBox>

namespace qh {

void SetHeadingCaption(QGroupBox* box, const QString& caption) {
    QString title = caption;
    title.replace(QLatin1Char('&'), QLatin1String("&&"));
    box->setTitle(title);
    box->setProperty("caption", caption);
}

void SetHeading(QGroupBox* box, const QString& caption, const QColor& color) {
    SetHeadingCaption(box, caption);
    SetFixedTextColor(box, {QPalette::WindowText}, QPalette::Window, color);
}

QString HeadingText(const QGroupBox* box) {
    const QVariant caption = box->property("caption");
    // A box whose caption was never set through here answers with its title, any doubled "&"
    // included.
    return caption.isValid() ? caption.toString() : box->title();
}

QColor HeadingColor(const QGroupBox* box) {
    return FixedTextColor(box);
}

} // namespace qh
