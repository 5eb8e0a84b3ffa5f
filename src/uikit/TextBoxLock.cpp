#include "uikit/TextBoxLock.h"

#include <QPlainTextEdit>

namespace qh {

void LockTextBox(QPlainTextEdit* box, bool locked) {
    box->setReadOnly(locked);
    // A read-only box takes only the mouse's selection, and without the keyboard's it draws no
    // caret at all.
    if (locked)
        box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

} // namespace qh
