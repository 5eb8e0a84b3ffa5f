#pragma once

#include "base/UniqueFd.h"

#include <QString>

namespace qh {

// The lock that keeps a second copy of the program from starting for the same user and program
// folder. It is an flock on a file in a folder only the user can write ($XDG_RUNTIME_DIR, else
// a private folder in the user's cache), so that nobody else can take it or fake it, and the
// system lets go of it when the program ends in any way, killed or not.
class InstanceLock {
public:
    InstanceLock() = default;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum class Result { Locked, HeldElsewhere, NoPlace };
    // Takes the lock for `programFolder`. NoPlace when there is no folder of the user's own to
    // hold it in (no runtime folder, no home): the program then starts without one.
    Result TryLock(const QString& programFolder);

private:
    UniqueFd mFile;
};

} // namespace qh
