/*
 * Tests one snapshot row against a matcher and words the hit count for the user.
 */
#include "catalogdb/EntrySearch.h"

#include "catalogdb/TableSnapshot.h"
#include "catalogdb/TextMatcher.h"

namespace qh {

bool SearchHit(const TableSnapshot& rows, int row, const std::array<bool, 4>& tested,
               const TextMatcher& matcher) {
    // `t` picks both the flag and the snapshot's own column, which is a position in
    // kSearchedColumns, not in the table.
    for (size_t t = 0; t < kSearchedColumns.size(); ++t) {
        if (tested[t] && matcher.Matches(rows.at(row, int(t))))
            return true;
    }
    return false;
}

QString SearchResultLine(int hits) {
    return QString::number(hits) + QLatin1Char(' ') +
           (hits == 1 ? QStringLiteral("Übereinstimmung") : QStringLiteral("Übereinstimmungen")) +
           QStringLiteral(" gefunden");
}

} // namespace qh
