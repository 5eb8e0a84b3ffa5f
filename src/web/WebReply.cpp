#include "web/WebReply.h"

#include <QCryptographicHash>

namespace qh {

QByteArray EntityTagOf(const QByteArray& body) {
    // Appended piece by piece: a char added to a temporary with the string builder in force
    // gives a number where a text was meant, depending on which headers are in.
    QByteArray tag = "\"";
    tag += QCryptographicHash::hash(body, QCryptographicHash::Sha1).toHex().left(24);
    tag += '"';
    return tag;
}

} // namespace qh
