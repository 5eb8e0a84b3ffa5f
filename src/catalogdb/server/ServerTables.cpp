/*
 * Reads the tables of a PostgreSQL server: it learns from the catalog how a table looks, builds a
 * SELECT from that description and turns the result into rows. ListRelations starts a pass: it
 * drops rows read ahead earlier and sends the reads planned by PlanPass and PlanNamedRead along
 * with the listing, so plans must be made before it. ReadColumns, which ReadRows, ReadSnapshot and
 * FindRowByName go through, looks for rows read ahead before it asks the server. All share
 * mTables; its remembered descriptions are compared with the server's current answer before rows
 * read by them are used.
 */
#include "catalogdb/server/ServerTables.h"

#include "catalogdb/CatalogColumns.h"
#include "catalogdb/GermanOrder.h"
#include "catalogdb/SqlText.h"
#include "catalogdb/TableSnapshot.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <utility>

namespace qh {

namespace {

// The key of a row without a key column of its own: its place in the heap, (block, item).
long long TidToKey(const QByteArray& tid) {
    // The server writes a tid as (block,item): the brackets are cut off and the rest is split at
    // the comma. The item takes the low 16 bits and the block the bits above, so (12,5) becomes 12
    // * 65536 + 5 = 786437. A text that does not split into two parts, an empty one included,
    // gives -1.
    const QList<QByteArray> parts = tid.mid(1, tid.size() - 2).split(',');
    if (parts.size() != 2)
        return -1;
    return (parts[0].toLongLong() << 16) | (parts[1].toLongLong() & 0xffff);
}

// The way back from TidToKey: 786437 >> 16 is 12 and 786437 & 0xffff is 5, which gives (12,5).
// Both must split the number at the same bit, or a key read with one row would name another.
QByteArray KeyToTid(long long key) {
    return '(' + QByteArray::number(key >> 16) + ',' + QByteArray::number(key & 0xffff) + ')';
}

} // namespace

// An empty list gives {}, which as an array for = ANY matches no row.
QByteArray TextArray(const QStringList& texts) {
    QByteArray array = "{";
    for (const QString& text : texts) {
        // The opening brace is already there, so a size above 1 means that an item came before and
        // a comma is due.
        if (array.size() > 1)
            array += ',';
        QByteArray item = text.toUtf8();
        // Backslashes are doubled before quotes are escaped. In the other order the backslash put
        // before a quote would itself be doubled, and the quote would end the item early.
        item.replace('\\', "\\\\");
        item.replace('"', "\\\"");
        array += '"' + item + '"';
    }
    return array + '}';
}

QString Placeholder(int number) {
    return QLatin1Char('$') + QString::number(number);
}

// A null in the result matches nullopt alone. An empty text is a value like others: it equals an
// empty text, not null.
bool Holds(const PgResult& result, int row, int column, const std::optional<QByteArray>& text) {
    if (result.isNull(row, column))
        return !text;
    return text && result.bytes(row, column) == *text;
}

// The condition is pasted into the statement as it stands, so values belong in parameters such as
// $1, not in its text. Sorting by attnum matters: CollectColumns takes the order of the rows as
// the order of the columns, and column numbers elsewhere are positions in that list. A dropped
// column stays in pg_attribute, hence the test on attisdropped. The key test wants a primary key
// of exactly one column of an integer type.
QString ColumnsQuery(const QString& where) {
    return QStringLiteral(
               "SELECT c.relname, a.attname, c.relkind, t.typcategory = 'S', "
               "a.atttypid IN (20, 21, 23) AND EXISTS (SELECT 1 FROM pg_index i WHERE "
               "i.indrelid = c.oid AND i.indisprimary AND i.indnatts = 1 AND i.indkey[0] = "
               "a.attnum) "
               "FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND "
               "NOT a.attisdropped JOIN pg_type t ON t.oid = a.atttypid WHERE ") +
           where + QStringLiteral(" ORDER BY c.relname, a.attnum");
}

// Reads what keyOutput() selected: the ctid as text, packed into a number, or the integer key
// itself. A caller thus handles one kind of key for both sorts of table.
long long ServerStore::TableInfo::ReadKey(const PgResult& result, int row, int column) const {
    return keyColumn.isEmpty() ? TidToKey(result.bytes(row, column))
                               : result.bytes(row, column).toLongLong();
}

// Turns a key from ReadKey back into the parameter that keyMatch() compares with. It must be used
// with the same description as the reading: the number alone does not tell whether it is a packed
// ctid or a column's value.
QByteArray ServerStore::TableInfo::KeyParam(long long key) const {
    return keyColumn.isEmpty() ? KeyToTid(key) : QByteArray::number(key);
}

// Folds the rows of ColumnsQuery into one description per relation. Columns are appended, so a
// relation that is already in the map with its columns would get them twice; callers pass an empty
// map.
void ServerStore::CollectColumns(const PgResult& result,
                                 std::map<QString, TableInfo>& tables) const {
    for (int r = 0; r < result.rows(); ++r) {
        const QString name = result.text(r, 0);
        TableInfo& info = tables[name];
        // The first row of a relation finds no columns yet and sets what holds for the relation as
        // a whole; the later rows repeat those facts and add only their column.
        if (info.columns.isEmpty()) {
            info.quoted = mSession.Quote(name);
            const QByteArray kind = result.bytes(r, 2);
            info.isTable = kind == "r" || kind == "p";
            info.partitioned = kind == "p";
        }
        info.columns << result.text(r, 1);
        info.isText.push_back(result.bytes(r, 3) == "t");
        if (result.bytes(r, 4) == "t")
            info.keyColumn = mSession.Quote(result.text(r, 1));
    }
    for (auto& [name, info] : tables) {
        // A row of a partitioned table is found again only by a key: its ctid is not unique.
        if (info.partitioned && info.keyColumn.isEmpty())
            info.isTable = false;
        // Views, foreign tables and partitioned tables without a key end up here without a key
        // column, so BuildSelect neither selects a key for them nor sorts by one.
        if (!info.isTable)
            info.keyColumn.clear();
    }
}

// Asks the server afresh, whatever byName holds, and remembers the answer. The quote_ident in the
// condition makes to_regclass take the name literally, with its capitals and dots; for an unknown
// name to_regclass gives null, so no row comes back.
int ServerStore::Describe(const QString& table, TableInfo& info) {
    PgResult result;
    const int rc =
        mSession.Exec(ColumnsQuery(QStringLiteral("c.oid = to_regclass(quote_ident($1))")),
                      {table.toUtf8()}, &result);
    if (rc != 0)
        return AfterStatement(rc);
    std::map<QString, TableInfo> found;
    CollectColumns(result, found);
    // The statement itself succeeds for a missing table, so the empty result is what has to be
    // turned into a refusal.
    if (found.size() != 1)
        return kServerRefused; // no such table, or one without columns
    info = std::move(found.begin()->second);
    mTables->byName[table] = info;
    return 0;
}

// Results are found by position: the probe's statements come first, then the listing at index
// `listing`, the columns at listing + 1 and planned read k at listing + 2 + k. With two probe
// statements, for example, the listing would be result 2 and the first planned read result 4.
// Adding a statement in between shifts all that follow.
StoreResult<std::vector<Relation>> ServerStore::ListRelations() {
    // A new pass begins: what the last one read ahead is dropped, and what was planned for this
    // one goes along with the listing.
    mTables->ahead.clear();
    mTables->namedAhead.reset();
    if (const int rc = EnsureConnected(); rc != 0) {
        mTables->plan = Tables::Plan{};
        return Reported(rc);
    }
    // The catalog's change mark (first: whatever it counts, the reads after it see), the
    // listing, the columns of every table of the catalog for the reads that follow it, and the
    // planned reads of the tables the last listing described, in one round trip.
    std::vector<PgQuery> queries = ChangeCounter::ProbeQueries(mReadOnly);
    // Taken before the insert, while the size still equals the number of probe statements.
    const size_t listing = queries.size();
    queries.insert(
        queries.end(),
        {PgQuery{QStringLiteral("SELECT n.nspname IN ('pg_catalog', 'information_schema'), "
                                "c.relkind IN ('v', 'm'), c.relname "
                                "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                "WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') AND "
                                "pg_table_is_visible(c.oid)"),
                 {},
                 false},
         PgQuery{ColumnsQuery(QStringLiteral(
                     "c.relkind IN ('r', 'p', 'v', 'm', 'f') AND pg_table_is_visible(c.oid) AND "
                     "c.relnamespace <> 'pg_catalog'::regnamespace AND c.relnamespace <> "
                     "'information_schema'::regnamespace")),
                 {},
                 false}});
    // The planned SELECTs are built from byName as the previous listing left it, so this has to
    // run before byName is cleared below.
    SendPlannedReads(queries);
    std::vector<std::pair<QString, Tables::Ahead>> reads = std::exchange(mTables->sent, {});
    std::vector<PgResult> results;
    std::vector<int> codes;
    const int called = mSession.Call(queries, results, codes);
    // Without a mark that was read properly, an old one must not stand for what this listing saw,
    // so it is emptied.
    if (mChangeCounter.TakeProbe(mSession, results, codes, 0, mSeenMark) != 0)
        mSeenMark.clear();
    // A connection that broke is told as the call found it: lost, or silent.
    const int broken = mSession.IsBroken() ? called : 0;
    // Returning before byName is cleared keeps the old descriptions when the listing failed; a
    // later read checks them against the server anyway.
    if (codes[listing] != 0)
        return Reported(AfterStatement(broken != 0 ? broken : codes[listing]));
    std::vector<Relation> relations;
    for (int r = 0; r < results[listing].rows(); ++r) {
        const bool system = results[listing].bytes(r, 0) == "t";
        const bool view = results[listing].bytes(r, 1) == "t";
        relations.push_back({system ? QStringLiteral("SYSTEM TABLE")
                             : view ? QStringLiteral("VIEW")
                                    : QStringLiteral("TABLE"),
                             results[listing].text(r, 2)});
    }
    // Cleared first because CollectColumns appends. Tables that are gone drop out as well.
    mTables->byName.clear();
    if (codes[listing + 1] != 0)
        return Reported(AfterStatement(broken != 0 ? broken : codes[listing + 1]));
    CollectColumns(results[listing + 1], mTables->byName);
    // Rows read by a description that no longer holds are not kept.
    for (size_t k = 0; k < reads.size(); ++k) {
        // A planned read is kept if its statement succeeded, its table is still there and the
        // description it was built from equals the new one. If a column was added meanwhile, for
        // instance, the rows are dropped and the table is read again when it is asked for.
        auto& [table, read] = reads[k];
        const auto now = mTables->byName.find(table);
        if (codes[listing + 2 + k] != 0 || now == mTables->byName.end() ||
            !(now->second == read.info))
            continue;
        read.result = std::move(results[listing + 2 + k]);
        if (!read.named.isEmpty()) {
            mTables->namedTable = table;
            mTables->namedAhead = std::move(read);
        } else {
            mTables->ahead.emplace(table, std::move(read));
        }
    }
    // The listing came whole; a planned read that did not is made again by its own call, which
    // reports it.
    AfterStatement(broken);
    return relations;
}

// Appends the planned SELECTs to the queries and their descriptions to `sent` in the same order,
// which lets ListRelations pair result and read by index. The plan is swapped for an empty one, so
// it serves a single listing.
void ServerStore::SendPlannedReads(std::vector<PgQuery>& queries) {
    const Tables::Plan plan = std::exchange(mTables->plan, Tables::Plan{});
    std::vector<std::pair<QString, Tables::Ahead>>& reads = mTables->sent;
    reads.clear();
    if (plan.pass) {
        // Reading ahead is left out for relations without isTable, such as views, and for those
        // where the sort column is missing; these are read by their own call.
        for (const auto& [table, info] : mTables->byName) {
            Tables::Ahead read{plan.order, plan.columns, false, info, {}, {}, {}};
            if (!info.isTable || BuildSelect(info, plan.order, plan.columns, false, read.plan) != 0)
                continue;
            queries.push_back(PgQuery{read.plan.sql, {}, false});
            reads.emplace_back(table, std::move(read));
        }
    }
    if (const auto known = mTables->byName.find(plan.namedTable);
        !plan.named.isEmpty() && known != mTables->byName.end()) {
        // Has the shape that ReadRows asks for with an empty order: the whole row with its keys.
        // ReadColumns compares all these fields, so another shape here would mean the rows are
        // fetched and not used.
        Tables::Ahead read{QString(), {}, true, known->second, {}, {}, plan.named};
        if (BuildSelect(known->second, QString(), {}, true, read.plan, plan.named) == 0) {
            queries.push_back(PgQuery{read.plan.sql, read.plan.params, false});
            reads.emplace_back(plan.namedTable, std::move(read));
        }
    }
}

// Notes the reads without sending anything. ListRelations sends them, or drops them if it gets no
// connection.
void ServerStore::PlanPass(const QString& order, const std::vector<int>& columns) {
    mTables->plan.pass = true;
    mTables->plan.order = order;
    mTables->plan.columns = columns;
}

void ServerStore::PlanNamedRead(const QString& table, const QByteArrayList& named) {
    mTables->plan.namedTable = table;
    mTables->plan.named = named;
}

// Writes the SELECT and notes in the plan how TakeRows must read its result. It talks to no
// server; a refusal means that the description lacks the sort column or the name column, and the
// plan may then be half filled and must not be used.
int ServerStore::BuildSelect(const TableInfo& info, const QString& order,
                             const std::vector<int>& columns, bool withKeys, SelectPlan& plan,
                             const QByteArrayList& named) const {
    QString orderBy;
    int textPosition = -1;
    if (!order.isEmpty()) {
        const int position = OrderColumnPosition(info.columns, order);
        if (position < 0)
            return kServerRefused;
        const QString column = mSession.Quote(info.columns.at(position));
        if (info.isText[size_t(position)]) {
            // Texts come in the German order the file catalog's collation gives: the server
            // sends them by key, and ReadRows sorts them (stable, so equal texts stay by key).
            textPosition = position;
            if (info.isTable)
                orderBy = QStringLiteral(" ORDER BY ") + info.keyExpression();
        } else {
            // PostgreSQL puts nulls last in ascending order; NULLS FIRST matches what TakeRows
            // does for texts. The key as second criterion gives rows with equal values a fixed
            // order.
            orderBy = QStringLiteral(" ORDER BY ") + column + QStringLiteral(" NULLS FIRST");
            if (info.isTable)
                orderBy += QStringLiteral(", ") + info.keyExpression();
        }
    } else if (!info.keyColumn.isEmpty()) {
        orderBy = QStringLiteral(" ORDER BY ") + info.keyColumn;
    }

    // No columns asked for means all of them, in the table's order.
    plan.wanted = columns;
    if (plan.wanted.empty()) {
        for (int c = 0; c < info.columns.size(); ++c)
            plan.wanted.push_back(c);
    }
    QStringList select;
    plan.keys = withKeys && info.isTable;
    if (plan.keys)
        select << info.keyOutput();
    // A position outside the table is selected as NULL instead of being skipped, so that cell k of
    // a row still belongs to wanted[k].
    for (const int c : plan.wanted)
        select << (c >= 0 && c < info.columns.size() ? mSession.Quote(info.columns.at(c))
                                                     : QStringLiteral("NULL"));
    plan.germanOrder = -1;
    if (textPosition >= 0) {
        // If the sort column is not among the wanted ones, it is selected behind them for the sort
        // alone. With wanted {0, 2} and sort column 3, germanOrder becomes 2, the place after the
        // last wanted column; TakeRows copies two cells per row and leaves the third out.
        const auto held = std::find(plan.wanted.begin(), plan.wanted.end(), textPosition);
        plan.germanOrder = int(held - plan.wanted.begin());
        if (held == plan.wanted.end())
            select << mSession.Quote(info.columns.at(textPosition));
    }
    QString where;
    // The same plan may be filled a second time after the table has changed; leftover parameters
    // would shift the numbers of the placeholders.
    plan.params.clear();
    if (!named.isEmpty()) {
        if (kNameColumn >= info.columns.size())
            return kServerRefused;
        QStringList marks;
        // The size after appending is the number of the placeholder: the first name is $1, the
        // second $2. The "C" collation in the condition below compares the names byte by byte,
        // whatever the collation of the column.
        for (const QByteArray& text : named) {
            plan.params.emplace_back(text);
            marks << Placeholder(int(plan.params.size()));
        }
        where = QStringLiteral(" WHERE ") + mSession.Quote(info.columns.at(kNameColumn)) +
                QStringLiteral("::text COLLATE \"C\" IN (") + marks.join(QStringLiteral(", ")) +
                QLatin1Char(')');
    }
    plan.sql = QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) +
               QStringLiteral(" FROM ") + info.quoted + where + orderBy;
    return 0;
}

StoreResult<TableRows> ServerStore::ReadRows(const QString& table, const QString& order,
                                             const QByteArrayList& named) {
    TableRows rows;
    if (const int rc = ReadColumns(table, order, {}, true, rows, named); rc != 0)
        return Reported(rc);
    return rows;
}

// Hands the cells over row by row, from left to right. A null goes in as a null pointer with
// length 0, so it is the pointer and not the length that sets it apart from an empty text.
StoreError ServerStore::ReadSnapshot(const QString& table, const QString& order,
                                     const std::vector<int>& columns, TableKind /*kind*/,
                                     TableSnapshot& snapshot) {
    TableRows rows;
    if (const int rc = ReadColumns(table, order, columns, false, rows); rc != 0)
        return Reported(rc);
    for (const auto& cell : rows.cells)
        snapshot.Append(cell ? cell->constData() : nullptr, cell ? cell->size() : 0);
    return {};
}

// Has three ways to the rows: those read ahead for a pass, those read ahead for named entries, and
// the server. The first two run no statement and return 0 without AfterStatement.
int ServerStore::ReadColumns(const QString& table, const QString& order,
                             const std::vector<int>& columns, bool withKeys, TableRows& rows,
                             const QByteArrayList& named) {
    rows = TableRows{};
    // Order, columns and keys must all match, since the stored result has the shape of its own
    // SELECT. The entry is moved out and erased, so a second read of the same table goes to the
    // server.
    if (const auto ahead = mTables->ahead.find(table);
        named.isEmpty() && ahead != mTables->ahead.end() && ahead->second.order == order &&
        ahead->second.columns == columns && ahead->second.withKeys == withKeys) {
        const Tables::Ahead taken = std::move(ahead->second);
        mTables->ahead.erase(ahead);
        TakeRows(taken.info, taken.plan, taken.result, rows);
        return 0;
    }
    // Here the list of names must be the same too, in the same order. Other reads leave the held
    // rows in place.
    if (std::optional<Tables::Ahead>& held = mTables->namedAhead;
        held && !named.isEmpty() && held->named == named && table == mTables->namedTable &&
        held->order == order && held->columns == columns && held->withKeys == withKeys) {
        const Tables::Ahead taken = std::move(*held);
        held.reset();
        TakeRows(taken.info, taken.plan, taken.result, rows);
        return 0;
    }
    if (const int rc = EnsureConnected(); rc != 0)
        return rc;
    TableInfo info;
    SelectPlan plan;
    PgResult result;
    // A remembered description that no longer fits the request, say because it lacks the sort
    // column, fails in BuildSelect and leads to the branch that asks for a fresh one.
    const auto known = mTables->byName.find(table);
    if (known != mTables->byName.end() &&
        BuildSelect(known->second, order, columns, withKeys, plan, named) == 0) {
        // The rows, read as the table was last seen, and how the table is now, in one round
        // trip; only when it changed meanwhile are the rows read again.
        info = known->second;
        PgResult now;
        // Holds the outcome of the second statement on its own. It is looked at only if the
        // description still holds: if a column was dropped, the SELECT fails for that reason and
        // is simply built anew.
        int read = 0;
        const int rc = mSession.ExecTwoInOneTrip(
            ColumnsQuery(QStringLiteral("c.oid = to_regclass(quote_ident($1))")), {table.toUtf8()},
            now, plan.sql, plan.params, result, read);
        if (rc != 0)
            return AfterStatement(rc);
        std::map<QString, TableInfo> found;
        CollectColumns(now, found);
        if (found.size() != 1) {
            mTables->byName.erase(table);
            return AfterStatement(kServerRefused); // gone since
        }
        if (!(found.begin()->second == info)) {
            info = found.begin()->second;
            mTables->byName[table] = info;
            if (const int built = BuildSelect(info, order, columns, withKeys, plan, named);
                built != 0)
                return AfterStatement(built);
            if (const int again = mSession.Exec(plan.sql, plan.params, &result); again != 0)
                return AfterStatement(again);
        } else if (read != 0) {
            return AfterStatement(read);
        }
    } else {
        if (const int rc = Describe(table, info); rc != 0)
            return rc;
        if (const int built = BuildSelect(info, order, columns, withKeys, plan, named); built != 0)
            return built;
        if (const int rc = mSession.Exec(plan.sql, plan.params, &result); rc != 0)
            return AfterStatement(rc);
    }
    TakeRows(info, plan, result, rows);
    return AfterStatement(0);
}

// Turns a result into rows by the plan it was selected with; another plan would misplace the keys
// and cells. The cells lie in one flat list, row after row: with a width of 3, column 1 of row 2
// is cell 2 * 3 + 1 = 7.
void ServerStore::TakeRows(const TableInfo& info, const SelectPlan& plan, const PgResult& result,
                           TableRows& rows) {
    const std::vector<int>& wanted = plan.wanted;
    const bool keys = plan.keys;
    // The shape names all columns of the table, while the width counts those read, so the two can
    // differ.
    rows.shape.columns = info.columns;
    rows.shape.hasKeys = keys;
    rows.width = int(wanted.size());
    // With keys, result column 0 is the key and the cells start at 1. germanOrder does not count
    // the key, so it needs the same shift.
    const int offset = keys ? 1 : 0;
    const int count = result.rows();
    // Row numbers are sorted in place of the rows, since the result is read-only. If the order is
    // the server's, they stay 0, 1, 2 and so on.
    std::vector<int> sequence(static_cast<size_t>(count));
    std::iota(sequence.begin(), sequence.end(), 0);
    if (plan.germanOrder >= 0) {
        const int column = plan.germanOrder + offset;
        std::stable_sort(sequence.begin(), sequence.end(), [&](int a, int b) {
            const bool nullA = result.isNull(a, column);
            const bool nullB = result.isNull(b, column);
            // Two nulls count as equal, which the sort needs for a consistent order; they then
            // stay as the server sent them.
            if (nullA || nullB)
                return nullA && !nullB; // nulls first
            const QByteArray x = result.bytes(a, column);
            const QByteArray y = result.bytes(b, column);
            return GermanCompareUtf8(x.constData(), int(x.size()), y.constData(), int(y.size())) <
                   0;
        });
    }
    rows.keys.reserve(size_t(keys ? count : 0));
    rows.cells.reserve(size_t(count) * wanted.size());
    for (const int r : sequence) {
        if (keys)
            rows.keys.push_back(info.ReadKey(result, r, 0));
        for (int c = 0; c < rows.width; ++c) {
            if (result.isNull(r, c + offset))
                rows.cells.emplace_back(std::nullopt);
            else
                rows.cells.emplace_back(result.bytes(r, c + offset));
        }
    }
}

// Fetches several tables for the reads that follow. It returns no error: a table that is not in
// `ahead` afterwards is read by ReadColumns on its own.
void ServerStore::ReadAhead(const QStringList& tables, const QString& order,
                            const std::vector<int>& columns) {
    const bool withKeys = false;
    // What the listing read already for this pass stays; the rest is read now.
    std::map<QString, Tables::Ahead> kept;
    QStringList missing;
    for (const QString& table : tables) {
        const auto read = mTables->ahead.find(table);
        if (read != mTables->ahead.end() && read->second.order == order &&
            read->second.columns == columns && read->second.withKeys == withKeys)
            kept.insert(mTables->ahead.extract(read));
        else
            missing << table;
    }
    // Entries for other tables or with another shape are dropped here, even if nothing is read
    // below.
    mTables->ahead = std::move(kept);
    if (missing.size() < 2)
        return; // one table is read by its own call just as fast
    if (EnsureConnected() != 0)
        return;
    const QString among =
        QStringLiteral("c.relname = ANY ($1::text[]) AND pg_table_is_visible(c.oid)");
    const QByteArray names = TextArray(missing);
    // Tables the last listing did not describe are described first, all in one statement.
    QStringList unknown;
    for (const QString& table : missing) {
        if (mTables->byName.find(table) == mTables->byName.end())
            unknown << table;
    }
    if (!unknown.isEmpty()) {
        PgResult described;
        if (const int rc = mSession.Exec(ColumnsQuery(among), {TextArray(unknown)}, &described);
            rc != 0) {
            AfterStatement(rc);
            return;
        }
        std::map<QString, TableInfo> found;
        CollectColumns(described, found);
        // merge adds names that are not there yet and overwrites none.
        mTables->byName.merge(found);
    }
    // How the tables are now and all their rows, in one pipeline: rows read by a description
    // that no longer holds are not kept.
    std::vector<PgQuery> queries{PgQuery{ColumnsQuery(among), {names}, false}};
    std::vector<std::pair<QString, Tables::Ahead>> reads;
    for (const QString& table : missing) {
        const auto known = mTables->byName.find(table);
        Tables::Ahead read{order, columns, withKeys, {}, {}, {}, {}};
        if (known == mTables->byName.end() ||
            BuildSelect(known->second, order, columns, withKeys, read.plan) != 0)
            continue;
        read.info = known->second;
        queries.push_back(PgQuery{read.plan.sql, {}, false});
        reads.emplace_back(table, std::move(read));
    }
    std::vector<PgResult> results;
    std::vector<int> codes;
    mSession.Call(queries, results, codes);
    // Noted for the last line: on a broken connection it decides between a server that did not
    // answer and a lost connection.
    const bool silent = std::find(codes.begin(), codes.end(), kServerSilent) != codes.end();
    if (codes[0] != 0) {
        AfterStatement(codes[0]);
        return;
    }
    std::map<QString, TableInfo> now;
    CollectColumns(results[0], now);
    for (size_t k = 0; k < reads.size(); ++k) {
        auto& [table, read] = reads[k];
        const auto found = now.find(table);
        // A changed description is not stored in byName here; ReadColumns notices the difference
        // itself and replaces it.
        if (codes[k + 1] != 0 || found == now.end() || !(found->second == read.info))
            continue;
        read.result = std::move(results[k + 1]);
        mTables->ahead.emplace(table, std::move(read));
    }
    // A table that failed is read again by its own call, which reports it; only a lost
    // connection concerns the whole pass.
    AfterStatement(!mSession.IsBroken() ? 0 : silent ? kServerSilent : kServerLost);
}

StoreResult<FoundRow> ServerStore::FindRowByName(const QString& table, int nameColumn,
                                                 const QString& name,
                                                 const std::vector<int>& columns) {
    // The name column leads, so it is cell 0 of a row and columns[k] is cell k + 1.
    std::vector<int> wanted{nameColumn};
    wanted.insert(wanted.end(), columns.begin(), columns.end());
    // Only the rows with the name come, by the name's index where the table has one, in the
    // table's own order; the first is the row.
    const QByteArrayList named =
        nameColumn == kNameColumn ? QByteArrayList{name.toUtf8()} : QByteArrayList();
    TableRows rows;
    // A refusal, such as a missing table, counts as not found; failures of the server itself are
    // reported.
    if (const int rc = ReadColumns(table, QString(), wanted, false, rows, named); rc != 0)
        return IsServerFailure(rc) ? StoreResult<FoundRow>(Reported(rc)) : FoundRow();
    const auto text = [&](int row, size_t k) {
        const auto& cell = rows.cells[size_t(row) * wanted.size() + k];
        return cell ? QString::fromUtf8(*cell) : QString();
    };
    for (int r = 0; r < rows.rowCount(); ++r) {
        // Needed when the search is not by kNameColumn: then no name went to the server and all
        // rows of the table came back. A null cell reads as a null QString, which equals an empty
        // one.
        if (text(r, 0) != name)
            continue;
        std::vector<QString> texts(columns.size());
        for (size_t k = 0; k < columns.size(); ++k)
            texts[k] = text(r, k + 1);
        return FoundRow(std::move(texts));
    }
    return FoundRow();
}

} // namespace qh
