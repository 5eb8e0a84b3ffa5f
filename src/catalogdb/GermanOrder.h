#pragma once

#include <QString>
#include <QStringView>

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

} // namespace qh
