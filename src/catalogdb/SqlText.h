#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace qh {

// Quotes a name as an SQL identifier: "name" with every " doubled.
QString QuoteIdentifier(const QString& name);

// The column a table's order text names, as its position in `columns`: a column number from 1
// (written without blanks), or a column name in any letter case. kNoSuchColumn for a name that
// is no column, kColumnOutOfRange for a number past the columns.
inline constexpr int kNoSuchColumn = -1;
inline constexpr int kColumnOutOfRange = -2;
int OrderColumnPosition(const QStringList& columns, const QString& order);

// "INSERT INTO <table> (<names>) VALUES (<marks>)", or DEFAULT VALUES without names. Table
// and names come quoted; `mark` gives the engine's placeholder for the n-th value (from 1).
QString InsertSql(const QString& quotedTable, const QStringList& quotedNames,
                  const std::function<QString(int)>& mark);

} // namespace qh
