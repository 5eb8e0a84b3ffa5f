#pragma once

#include <QString>

namespace qh {

// Quotes a name as an SQL identifier: "name" with every " doubled.
QString QuoteIdentifier(const QString& name);

} // namespace qh
