#pragma once

namespace qh {

// How long the catalog waits for a lock another program holds before it gives up and says the
// catalog is in use: on the file at most this long for one action of the user as a whole (a
// search over every table waits once, not once per table), outside of actions for each call;
// on a server for each statement (the server's lock_timeout).
class LockWait {
public:
    static constexpr int kDefaultMs = 2000;

    static int BoundMs();
    // For tests, which hold locks at every call and cannot wait two seconds each time: the bound
    // of the waits from now on (on a server: of the sessions made from now on); 0 restores
    // kDefaultMs.
    static void SetBoundMs(int ms);
};

} // namespace qh
