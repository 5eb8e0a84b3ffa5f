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

QStringList TrigramIndexStatements() {
    // The script is the extension, then the block that makes the indexes.
    const QString script = QString::fromUtf8(TrigramIndexesSql());
    const qsizetype block = script.indexOf(QStringLiteral("\nDO $suche$"));
    if (block < 0)
        return {script};
    return {script.left(block), script.mid(block + 1)};
}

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

void ServerStore::SearchByIndex(const IndexQuery& query, std::vector<IndexAnswer>& answers) {
    answers.assign(size_t(query.tables.size()), IndexAnswer{});
    const TextMatcher matcher(query.typed);
    QByteArray pattern;
    if (!std::any_of(query.tested.begin(), query.tested.end(), [](bool t) { return t; }) ||
        !LoweredTextPattern(matcher.wanted(), pattern) || mInTransaction || EnsureConnected() != 0)
        return;
    // Each table's statement is prepared once per session, for any text: its plan (made
    // without the text, through the trigram indexes where the table has them: neither a scan of
    // every row nor of the key's index, which an ORDER BY would invite) is kept, and a search
    // costs the server no planning. Prepared again when the table changed. The scans ruled out
    // make the plan look dear, which would have the server compile it first (JIT): not here.
    Tables& known = *mTables;
    if (known.searchPlansOf != mSession.backendPid()) {
        known.searchPlans.clear();
        known.searchPlansOf = mSession.backendPid();
    }
    // How the tables are now and the rows that may hold the text, in one round trip: rows read
    // by a description that no longer holds are not taken.
    const QString among =
        QStringLiteral("c.relname = ANY ($1::text[]) AND pg_table_is_visible(c.oid)");
    std::vector<PgQuery> queries{
        PgQuery{ColumnsQuery(among), {TextArray(query.tables)}, false},
        PgQuery{QStringLiteral("SET plan_cache_mode = force_generic_plan")},
        PgQuery{QStringLiteral("SET enable_seqscan = off")},
        PgQuery{QStringLiteral("SET enable_indexscan = off")},
        PgQuery{QStringLiteral("SET jit = off")}};
    struct Asked {
        int table;
        TableInfo info;
        QByteArray name;
        size_t prepare = 0; // the place of its PREPARE in the call, 0 for none
        size_t execute = 0;
    };
    std::vector<Asked> asked;
    for (qsizetype t = 0; t < query.tables.size(); ++t) {
        const QString& table = query.tables.at(t);
        const auto described = known.byName.find(table);
        if (described == known.byName.end() || !described->second.isTable)
            continue; // read row by row, which describes it
        const TableInfo& info = described->second;
        Asked ask{int(t), info, {}, 0, 0};
        if (const auto plan = known.searchPlans.find(table);
            plan != known.searchPlans.end() && plan->second.info == info) {
            ask.name = plan->second.name;
        } else {
            if (plan != known.searchPlans.end()) {
                queries.emplace_back(QStringLiteral("DEALLOCATE ") +
                                     QString::fromLatin1(plan->second.name));
                known.searchPlans.erase(plan);
            }
            ask.name = "quandor_suche_" + QByteArray::number(++known.searchPlansMade);
            QStringList select{info.keyOutput()};
            QStringList tests;
            for (const int position : kSearchedColumns) {
                const bool held = position < info.columns.size();
                const QString column = held ? mSession.Quote(info.columns.at(position)) : QString();
                select << (held ? column : QStringLiteral("NULL"));
                // A column of another type is looked at as the text a read gives of it.
                if (held)
                    tests << (info.isText[size_t(position)] ? column
                                                            : column + QStringLiteral("::text")) +
                                 QStringLiteral(" ~ $1");
            }
            ask.prepare = queries.size();
            queries.emplace_back(
                QStringLiteral("PREPARE ") + QString::fromLatin1(ask.name) +
                QStringLiteral(" (text) AS SELECT ") + select.join(QStringLiteral(", ")) +
                QStringLiteral(" FROM ") + info.quoted + QStringLiteral(" WHERE ") +
                (tests.isEmpty() ? QStringLiteral("false") : tests.join(QStringLiteral(" OR "))));
        }
        ask.execute = queries.size();
        queries.push_back(PgQuery::Prepared(ask.name, {pattern}));
        asked.push_back(std::move(ask));
    }
    if (asked.empty())
        return;
    for (const char* setting : {"jit", "enable_indexscan", "enable_seqscan", "plan_cache_mode"})
        queries.emplace_back(QStringLiteral("RESET ") + QLatin1String(setting));
    std::vector<PgResult> results;
    std::vector<int> codes;
    std::map<QString, TableInfo> now;
    if (!CallDescribed(queries, results, codes, now))
        return;
    std::vector<int> hits;
    for (const Asked& ask : asked) {
        const QString& table = query.tables.at(ask.table);
        if (ask.prepare != 0 && codes[ask.prepare] == 0)
            known.searchPlans[table] = Tables::SearchPlan{ask.info, ask.name};
        const auto found = now.find(table);
        // A table whose statement the server refused, or that changed, is read row by row.
        if (codes[ask.execute] != 0 || found == now.end() || !(found->second == ask.info))
            continue;
        const PgResult& rows = results[ask.execute];
        const auto text = [&](int row, int k) {
            return rows.isNull(row, 1 + k) ? QString() : rows.text(row, 1 + k);
        };
        // What came back is tested as every row would be; the hits go in the German order of
        // their names, equal names in the table's order (by key, as a read of every row has
        // them).
        hits.clear();
        std::vector<QString> names(size_t(rows.rows()));
        std::vector<long long> keys(size_t(rows.rows()));
        for (int r = 0; r < rows.rows(); ++r)
            keys[size_t(r)] = ask.info.ReadKey(rows, r, 0);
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
        std::sort(hits.begin(), hits.end(), [&](int a, int b) {
            const int order = GermanCompare(names[size_t(a)], names[size_t(b)]);
            return order != 0 ? order < 0 : keys[size_t(a)] < keys[size_t(b)];
        });
        IndexAnswer& answer = answers[size_t(ask.table)];
        answer.answered = true;
        answer.looked = rows.rows();
        for (const int r : hits)
            answer.names << names[size_t(r)];
    }
    EndPass(codes);
}

} // namespace qh
