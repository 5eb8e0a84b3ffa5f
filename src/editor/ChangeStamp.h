#pragma once

#include <QDate>
#include <QString>

namespace qh {

// The date text of a change stamp: always dd.MM.yyyy, the form the catalog's stamps have and the
// history report reads, whatever the user's locale would write (it may hold a "/", where the
// history splits the stamp, or a two-digit year).
QString StampDate(const QDate& date);
// The change stamp of a save: the date text, "/", and "A" for a new entry or "E" for an edit.
QString ChangeStamp(bool newEntry, const QDate& date = QDate::currentDate());

} // namespace qh
