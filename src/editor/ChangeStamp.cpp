#include "editor/ChangeStamp.h"

namespace qh {

QString StampDate(const QDate& date) {
    // QDate's own format strings do not depend on the locale.
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString ChangeStamp(bool newEntry, const QDate& date) {
    return StampDate(date) + QLatin1Char('/') + (newEntry ? QLatin1Char('A') : QLatin1Char('E'));
}

} // namespace qh
