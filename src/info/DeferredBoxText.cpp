/*
 * Holds back a box's text until the box is visible, so a file is not read for a box that stays
 * hidden. SetText() and SetFile() each replace what is pending and show it at once in a visible
 * box; otherwise the event filter does so at the next show event.
 */
#include "info/DeferredBoxText.h"

#include <QEvent>
#include <QFile>
#include <QPlainTextEdit>

namespace qh {

DeferredBoxText::DeferredBoxText(QPlainTextEdit* box) : QObject(box), mBox(box) {
    mBox->installEventFilter(this);
}

void DeferredBoxText::Clear() {
    mPending.clear();
    mPendingFile.clear();
    mWaiting = false;
    mBox->clear();
}

void DeferredBoxText::SetText(const QString& text) {
    mPending = text;
    mPendingFile.clear();
    mWaiting = true;
    if (mBox->isVisible())
        ShowPendingText();
}

void DeferredBoxText::SetFile(const QString& path) {
    mPending.clear();
    mPendingFile = path;
    mWaiting = true;
    if (mBox->isVisible())
        ShowPendingText();
}

bool DeferredBoxText::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mBox && event->type() == QEvent::Show && mWaiting)
        ShowPendingText();
    // The show event is only watched; the box must still receive it.
    return false;
}

void DeferredBoxText::ShowPendingText() {
    mWaiting = false;
    if (!mPendingFile.isEmpty()) {
        QFile file(mPendingFile);
        QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        // Just one final line break is dropped: "a\r\n\r\n" becomes "a\r\n". A file that cannot be
        // opened gives an empty box.
        if (bytes.endsWith("\r\n"))
            bytes.chop(2);
        mPending = QString::fromUtf8(bytes);
        mPendingFile.clear();
    }
    mBox->setPlainText(mPending);
    mPending.clear();
}

} // namespace qh
