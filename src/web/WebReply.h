#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace qh {

// What a page asks for: the path as it was sent (still percent-encoded) and the query's fields,
// decoded.
struct WebRequest {
    QByteArray path;
    std::vector<std::pair<QString, QString>> query;

    // The field's value, or a null text when the query has no such field.
    QString Field(const QString& name) const;
    bool Has(const QString& name) const { return !Field(name).isNull(); }
    // Splits "a=1&b=x+y" as a form sends it: "+" is a blank, then %-escapes are UTF-8.
    static std::vector<std::pair<QString, QString>> ParseQuery(const QByteArray& query);
};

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
};

// The entity tag of a body: the same bytes give the same tag, any change another.
QByteArray EntityTagOf(const QByteArray& body);

} // namespace qh
