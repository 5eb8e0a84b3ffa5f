#include "catalogdb/sqlite/FileLockWait.h"

#include "catalogdb/LockWait.h"

#include <algorithm>
#include <iterator>
#include <sqlite3.h>
#include <thread>

namespace qh {

namespace {

// SQLite's own steps: a lock that is let go soon is taken soon, a long one costs few wake-ups.
constexpr int kStepsMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};

} // namespace

void FileLockWait::Install(sqlite3* db) {
    sqlite3_busy_handler(db, &FileLockWait::Handler, this);
}

void FileLockWait::BeginAction() {
    mInAction = true;
    mWaited = {};
}

void FileLockWait::EndAction() {
    mInAction = false;
}

int FileLockWait::Handler(void* self, int count) {
    return static_cast<FileLockWait*>(self)->Wait(count) ? 1 : 0;
}

bool FileLockWait::Wait(int count) {
    using std::chrono::milliseconds;
    using std::chrono::nanoseconds;
    using std::chrono::steady_clock;
    if (count == 0 && !mInAction)
        mWaited = {}; // a call of its own
    const nanoseconds bound = milliseconds(LockWait::BoundMs());
    if (mWaited >= bound)
        return false;
    const auto step = size_t(std::clamp(count, 0, int(std::size(kStepsMs)) - 1));
    const nanoseconds sleep = std::min<nanoseconds>(milliseconds(kStepsMs[step]), bound - mWaited);
    const steady_clock::time_point start = steady_clock::now();
    std::this_thread::sleep_for(sleep);
    // What the sleep really took: on a loaded machine more than asked, and that counts.
    mWaited += steady_clock::now() - start;
    return true;
}

} // namespace qh
