#pragma once

#include <optional>

namespace qh {

// How an armed call fails: an error of the database, a lock another program holds, or (on a
// server) the connection breaking or the server no longer answering.
enum class CallFault { Error, Busy, Lost, Silent };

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
};

} // namespace qh
