#pragma once

#include <QString>
#include <QStringView>

struct sqlite3;

namespace qh {

// The order of a German dictionary, used for categories, entries and the quick-find list alike:
// letter case does not count, Ä, Ö, Ü and other accented letters sort as their base letter and
// ß as "ss". Texts equal so are then ordered by their accents and last by letter case, so the
// order is total and the same on every machine.
int GermanCompare(QStringView a, QStringView b);
int GermanCompareUtf8(const char* a, int aBytes, const char* b, int bBytes);
// Only the first step: letters, ignoring case and accents. -1, 0 or 1.
int GermanComparePrimary(QStringView a, QStringView b);
// Whether text begins with prefix in that first step.
bool GermanPrimaryStartsWith(QStringView text, QStringView prefix);

// The collation's name in SQL: ORDER BY "Function" COLLATE DEUTSCH.
inline constexpr char kGermanCollation[] = "DEUTSCH";
// Registers the collation with a connection. An SQLite result code.
int RegisterGermanCollation(sqlite3* db);

} // namespace qh
