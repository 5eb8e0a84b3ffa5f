/*
 * Keeps two flags per virtual key, one for being down now and one for a press since the last
 * query, and translates Qt key events into the codes that index them. Press and Release set the
 * flags; AsyncKeyState combines them.
 */
#include "core/KeyTracker.h"
#include "core/VirtualKeys.h"

#include <QKeyEvent>

namespace qh {

void KeyTracker::Press(int virtualKey) {
    if (virtualKey <= 0 || virtualKey > 255)
        return;
    mDown[virtualKey] = true;
    // Release leaves this flag alone, so a tap that ends before the next query is still seen.
    mPressedSinceAsked[virtualKey] = true;
}

void KeyTracker::Release(int virtualKey) {
    if (virtualKey > 0 && virtualKey <= 255)
        mDown[virtualKey] = false;
}

// Asking clears the pressed flag: a held key gives 0x8001 and then 0x8000, a finished tap 1 and
// then 0.
int KeyTracker::AsyncKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    const int state = (mDown[virtualKey] ? 0x8000 : 0) | (mPressedSinceAsked[virtualKey] ? 1 : 0);
    mPressedSinceAsked[virtualKey] = false;
    return state;
}

void KeyTracker::Reset() {
    *this = KeyTracker();
}

int VirtualKeyOf(const QKeyEvent& event) {
    const int key = event.key();
    // Letters map by distance from A, so Qt::Key_C gives 'A' + 2 = 'C'.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return kVkF1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return kVkBackspace;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return kVkTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kVkReturn;
    case Qt::Key_Shift: return kVkShift;
    case Qt::Key_Control: return kVkControl;
    case Qt::Key_Alt: return kVkAlt;
    case Qt::Key_Pause: return kVkPause;
    case Qt::Key_CapsLock: return kVkCapsLock;
    case Qt::Key_Escape: return kVkEscape;
    case Qt::Key_Space: return kVkSpace;
    case Qt::Key_PageUp: return kVkPageUp;
    case Qt::Key_PageDown: return kVkPageDown;
    case Qt::Key_End: return kVkEnd;
    case Qt::Key_Home: return kVkHome;
    case Qt::Key_Left: return kVkLeft;
    case Qt::Key_Up: return kVkUp;
    case Qt::Key_Right: return kVkRight;
    case Qt::Key_Down: return kVkDown;
    case Qt::Key_Insert: return kVkInsert;
    case Qt::Key_Delete: return kVkDelete;
    // Press ignores 0, so an unmapped key changes nothing there.
    default: return 0;
    }
}

} // namespace qh
