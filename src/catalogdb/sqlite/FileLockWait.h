#pragma once

#include <chrono>

struct sqlite3;

namespace qh {

// SQLite's busy handler for the catalog file: waits for a lock another program holds in short
// sleeps, as SQLite's own timeout does, and gives up once LockWait's bound is spent: for all
// calls of one action of the user together while one runs, else for each call on its own.
class FileLockWait {
public:
    void Install(sqlite3* db);
    void BeginAction();
    void EndAction();

private:
    static int Handler(void* self, int count);
    // `count`: how often SQLite has asked for this lock so far. True to try again.
    bool Wait(int count);

    bool mInAction = false;
    std::chrono::nanoseconds mWaited{0};
};

} // namespace qh
