/*
 * Builds SQL text and resolves order texts without touching a database; callers quote the names
 * first and supply the placeholder style.
 */
#include "catalogdb/SqlText.h"

namespace qh {

QString QuoteIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

int OrderColumnPosition(const QStringList& columns, const QString& order) {
    bool isNumber = false;
    const int number = order.toInt(&isNumber);
    // A number wins over a column of that name. With 3 columns "3" gives 2, while "0" and "4" are
    // out of range; " 3" is looked up as a name, since toInt would accept the blank.
    if (isNumber && order.trimmed() == order)
        return number < 1 || number > columns.size() ? kColumnOutOfRange : number - 1;
    for (int c = 0; c < columns.size(); ++c) {
        if (columns.at(c).compare(order, Qt::CaseInsensitive) == 0)
            return c;
    }
    return kNoSuchColumn;
}

QString InsertSql(const QString& quotedTable, const QStringList& quotedNames,
                  const std::function<QString(int)>& mark) {
    // An empty name list with empty VALUES brackets is not valid in SQLite or PostgreSQL.
    if (quotedNames.isEmpty())
        return QStringLiteral("INSERT INTO ") + quotedTable + QStringLiteral(" DEFAULT VALUES");
    QStringList marks;
    for (int i = 1; i <= quotedNames.size(); ++i)
        marks << mark(i);
    return QStringLiteral("INSERT INTO ") + quotedTable + QStringLiteral(" (") +
           quotedNames.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
           marks.join(QLatin1Char(',')) + QLatin1Char(')');
}

} // namespace qh
