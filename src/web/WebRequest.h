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

} // namespace qh
