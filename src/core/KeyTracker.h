#pragma once

class QKeyEvent;

namespace qh {

// Keeps the state of the keyboard as the window's key preview sees it, in Windows virtual-key
// codes: which keys are down and which were pressed since they were last asked about.
// The window's state holds one.
class KeyTracker {
public:
    void Press(int virtualKey);
    void Release(int virtualKey);
    // Bit 15 set while the key is down, bit 0 when it was pressed since the last call for it.
    // Reading clears bit 0.
    int AsyncKeyState(int virtualKey);
    void Reset();

private:
    bool mDown[256] = {};
    bool mPressedSinceAsked[256] = {};
};

// The virtual-key code of a Qt key event, or 0 for keys without one.
int VirtualKeyOf(const QKeyEvent& event);

} // namespace qh
