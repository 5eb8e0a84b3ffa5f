#pragma once

namespace qh {

// The keyboard's keys as the key preview and the key state count them (Windows virtual-key
// codes), for the keys the program looks at.
enum VirtualKey : int {
    kVkBackspace = 8,
    kVkTab = 9,
    kVkReturn = 13,
    kVkShift = 16,
    kVkControl = 17,
    kVkAlt = 18,
    kVkPause = 19,
    kVkCapsLock = 20,
    kVkEscape = 27,
    kVkSpace = 32,
    kVkPageUp = 33,
    kVkPageDown = 34,
    kVkEnd = 35,
    kVkHome = 36,
    kVkLeft = 37,
    kVkUp = 38,
    kVkRight = 39,
    kVkDown = 40,
    kVkInsert = 45,
    kVkDelete = 46,
    kVkF1 = 112,
    kVkF3 = 114,
    kVkF5 = 116,
    kVkF9 = 120,
    kVkF12 = 123,
};

} // namespace qh
