#pragma once

#include <QByteArray>

namespace qh {

// The body in gzip's format (zlib's deflate with a gzip header), for a client that accepts it.
QByteArray Gzip(const QByteArray& body);
// Whether an Accept-Encoding header accepts gzip (named, or "*", and not with q=0).
bool AcceptsGzip(const QByteArray& acceptEncoding);
// Whether a body of this type is worth compressing: text, JSON, SVG.
bool IsCompressible(const QByteArray& contentType);

} // namespace qh
