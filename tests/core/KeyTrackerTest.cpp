/*
 * Checks the record of pressed keys and the translation from Qt key events to virtual key codes. A
 * tracker is fed with Press and Release and asked through AsyncKeyState; since asking uses up the
 * pressed bit, the order of the reads matters. The translation is tried separately, on events
 * built by hand.
 */
#include "core/KeyTracker.h"
#include "core/VirtualKeys.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

namespace qh {
namespace {

// Bit 15 while a key is down, bit 0 once after each press; codes outside 1..255 are no keys.
TEST(KeyTracker, AsyncKeyStateHasTheDownAndThePressedBit) {
    KeyTracker keys;
    EXPECT_EQ(keys.AsyncKeyState('A'), 0);
    keys.Press('A');
    EXPECT_EQ(keys.AsyncKeyState('A'), 0x8001);
    EXPECT_EQ(keys.AsyncKeyState('A'), 0x8000) << "the pressed bit is read once";
    keys.Release('A');
    EXPECT_EQ(keys.AsyncKeyState('A'), 0);
    // Release takes away bit 15 only; bit 0 waits for the next read, so a short tap still shows.
    keys.Press('B');
    keys.Release('B');
    EXPECT_EQ(keys.AsyncKeyState('B'), 1) << "pressed and released before it was asked";
    for (const int outside : {-1, 0, 256, 1000}) {
        keys.Press(outside);
        EXPECT_EQ(keys.AsyncKeyState(outside), 0) << outside;
    }
    // Reset must drop both bits: without it the read below would give 0x8001.
    keys.Press(kVkShift);
    keys.Reset();
    EXPECT_EQ(keys.AsyncKeyState(kVkShift), 0);
}

// Two trackers (two windows) keep their keys apart.
TEST(KeyTracker, EachTrackerHasItsOwnKeys) {
    KeyTracker first;
    KeyTracker second;
    first.Press(kVkDelete);
    EXPECT_EQ(second.AsyncKeyState(kVkDelete), 0);
    EXPECT_EQ(first.AsyncKeyState(kVkDelete), 0x8001);
}

// Return and Enter share one code and Backtab counts as Tab; a key without a code, here Ä, gives
// 0.
TEST(VirtualKeyOf, GivesTheWindowsCodes) {
    struct Case {
        int qtKey;
        int expected;
    };
    for (const Case& c :
         {Case{Qt::Key_A, 'A'}, Case{Qt::Key_Z, 'Z'}, Case{Qt::Key_0, '0'}, Case{Qt::Key_9, '9'},
          Case{Qt::Key_F1, kVkF1}, Case{Qt::Key_F12, kVkF1 + 11}, Case{Qt::Key_Backspace, 8},
          Case{Qt::Key_Delete, 46}, Case{Qt::Key_Return, kVkReturn}, Case{Qt::Key_Enter, kVkReturn},
          Case{Qt::Key_Backtab, kVkTab}, Case{Qt::Key_Down, kVkDown},
          Case{Qt::Key_Adiaeresis, 0}}) {
        const QKeyEvent event(QEvent::KeyPress, c.qtKey, Qt::NoModifier);
        EXPECT_EQ(VirtualKeyOf(event), c.expected) << c.qtKey;
    }
}

} // namespace
} // namespace qh
