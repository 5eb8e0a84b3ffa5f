#pragma once

#include <QtGlobal>

namespace qh {

// What one client may take of the server.
struct HttpLimits {
    // The longest request: the request line and the headers together (no request here has a
    // body). A GET needs a fraction of it.
    qint64 maxRequestBytes = qint64{16} * 1024;
    // Answers a client has not read yet; beyond, its next requests wait until it reads, and a
    // client that reads nothing meets its deadline.
    qint64 maxUnreadBytes = qint64{8} * 1024 * 1024;
    // From the connection, or the last answer, to the next complete request.
    int requestTimeoutMs = 10000;
    // Open connections of one worker. A client past it, or past its address's share of all
    // workers' connections, takes the place of one that sends nothing useful (one that never
    // sent a whole request first), or is closed at once when every connection is busy.
    int maxConnections = 256;
    int maxConnectionsPerAddress = 512;
    // Answers held in memory for clients that have not read them yet, all workers together;
    // past it no new answer is made until clients have read, and who reads nothing meets its
    // deadline.
    qint64 maxHeldAnswerBytes = qint64{64} * 1024 * 1024;
    // The longest a search may take, waiting for a thread included; then it is stopped and the
    // client told so.
    int searchTimeLimitMs = 10000;
    // What an answer 503 asks a client to wait before it tries again (Retry-After).
    int retryAfterSeconds = 5;
};

} // namespace qh
