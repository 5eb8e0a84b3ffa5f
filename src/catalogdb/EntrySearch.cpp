#include "catalogdb/EntrySearch.h"

#include "catalogdb/TableReader.h"

namespace qh {

bool SearchHit(const TableSnapshot& rows, int row, const std::array<bool, 4>& tested,
               const QString& wanted) {
    for (size_t t = 0; t < kSearchedColumns.size(); ++t) {
        if (tested[t] && rows.at(row, int(t)).toLower().contains(wanted))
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
