#pragma once

#include <functional>

struct pg_conn;

namespace qh {

// What asks the server to stop the statement that runs on `conn` now, callable from any thread
// and as often as wanted, also after `conn` is closed (it does nothing then). The request goes
// over a connection of its own, which the call waits for. Empty when libpq cannot make one.
std::function<void()> CancelRequest(pg_conn* conn);

} // namespace qh
