/*
 * Remembers, for key codes up to 255, which keys are down and which were pressed since the last
 * query, and answers in the form of the Windows call GetAsyncKeyState. VirtualKeyOf turns Qt keys
 * into the codes used here.
 */
#include "KeyTracker.h"

#include <QKeyEvent>

namespace qh {

KeyTracker& KeyTracker::instance() {
    static KeyTracker tracker;
    return tracker;
}

void KeyTracker::Press(int virtualKey) {
    // Code 0 is what VirtualKeyOf returns for a key it does not know, so such keys leave no trace.
    if (virtualKey <= 0 || virtualKey > 255)
        return;
    mDown[virtualKey] = true;
    mPressedSinceAsked[virtualKey] = true;
}

// Leaves the pressed-since mark alone, so a short tap between two queries is still noticed.
void KeyTracker::Release(int virtualKey) {
    if (virtualKey > 0 && virtualKey <= 255)
        mDown[virtualKey] = false;
}

// Asking uses up the low bit: a held key gives 0x8001, then 0x8000; one tapped and released gives
// 1, then 0.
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
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return '0' + (key - Qt::Key_0);
    // F5 lies 4 after F1 and gives 116.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
    }
}

} // namespace qh
