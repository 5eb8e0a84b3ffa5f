#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

namespace qh {

// The date text of a change stamp: the locale's short date, or dd.MM.yyyy where that would hold
// a "/" (the history splits the stamp there).
QString StampDate(const QDate& date, const QLocale& locale = QLocale());
// The change stamp of a save: the date text, "/", and "A" for a new entry or "E" for an edit.
QString ChangeStamp(bool newEntry, const QDate& date = QDate::currentDate(),
                    const QLocale& locale = QLocale());

} // namespace qh
