#include "info/DeferredBoxText.h"

#include <QEvent>
#include <QPlainTextEdit>

namespace qh {

DeferredBoxText::DeferredBoxText(QPlainTextEdit* box) : QObject(box), mBox(box) {
    mBox->installEventFilter(this);
}

void DeferredBoxText::Clear() {
    mPending.clear();
    mWaiting = false;
    mBox->clear();
}

void DeferredBoxText::SetText(const QString& text) {
    mPending = text;
    mWaiting = true;
    if (mBox->isVisible())
        Fill();
}

bool DeferredBoxText::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mBox && event->type() == QEvent::Show && mWaiting)
        Fill();
    return false;
}

void DeferredBoxText::Fill() {
    mWaiting = false;
    mBox->setPlainText(mPending);
    mPending.clear();
}

} // namespace qh
