#include "web/Gzip.h"

#include <QList>
#include <zlib.h>

namespace qh {

QByteArray Gzip(const QByteArray& body) {
    z_stream stream{};
    // 15 bits of window, +16: a gzip header and trailer instead of zlib's.
    if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(qsizetype(deflateBound(&stream, uLong(body.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.constData()));
    stream.avail_in = uInt(body.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int rc = deflate(&stream, Z_FINISH);
    const uLong written = stream.total_out;
    deflateEnd(&stream);
    if (rc != Z_STREAM_END)
        return {};
    out.truncate(qsizetype(written));
    out.squeeze(); // kept with the page: no room for the bound's worst case
    return out;
}

bool AcceptsGzip(const QByteArray& acceptEncoding) {
    // The weight of gzip where it is named, else that of "*": 0 refuses, none names neither.
    double named = -1;
    double any = -1;
    for (const QByteArray& item : acceptEncoding.split(',')) {
        const QList<QByteArray> parts = item.split(';');
        const QByteArray coding = parts.value(0).trimmed().toLower();
        double q = 1;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray parameter = parts.at(i).trimmed().toLower();
            if (parameter.startsWith("q=")) {
                bool ok = false;
                q = parameter.mid(2).toDouble(&ok);
                if (!ok)
                    q = 0;
            }
        }
        if (coding == "gzip" || coding == "x-gzip")
            named = q;
        else if (coding == "*")
            any = q;
    }
    return named >= 0 ? named > 0 : any > 0;
}

bool IsCompressible(const QByteArray& contentType) {
    return contentType.startsWith("text/") || contentType.startsWith("application/json") ||
           contentType.startsWith("image/svg+xml");
}

} // namespace qh
