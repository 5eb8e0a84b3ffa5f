#pragma once

#include <functional>
#include <optional>

namespace qh {

// How an armed call fails: an error of the database, a lock another program holds, or (on a
// server) the connection breaking or the server no longer answering. Locked: at the armed call
// another program takes a lock on the catalog (the test's lock taker, see SetLockTaker) and
// holds it until the test lets it go, so that call and every later one meet a real lock and
// wait for it as they would.
enum class CallFault { Error, Busy, Lost, Silent, Locked };

// A test seam that every call to the catalog passes: each SQLite statement prepared or stepped,
// each transaction begun or committed, each statement sent to the server. Inert until a test
// arms it; then it counts the calls and makes one of them fail as the database would.
class CallFaults {
public:
    // Counts the calls from now on; call number `failAt` (from 1) fails as `kind`, 0 only counts.
    static void Arm(int failAt, CallFault kind = CallFault::Error);
    static void Disarm();
    // The calls since Arm.
    static int Calls();
    // For the calls themselves: the fault to give now, if any.
    static std::optional<CallFault> Next();
    // What takes the lock of a Locked fault, without waiting: true once it holds it. Asked at
    // the armed call and at every later one until it does (the catalog's own connection may
    // hold a lock of its own there that keeps it from taking one). Null: none.
    static void SetLockTaker(std::function<bool()> take);
};

} // namespace qh
