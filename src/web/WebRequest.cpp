/*
 * Splits a query into decoded name and value pairs and looks them up by name. A field without a
 * value comes out empty and a missing one null, which is the difference Has relies on.
 */
#include "web/WebRequest.h"

#include <QList>

namespace qh {

QString WebRequest::Field(const QString& name) const {
    // The first of several fields with one name wins.
    for (const auto& [key, value] : query) {
        if (key == name)
            return value.isNull() ? QLatin1String("") : value;
    }
    return QString();
}

std::vector<std::pair<QString, QString>> WebRequest::ParseQuery(const QByteArray& query) {
    std::vector<std::pair<QString, QString>> fields;
    const auto decode = [](QByteArray part) {
        // Must come before the %-escapes, so that "%2B" still ends as a plus sign.
        part.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
    };
    for (const QByteArray& pair : query.split('&')) {
        if (pair.isEmpty())
            continue;
        // Only the first equals sign splits: "a=1=2" gives "a" and "1=2".
        const qsizetype equals = pair.indexOf('=');
        const QByteArray key = equals < 0 ? pair : pair.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        QString text = decode(value);
        if (text.isNull())
            text = QLatin1String("");
        fields.emplace_back(decode(key), text);
    }
    return fields;
}

} // namespace qh
