/*
 * Draws a label's text whole while it fits and otherwise as wrapped lines with a shortened last
 * one. Fits decides this for both painting and the tooltip, so the tooltip appears just when the
 * text is cut.
 */
#include "uikit/StatusLabel.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QStringList>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>

namespace qh {

StatusLabel::StatusLabel(QWidget* parent) : QLabel(parent) {
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

bool StatusLabel::Fits(const QString& text) const {
    const QRect box = contentsRect();
    // Wraps the text at the box's width; a single word wider than the box still sticks out, so the
    // width is checked too.
    const QRect needed = fontMetrics().boundingRect(box, int(Qt::TextWordWrap | alignment()), text);
    return needed.height() <= box.height() && needed.width() <= box.width();
}

bool StatusLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        // Only a cut text needs a tooltip; one that is shown whole has nothing to add.
        if (!text().isEmpty() && !Fits(text()))
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}

void StatusLabel::paintEvent(QPaintEvent* event) {
    if (Fits(text())) {
        QLabel::paintEvent(event);
        return;
    }
    // As many whole lines as there is room for; the last one takes the rest, cut with "…".
    const QRect box = contentsRect();
    const QFontMetrics metrics = fontMetrics();
    // A box 40 high with lines of 17 has room for 2; one only 10 high still gets 1.
    const int room = std::max(1, box.height() / metrics.lineSpacing());
    QTextLayout layout(text(), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The line has no text range until its width is set, so this comes before textStart and
        // textLength.
        line.setLineWidth(box.width());
        if (lines.size() == room - 1) {
            // Starts from the whole remaining text, not just this line's share, so that it is too
            // long and gets the ellipsis.
            lines << metrics.elidedText(text().mid(line.textStart()), Qt::ElideRight, box.width());
            break;
        }
        lines << text().mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    // Centres the block: 2 lines of 17 in a height of 40 leave 6, so 3 above. drawText wants the
    // baseline, hence the ascent added below.
    const int top = box.top() + (box.height() - int(lines.size()) * metrics.lineSpacing()) / 2;
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(box.left(), top + int(i) * metrics.lineSpacing() + metrics.ascent(),
                         lines.at(i));
}

} // namespace qh
