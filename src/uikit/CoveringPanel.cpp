#include "uikit/CoveringPanel.h"

#include <QEvent>
#include <QWidget>

namespace qh {

void CoveringPanel::Install(QWidget* cover) {
    auto* panel = new CoveringPanel(cover);
    if (!cover->isHidden())
        panel->Cover();
}

CoveringPanel::CoveringPanel(QWidget* cover) : QObject(cover), mCover(cover) {
    cover->installEventFilter(this);
}

bool CoveringPanel::eventFilter(QObject* watched, QEvent* event) {
    // Only the panel's own showing and hiding counts, not that of the window around it.
    if (watched == mCover) {
        if (event->type() == QEvent::Show && !mCover->isHidden())
            Cover();
        else if (event->type() == QEvent::Hide && mCover->isHidden())
            Uncover();
    }
    return QObject::eventFilter(watched, event);
}

void CoveringPanel::Cover() {
    if (mCovering)
        return;
    mCovering = true;
    QWidget* parent = mCover->parentWidget();
    if (!parent)
        return;
    // Children are stacked in list order: those before the panel lie behind it.
    for (QObject* child : parent->children()) {
        if (child == mCover)
            break;
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isHidden() || widget->isWindow() ||
            !mCover->geometry().contains(widget->geometry()))
            continue;
        widget->hide();
        mHidden.append(widget);
    }
}

void CoveringPanel::Uncover() {
    if (!mCovering)
        return;
    mCovering = false;
    for (const QPointer<QWidget>& widget : std::as_const(mHidden)) {
        if (widget)
            widget->show();
    }
    mHidden.clear();
}

} // namespace qh
