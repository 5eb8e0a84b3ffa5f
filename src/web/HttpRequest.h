#pragma once

#include <QByteArray>
#include <utility>
#include <vector>

namespace qh {

// One request as the reader took it off the connection: the head only, since no request this
// server answers has a body.
struct HttpRequest {
    QByteArray method;    // as sent; methods are case-sensitive
    QByteArray path;      // the target up to '?', still percent-encoded
    QByteArray query;     // after '?', still encoded; empty when there is none
    int minorVersion = 1; // HTTP/1.0 or HTTP/1.1
    // Whether the connection stays open for another request after the answer.
    bool keepAlive = true;
    // Whether a body follows (Content-Length above 0). It is never read: the answer is the
    // last one on the connection.
    bool bodyFollows = false;
    // Header fields in the order sent, names in lower case, values without the blanks around.
    std::vector<std::pair<QByteArray, QByteArray>> headers;

    // The field's values joined by ", " as a list field is; empty when it was not sent.
    QByteArray Header(const QByteArray& lowerName) const;
};

} // namespace qh
