#pragma once

#include <QtGlobal>

namespace qh {

// What one client may take of the server.
struct HttpLimits {
    // Bytes a client may send before it gets an answer: the request line, the headers and any
    // body together. A GET needs a fraction of it.
    qint64 maxRequestBytes = 16 * 1024;
    // Answers a client has not read yet; beyond, it is cut off.
    qint64 maxUnreadBytes = 8 * 1024 * 1024;
    // From the connection, or the last answer, to the next complete request.
    int requestTimeoutMs = 10000;
    // Open connections of one worker; more are closed at once.
    int maxConnections = 256;
};

} // namespace qh
