// The full search filtered on the server, for ServerStore.
#include "catalogdb/server/ServerSearch.h"

#include "catalogdb/EntrySearch.h"
#include "catalogdb/GermanOrder.h"
#include "catalogdb/TextMatcher.h"
#include "catalogdb/server/ServerTables.h"

#include <QChar>
#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

namespace qh {

namespace {

// Every character of the first plane by the first unit of its lower case, as a text that holds
// it lowers (QString::toLower): which characters give a unit. A character whose lower case is
// more than one unit (the dotted capital I) gives its first unit; the units after it stand in no
// expression.
struct Lowering {
    std::vector<std::vector<char16_t>> giving{std::vector<std::vector<char16_t>>(0x10000)};
    std::vector<bool> following = std::vector<bool>(0x10000, false);
};

const Lowering& CharactersLoweringTo() {
    static const Lowering table = [] {
        Lowering made;
        for (char32_t c = 0; c < 0x10000; ++c) {
            if (c >= 0xD800 && c < 0xE000)
                continue; // a surrogate is no character
            const QString lowered = QString(QChar(char16_t(c))).toLower();
            made.giving[lowered.at(0).unicode()].push_back(char16_t(c));
            for (qsizetype i = 1; i < lowered.size(); ++i)
                made.following[lowered.at(i).unicode()] = true;
        }
        return made;
    }();
    return table;
}

} // namespace

bool LoweredTextPattern(const QString& wanted, QByteArray& pattern) {
    pattern.clear();
    if (wanted.isEmpty())
        return false;
    const Lowering& lowering = CharactersLoweringTo();
    for (const QChar unit : wanted) {
        const char16_t u = unit.unicode();
        if (QChar::isSurrogate(u) || u == 0 || lowering.following[u] || lowering.giving[u].empty())
            return false;
        // Each character by its number, so that no character of the text means anything to the
        // expression.
        pattern += '[';
        for (const char16_t c : lowering.giving[u])
            pattern += "\\u" + QByteArray::number(unsigned(c), 16).rightJustified(4, '0');
        pattern += ']';
    }
    return true;
}

void ServerStore::SearchByIndex(const SearchQuery& query, std::vector<IndexAnswer>& answers) {
    answers.assign(size_t(query.tables.size()), IndexAnswer{});
    const TextMatcher matcher(query.typed);
    QByteArray pattern;
    if (!std::any_of(query.tested.begin(), query.tested.end(), [](bool t) { return t; }) ||
        !LoweredTextPattern(matcher.wanted(), pattern) || mInTransaction || EnsureConnected() != 0)
        return;
    // How the tables are now and the rows that may hold the text, in one round trip: rows read
    // by a description that no longer holds are not taken.
    const QString among =
        QStringLiteral("c.relname = ANY ($1::text[]) AND pg_table_is_visible(c.oid)");
    std::vector<PgQuery> queries{PgQuery{ColumnsQuery(among), {TextArray(query.tables)}, false}};
    struct Asked {
        int table;
        TableInfo info;
    };
    std::vector<Asked> asked;
    for (qsizetype t = 0; t < query.tables.size(); ++t) {
        const auto known = mTables->byName.find(query.tables.at(t));
        if (known == mTables->byName.end() || !known->second.isTable)
            continue; // read row by row, which describes it
        const TableInfo& info = known->second;
        QStringList select{info.keyOutput()};
        QStringList tests;
        for (size_t k = 0; k < kSearchedColumns.size(); ++k) {
            const int position = kSearchedColumns[k];
            const bool held = position < info.columns.size();
            const QString column = held ? mSession.Quote(info.columns.at(position)) : QString();
            select << (held ? column : QStringLiteral("NULL"));
            // A column of another type is looked at as the text a read gives of it.
            if (held && query.tested[k])
                tests << (info.isText[size_t(position)] ? column
                                                        : column + QStringLiteral("::text")) +
                             QStringLiteral(" ~ $1");
        }
        const QString where =
            tests.isEmpty() ? QStringLiteral("false") : tests.join(QStringLiteral(" OR "));
        queries.push_back(PgQuery{QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) +
                                      QStringLiteral(" FROM ") + info.quoted +
                                      QStringLiteral(" WHERE ") + where +
                                      QStringLiteral(" ORDER BY ") + info.keyExpression(),
                                  {pattern},
                                  false});
        asked.push_back({int(t), info});
    }
    if (asked.empty())
        return;
    std::vector<PgResult> results;
    std::vector<int> codes;
    mSession.Call(queries, results, codes);
    const bool silent = std::find(codes.begin(), codes.end(), kServerSilent) != codes.end();
    if (codes[0] != 0) {
        AfterStatement(codes[0]);
        return;
    }
    std::map<QString, TableInfo> now;
    CollectColumns(results[0], now);
    std::vector<int> hits;
    for (size_t k = 0; k < asked.size(); ++k) {
        const QString& table = query.tables.at(asked[k].table);
        const auto found = now.find(table);
        // A table whose expression the server refused, or that changed, is read row by row.
        if (codes[k + 1] != 0 || found == now.end() || !(found->second == asked[k].info))
            continue;
        const PgResult& rows = results[k + 1];
        const auto text = [&](int row, int k2) {
            return rows.isNull(row, 1 + k2) ? QString() : rows.text(row, 1 + k2);
        };
        // What came back is tested as every row would be; the hits go in the German order of
        // their names, equal names in the table's order.
        hits.clear();
        std::vector<QString> names(size_t(rows.rows()));
        for (int r = 0; r < rows.rows(); ++r) {
            names[size_t(r)] = text(r, 0);
            for (size_t c = 0; c < kSearchedColumns.size(); ++c) {
                if (query.tested[c] &&
                    matcher.Matches(c == 0 ? names[size_t(r)] : text(r, int(c)))) {
                    hits.push_back(r);
                    break;
                }
            }
        }
        std::stable_sort(hits.begin(), hits.end(), [&](int a, int b) {
            return GermanCompare(names[size_t(a)], names[size_t(b)]) < 0;
        });
        IndexAnswer& answer = answers[size_t(asked[k].table)];
        answer.answered = true;
        answer.looked = rows.rows();
        for (const int r : hits)
            answer.names << names[size_t(r)];
    }
    AfterStatement(!mSession.IsBroken() ? 0 : silent ? kServerSilent : kServerLost);
}

} // namespace qh
