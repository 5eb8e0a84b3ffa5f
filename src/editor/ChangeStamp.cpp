#include "ChangeStamp.h"

namespace qh {

QString StampDate(const QDate& date, const QLocale& locale) {
    const QString text = locale.toString(date, QLocale::ShortFormat);
    if (text.isEmpty() || text.contains(QLatin1Char('/')))
        return date.toString(QStringLiteral("dd.MM.yyyy"));
    return text;
}

QString ChangeStamp(bool newEntry, const QDate& date, const QLocale& locale) {
    return StampDate(date, locale) + QLatin1Char('/') +
           (newEntry ? QLatin1Char('A') : QLatin1Char('E'));
}

} // namespace qh
