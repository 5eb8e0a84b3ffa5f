/*
 * Looks up a header field: values of repeated fields come joined in the order sent, and lowerName
 * must be lower case.
 */
#include "web/HttpRequest.h"

namespace qh {

QByteArray HttpRequest::Header(const QByteArray& lowerName) const {
    QByteArray joined;
    for (const auto& [name, value] : headers) {
        if (name != lowerName)
            continue;
        if (!joined.isEmpty())
            joined += ", ";
        joined += value;
    }
    return joined;
}

} // namespace qh
