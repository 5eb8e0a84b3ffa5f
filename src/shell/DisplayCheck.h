#pragma once

#include <QString>

namespace qh {

// Why the window cannot be shown, in German, before Qt tries: no platform asked for and neither
// an X nor a Wayland display named. Empty when there is one to try.
QString NoDisplayReason();

// While it lives, Qt's start of its window system is watched: if Qt cannot open the display
// (a display that is named but not there, a platform plugin that does not load), the program
// ends with status 1 and a German message on standard error instead of Qt's abort with
// English words. Qt's remarks meanwhile are held back and passed on when the start worked.
class PlatformStartGuard {
public:
    PlatformStartGuard();
    ~PlatformStartGuard();
    PlatformStartGuard(const PlatformStartGuard&) = delete;
    PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;
};

// The exit status of a start that shows no window: no display, a catalog that cannot be
// opened, or a copy that runs for the folder already.
inline constexpr int kNoWindowStatus = 1;
// The exit status of a start with arguments it cannot follow.
inline constexpr int kWrongArgumentsStatus = 2;

} // namespace qh
