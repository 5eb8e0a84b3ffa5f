#pragma once

#include <QByteArray>

namespace qh {

// The answer to one request, before the HTTP layer adds what every answer carries.
struct WebReply {
    int status = 200;
    QByteArray contentType = QByteArrayLiteral("text/html; charset=utf-8");
    QByteArray body;
    QByteArray location; // for a redirect: where to
    // Whether the answer may be revalidated and answered with 304; false for answers that
    // differ from one request to the next (the random entry).
    bool revalidate = true;
    // The entity tag of the body, when known already; else the HTTP layer makes it.
    QByteArray etag;
    // For a 503: the seconds a client should wait before it asks again (Retry-After); 0: none.
    int retryAfter = 0;
    // How long a browser may keep the answer without asking again (0: it asks each time), and
    // whether it never changes at all (an asset under its hashed name).
    int maxAgeSeconds = 0;
    bool immutable = false;
    // The body compressed with gzip where it is made once and kept (assets, kept entry pages);
    // else the HTTP layer compresses it when the client accepts that.
    QByteArray gzipBody;
};

// The entity tag of a body: the same bytes give the same tag, any change another.
QByteArray EntityTagOf(const QByteArray& body);

} // namespace qh
