/*
 * Serves the catalog from a PostgreSQL server: lists relations, reads tables, saves single rows
 * and tells the window when another session changes something. Operations start at
 * EnsureConnected, send their statements through mSession and pass the code through
 * AfterStatement, which also looks after the connection state and waiting notifications; the
 * public wrappers turn that code into a StoreError. Reads build a SelectPlan from a table's
 * description, and TakeRows turns the answer into cells; descriptions and rows read ahead are
 * shared in mTables until Forget drops them. A save describes the table afresh, then writes the
 * row, its kept version and the notification in one transaction. When the connection breaks during
 * the COMMIT, CheckLanded finds out on a new connection whether the row arrived.
 */
#include "catalogdb/server/ServerCatalog.h"

#include "catalogdb/CatalogColumns.h"
#include "catalogdb/GermanOrder.h"
#include "catalogdb/SqlText.h"
#include "catalogdb/TableSnapshot.h"
#include "catalogdb/server/ServerVersions.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <libpq-fe.h>
#include <map>
#include <numeric>

namespace qh {

namespace {

// The key of a row without a key column of its own: its place in the heap, (block, item).
long long TidToKey(const QByteArray& tid) {
    // The server writes a ctid as "(3,7)"; without the parentheses it splits into block 3 and item
    // 7, and the key is 3 * 65536 + 7 = 196615. Text that does not have two parts gives -1.
    const QList<QByteArray> parts = tid.mid(1, tid.size() - 2).split(',');
    if (parts.size() != 2)
        return -1;
    return (parts[0].toLongLong() << 16) | (parts[1].toLongLong() & 0xffff);
}

// The inverse of TidToKey: 196615 >> 16 is 3 and 196615 & 0xffff is 7, which gives "(3,7)" again.
// The two must change together, since keys handed out by a read come back here in a save.
QByteArray KeyToTid(long long key) {
    return '(' + QByteArray::number(key >> 16) + ',' + QByteArray::number(key & 0xffff) + ')';
}

QString Placeholder(int number) {
    return QLatin1Char('$') + QString::number(number);
}

// A text[] value as the server reads it: {"a","b"}, with quotes and backslashes escaped.
QByteArray TextArray(const QStringList& texts) {
    // Each item is put in quotes, so a comma, a brace or the word NULL inside a name stays plain
    // text. A size above 1 means an item already follows the opening brace, so a comma is due.
    QByteArray array = "{";
    for (const QString& text : texts) {
        if (array.size() > 1)
            array += ',';
        QByteArray item = text.toUtf8();
        // Backslashes are doubled before quotes are escaped; the other way round, the backslashes
        // added for the quotes would be doubled too and the item would end early.
        item.replace('\\', "\\\\");
        item.replace('"', "\\\"");
        array += '"' + item + '"';
    }
    return array + '}';
}

// The libpq getters used in Describe may return a null pointer, which becomes an empty text here.
QString Text(const char* value) {
    return QString::fromUtf8(value ? value : "");
}

// Names quoted for SQL text, in their order.
QStringList QuotedNames(const PgSession& session, const QStringList& names) {
    QStringList quoted;
    for (const QString& name : names)
        quoted << session.Quote(name);
    return quoted;
}

// Whether a column of a result holds the text exactly, null matching no text.
bool Holds(const PgResult& result, int row, int column, const std::optional<QByteArray>& text) {
    // A null cell equals std::nullopt and nothing else, so null and empty text count as different
    // values. The comparison is by bytes, without collation or trimming.
    if (result.isNull(row, column))
        return !text;
    return text && result.bytes(row, column) == *text;
}

} // namespace

// What a statement needs to know of a table: its columns, which of them hold text, and how a
// row is found again.
struct ServerCatalog::TableInfo {
    // The name ready for SQL text. It is left out of operator== because it follows from the
    // table's name alone.
    QString quoted;
    // Names as the server gives them, unquoted and in attnum order. The column numbers that
    // callers pass are positions in this list, and isText has one entry for each of them.
    QStringList columns;
    std::vector<bool> isText;
    // True when a row can be found again and written. Views, foreign tables and partitioned tables
    // without an integer key have false: they are read without keys, and WritableTable refuses
    // them.
    bool isTable = false;
    bool partitioned = false;
    QString keyColumn; // an integer primary key; empty: rows are found by their ctid
    // Decides whether rows read by an older description can still be used: an added, dropped,
    // renamed or retyped-to-text column, or another key, makes the two differ.
    bool operator==(const TableInfo& other) const {
        return columns == other.columns && isText == other.isText && isTable == other.isTable &&
               partitioned == other.partitioned && keyColumn == other.keyColumn;
    }
    QString keyExpression() const {
        return keyColumn.isEmpty() ? QStringLiteral("ctid") : keyColumn;
    }
    // The ctid is sent as text, so that ReadKey gets the "(block,item)" form that TidToKey takes
    // apart.
    QString keyOutput() const {
        return keyColumn.isEmpty() ? QStringLiteral("ctid::text") : keyColumn;
    }
    // With number 2 this gives "id" = $2 for a table with the key column id, and ctid = $2::tid
    // for one without. The value bound there has to come from KeyParam.
    QString keyMatch(int number) const {
        return keyExpression() + QStringLiteral(" = ") + Placeholder(number) +
               (keyColumn.isEmpty() ? QStringLiteral("::tid") : QString());
    }
    long long ReadKey(const PgResult& result, int row, int column) const {
        return keyColumn.isEmpty() ? TidToKey(result.bytes(row, column))
                                   : result.bytes(row, column).toLongLong();
    }
    QByteArray KeyParam(long long key) const {
        return keyColumn.isEmpty() ? KeyToTid(key) : QByteArray::number(key);
    }
};

// What the server last told of each table. A read checks it in the same round trip as it reads
// the rows; a write always asks afresh. And the rows read ahead for the reads to come.
struct ServerCatalog::Tables {
    // Rows of one whole table waiting for their read. The first three fields are the request and
    // must equal that of the later call; info and plan say how the result's columns are to be
    // understood.
    struct Ahead {
        QString order;
        std::vector<int> columns;
        bool withKeys = false;
        TableInfo info;
        SelectPlan plan;
        PgResult result;
    };
    // Both maps go by the unquoted table name. An entry in byName may be out of date, so
    // ReadColumns and ReadAhead compare it with a fresh description before they use rows read by
    // it.
    std::map<QString, TableInfo> byName;
    std::map<QString, Ahead> ahead;
};

// Watches the connection's socket and tells the window.
class ServerCatalog::Watcher final : public QObject {
public:
    // Being a QObject, it owns the notifier and is the context of the connection and of the
    // deferred timer, so neither can call into the catalog once the watcher is destroyed.
    explicit Watcher(ServerCatalog& owner) : mOwner(owner) {}

    ServerCatalog& mOwner;
    QPointer<QSocketNotifier> notifier;
    // Becomes null when the receiver is destroyed; Deliver then drops the event instead of calling
    // a handler that may refer to it.
    QPointer<QObject> context;
    std::function<void(ServerEvent)> handler;
};

ServerCatalog::ServerCatalog()
    : mWatcher(std::make_unique<Watcher>(*this)), mTables(std::make_unique<Tables>()) {}

// Defined here because Watcher and Tables are complete types only in this place, and destroying
// them through their owning pointers needs that.
ServerCatalog::~ServerCatalog() = default;

int ServerCatalog::Open(const QString& conninfo, QString* reason) {
    if (const int rc = mSession.Connect(conninfo, reason); rc != 0)
        return rc;
    // LISTEN holds for one server session, so it is sent after each new connection: here, in
    // EnsureConnected and in CheckLanded.
    Listen();
    return 0;
}

void ServerCatalog::Close() {
    // The notifier goes before the session closes its socket; otherwise it would go on watching a
    // descriptor number that the system can give to something else.
    DropSocketWatch();
    Forget();
    mSession.Close();
}

void ServerCatalog::DropSocketWatch() {
    // Deletes at once, which is right outside the notifier's own signal; SocketReadable runs
    // inside that signal and uses deleteLater instead. Without a notifier the pointer is null and
    // nothing happens.
    delete mWatcher->notifier.data();
    mWatcher->notifier = nullptr; // said here too, so that no path reads a deleted one
}

// Descriptions and rows read ahead go together, because the rows were read by those descriptions.
// A save calls this through WritableTable, so no later read gets rows from before the save.
void ServerCatalog::Forget() {
    mTables->byName.clear();
    mTables->ahead.clear();
}

void ServerCatalog::Listen() {
    mSession.ExecScript(QStringLiteral("LISTEN ") + mSession.Quote(QString::fromLatin1(kChannel)));
    WatchSocket();
}

void ServerCatalog::WatchSocket() {
    // A reconnect brings a new socket, so the old notifier is replaced rather than kept. This also
    // makes repeated calls harmless: there is at most one notifier.
    DropSocketWatch();
    if (!mWatcher->handler || mSession.IsBroken())
        return;
    const int socket = PQsocket(mSession.handle());
    if (socket < 0)
        return;
    auto* notifier = new QSocketNotifier(socket, QSocketNotifier::Read, mWatcher.get());
    QObject::connect(notifier, &QSocketNotifier::activated, mWatcher.get(),
                     [this] { SocketReadable(); });
    mWatcher->notifier = notifier;
}

void ServerCatalog::Watch(QObject* context, std::function<void(ServerEvent)> handler) {
    mWatcher->context = context;
    mWatcher->handler = std::move(handler);
    // Watch and Open can come in either order. If the connection is there already, the notifier is
    // made here; if not, Listen makes it later, now that the handler is set.
    WatchSocket();
}

void ServerCatalog::Deliver(ServerEvent event, bool deferred) {
    if (!mWatcher->handler || !mWatcher->context)
        return;
    if (deferred) {
        // Found in the middle of a statement of some caller: told once that caller is done.
        QTimer::singleShot(0, mWatcher.get(), [this, event] { Deliver(event, false); });
        return;
    }
    mWatcher->handler(event);
}

void ServerCatalog::CheckNotifications(bool deferred) {
    pg_conn* conn = mSession.handle();
    if (!conn)
        return;
    bool elsewhere = false;
    // PQnotifies hands out what libpq has already read and does not read the socket itself. The
    // loop empties the queue, so ten waiting notifications lead to one event, not ten.
    while (PGnotify* notify = PQnotifies(conn)) {
        // The server also sends a notification to the session that raised it. Comparing the
        // process numbers keeps this copy's own saves, announced in Commit, from being reported as
        // changes made elsewhere.
        elsewhere = elsewhere || notify->be_pid != PQbackendPID(conn);
        PQfreemem(notify);
    }
    if (elsewhere)
        Deliver(ServerEvent::ChangedElsewhere, deferred);
}

void ServerCatalog::SocketReadable() {
    pg_conn* conn = mSession.handle();
    if (!conn)
        return;
    // PQconsumeInput returns 0 when reading fails. The input has to be consumed even if nothing is
    // waiting in it for us, or the notifier would fire again at once for the same bytes.
    if (PQconsumeInput(conn) == 0 || mSession.IsBroken()) {
        // The socket is closed now; its number may soon belong to something else.
        mWatcher->notifier->setEnabled(false);
        // This code runs inside the notifier's activated signal, so the object may be deleted only
        // after control returns to the event loop.
        mWatcher->notifier->deleteLater();
        // Holds back the automatic reconnect: EnsureConnected answers kServerLost until something
        // such as ReadChangeMarkCode permits an attempt again.
        mMayReconnect = false;
        Deliver(ServerEvent::ConnectionLost, false);
        return;
    }
    // Called from the event loop and not in the middle of a statement, so the handler can be told
    // directly.
    CheckNotifications(false);
}

int ServerCatalog::EnsureConnected() {
    // Clears the words first, before any return, so that a refusal on the lines below is not
    // reported with an earlier operation's message.
    mSession.ForgetServerWords();
    if (!mSession.IsOpen())
        return kStoreMisuse; // never opened, or closed
    if (!mSession.IsBroken())
        return 0;
    if (!mMayReconnect)
        return kServerLost;
    mMayReconnect = false; // one attempt per action of the user
    // The notifier, descriptions and rows read ahead belong to the dead connection. They go before
    // Reconnect, so that a failed attempt leaves nothing of them behind either.
    DropSocketWatch();
    Forget();
    if (const int rc = mSession.Reconnect(nullptr); rc != 0)
        return rc;
    Listen();
    return 0;
}

// After a statement: a connection that broke stays broken until the user acts again, and
// notifications that came with the answer are passed on.
int ServerCatalog::AfterStatement(int rc) {
    // The code passes through unchanged, so a caller can write "return AfterStatement(rc)". It may
    // also be a verdict of the caller, such as kRowGone, with the connection intact; the session
    // itself is therefore asked whether it is broken.
    if (mSession.IsBroken()) {
        DropSocketWatch();
        mMayReconnect = false;
        // A server that went silent closes no socket the watcher could see.
        if (rc == kServerSilent)
            Deliver(ServerEvent::ConnectionLost, true);
    } else {
        // Deferred, because the calling operation is still running and a handler that started a
        // read now would reenter the catalog.
        CheckNotifications(true);
    }
    return rc;
}

namespace {

// One row per column of each relation that `where` picks: the relation's name, the column's
// name, the kind of relation, whether the column holds text, and whether it is the table's
// integer primary key.
QString ColumnsQuery(const QString& where) {
    // The condition goes into the text as it stands, so callers pass fixed SQL and bind names as
    // $1. System columns (attnum below 1) and dropped ones are left out, and a key of several
    // columns does not count as a key. CollectColumns relies on the order by attnum to number the
    // columns.
    return QStringLiteral(
               "SELECT c.relname, a.attname, c.relkind, t.typcategory = 'S', "
               "a.atttypid IN (20, 21, 23) AND EXISTS (SELECT 1 FROM pg_index i WHERE "
               "i.indrelid = c.oid AND i.indisprimary AND i.indnatts = 1 AND i.indkey[0] = "
               "a.attnum) "
               "FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND "
               "NOT a.attisdropped JOIN pg_type t ON t.oid = a.atttypid WHERE ") +
           where + QStringLiteral(" ORDER BY c.relname, a.attnum");
}

} // namespace

void ServerCatalog::CollectColumns(const PgResult& result,
                                   std::map<QString, TableInfo>& tables) const {
    for (int r = 0; r < result.rows(); ++r) {
        const QString name = result.text(r, 0);
        TableInfo& info = tables[name];
        // An entry without columns is new, so this is the relation's first row and the facts about
        // the relation are set once. Entries left from an earlier answer would get their columns
        // appended a second time; the callers therefore pass an empty map.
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
    // A second pass, because whether a relation has a key column is known only after all its rows
    // have been seen.
    for (auto& [name, info] : tables) {
        // A row of a partitioned table is found again only by a key: its ctid is not unique.
        if (info.partitioned && info.keyColumn.isEmpty())
            info.isTable = false;
        // Keeps the rule that a key column implies a writable table. BuildSelect depends on it
        // where it orders by keyColumn without testing isTable.
        if (!info.isTable)
            info.keyColumn.clear();
    }
}

int ServerCatalog::Describe(const QString& table, TableInfo& info) {
    PgResult result;
    // quote_ident makes to_regclass take the name literally, capitals and spaces included, and
    // look it up along the search path. An unknown name gives null there, hence no rows instead of
    // an error.
    const int rc =
        mSession.Exec(ColumnsQuery(QStringLiteral("c.oid = to_regclass(quote_ident($1))")),
                      {table.toUtf8()}, &result);
    if (rc != 0)
        return AfterStatement(rc);
    std::map<QString, TableInfo> found;
    CollectColumns(result, found);
    if (found.size() != 1)
        return kServerRefused; // no such table, or one without columns
    // Stored only after success; an earlier entry for the table stays as it was when the
    // description fails.
    info = std::move(found.begin()->second);
    mTables->byName[table] = info;
    return 0;
}

int ServerCatalog::ListRelationsCode(std::vector<Relation>& relations) {
    mTables->ahead.clear(); // a new pass begins
    if (const int rc = EnsureConnected(); rc != 0)
        return rc;
    PgResult result;
    // Only relations that can be named without their schema are listed, since the reads address a
    // table by its bare name.
    int rc = mSession.Exec(
        QStringLiteral("SELECT n.nspname IN ('pg_catalog', 'information_schema'), "
                       "c.relkind IN ('v', 'm'), c.relname "
                       "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') AND "
                       "pg_table_is_visible(c.oid)"),
        {}, &result);
    if (rc != 0)
        return AfterStatement(rc);
    for (int r = 0; r < result.rows(); ++r) {
        const bool system = result.bytes(r, 0) == "t";
        const bool view = result.bytes(r, 1) == "t";
        relations.push_back({system ? QStringLiteral("SYSTEM TABLE")
                             : view ? QStringLiteral("VIEW")
                                    : QStringLiteral("TABLE"),
                             result.text(r, 2)});
    }
    // The columns of every table of the catalog, for the reads that follow a listing.
    PgResult columns;
    rc = mSession.Exec(ColumnsQuery(QStringLiteral(
                           "c.relkind IN ('r', 'p', 'v', 'm', 'f') AND pg_table_is_visible(c.oid) "
                           "AND c.relnamespace <> 'pg_catalog'::regnamespace AND c.relnamespace "
                           "<> 'information_schema'::regnamespace")),
                       {}, &columns);
    // Emptied even when the statement failed, and before CollectColumns, which appends to what it
    // finds. Reads then describe their table themselves.
    mTables->byName.clear();
    if (rc == 0)
        CollectColumns(columns, mTables->byName);
    return AfterStatement(rc);
}

int ServerCatalog::BuildSelect(const TableInfo& info, const QString& order,
                               const std::vector<int>& columns, bool withKeys, SelectPlan& plan,
                               const QByteArrayList& named) const {
    // Works from the description alone and sends nothing. It returns kServerRefused for an unknown
    // order column, or when names are asked for in a table too narrow to have the name column.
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
            // does for text columns. The key after it settles ties, so rows with equal values come
            // in the same order at each read.
            orderBy = QStringLiteral(" ORDER BY ") + column + QStringLiteral(" NULLS FIRST");
            if (info.isTable)
                orderBy += QStringLiteral(", ") + info.keyExpression();
        }
    } else if (!info.keyColumn.isEmpty()) {
        // Without a requested order, rows come by key. A table without a key column gets no ORDER
        // BY here and comes as the server delivers it.
        orderBy = QStringLiteral(" ORDER BY ") + info.keyColumn;
    }

    // An empty list asks for all columns, in the order of the table.
    plan.wanted = columns;
    if (plan.wanted.empty()) {
        for (int c = 0; c < info.columns.size(); ++c)
            plan.wanted.push_back(c);
    }
    QStringList select;
    // Keys are given only where rows can be found again. The key then takes column 0 of the result
    // and moves the others up by one, which TakeRows makes good with its offset.
    plan.keys = withKeys && info.isTable;
    if (plan.keys)
        select << info.keyOutput();
    // A position the table does not have is read as NULL instead of being skipped, so that cell k
    // of a row still belongs to wanted[k].
    for (const int c : plan.wanted)
        select << (c >= 0 && c < info.columns.size() ? mSession.Quote(info.columns.at(c))
                                                     : QStringLiteral("NULL"));
    plan.germanOrder = -1;
    if (textPosition >= 0) {
        // The position of the sort column among the wanted ones. With wanted {4, 2} and text
        // column 2 it is 1. With text column 5 it is 2, one past the end, which is exactly where
        // the column appended below lands; TakeRows sorts by it but does not copy it.
        const auto held = std::find(plan.wanted.begin(), plan.wanted.end(), textPosition);
        plan.germanOrder = int(held - plan.wanted.begin());
        if (held == plan.wanted.end())
            select << mSession.Quote(info.columns.at(textPosition));
    }
    QString where;
    // A plan can be filled twice, as in ReadColumns when the table has changed, so parameters of
    // the first time must not remain.
    plan.params.clear();
    if (!named.isEmpty()) {
        if (kNameColumn >= info.columns.size())
            return kServerRefused;
        // Each name becomes a parameter, two names giving IN ($1, $2). The "C" collation compares
        // bytes, so the column's own collation has no say in which names match.
        QStringList marks;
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

// Takes the server's words along with the code. It must run before the next operation, whose
// EnsureConnected clears them.
StoreError ServerCatalog::Reported(int rc) const {
    return rc == 0 ? StoreError() : StoreError(rc, mSession.serverWords());
}

StoreError ServerCatalog::ListRelations(std::vector<Relation>& relations) {
    return Reported(ListRelationsCode(relations));
}

StoreError ServerCatalog::ReadRows(const QString& table, const QString& order,
                                   const QByteArrayList& named, TableRows& rows) {
    // The empty list stands for all columns, and the rows come with keys, so that a row shown from
    // here can be saved later.
    return Reported(ReadColumns(table, order, {}, true, rows, named));
}

StoreError ServerCatalog::ReadSnapshot(const QString& table, const QString& order,
                                       const std::vector<int>& columns, TableKind kind,
                                       TableSnapshot& snapshot) {
    return Reported(ReadSnapshotCode(table, order, columns, kind, snapshot));
}

StoreError ServerCatalog::InsertRow(const QString& table, const TableShape& shape,
                                    const std::vector<CellWrite>& writes, long long& key,
                                    SaveNote& note) {
    StoreError error = Reported(InsertRowCode(table, shape, writes, key, note));
    // The sentence for this code is not made from the server's words; it lies ready in
    // mVersionsRefusal.
    if (error == kVersionsNotKept)
        error.sentence = mVersionsRefusal;
    return error;
}

StoreError ServerCatalog::UpdateRow(const QString& table, const TableShape& shape, long long& key,
                                    const std::vector<CellWrite>& writes, SaveNote& note) {
    StoreError error = Reported(UpdateRowCode(table, shape, key, writes, note));
    if (error == kVersionsNotKept)
        error.sentence = mVersionsRefusal;
    return error;
}

StoreError ServerCatalog::ReadChangeMark(QString& mark) {
    return Reported(ReadChangeMarkCode(mark));
}

StoreError ServerCatalog::FindRowByName(const QString& table, int nameColumn, const QString& name,
                                        const std::vector<int>& columns,
                                        std::vector<QString>& texts, bool& found) {
    return Reported(FindRowByNameCode(table, nameColumn, name, columns, texts, found));
}

int ServerCatalog::ReadSnapshotCode(const QString& table, const QString& order,
                                    const std::vector<int>& columns, TableKind /*kind*/,
                                    TableSnapshot& snapshot) {
    TableRows rows;
    if (const int rc = ReadColumns(table, order, columns, false, rows); rc != 0)
        return rc;
    // The cells lie row after row in one list and are appended in that order. A null cell goes as
    // a null pointer, an empty text as a valid pointer with size 0.
    for (const auto& cell : rows.cells)
        snapshot.Append(cell ? cell->constData() : nullptr, cell ? cell->size() : 0);
    return {};
}

int ServerCatalog::ReadColumns(const QString& table, const QString& order,
                               const std::vector<int>& columns, bool withKeys, TableRows& rows,
                               const QByteArrayList& named) {
    // Cleared before anything can fail, so an error leaves no rows of an earlier read behind.
    rows = TableRows{};
    // Rows read ahead serve a request that matches in order, columns and keys. A read by names
    // does not use them, since they hold the whole table.
    if (const auto ahead = mTables->ahead.find(table);
        named.isEmpty() && ahead != mTables->ahead.end() && ahead->second.order == order &&
        ahead->second.columns == columns && ahead->second.withKeys == withKeys) {
        // Taken out of the store, so they serve one read; the next read of the table asks the
        // server again. This path sends nothing and does not test the connection.
        const Tables::Ahead taken = std::move(ahead->second);
        mTables->ahead.erase(ahead);
        TakeRows(taken.info, taken.plan, taken.result, rows);
        return 0;
    }
    if (const int rc = EnsureConnected(); rc != 0)
        return rc;
    TableInfo info;
    SelectPlan plan;
    PgResult result;
    const auto known = mTables->byName.find(table);
    // The remembered description may not know the order column, for example because it was added
    // since. BuildSelect then fails, and the table is described afresh below instead of being
    // refused.
    if (known != mTables->byName.end() &&
        BuildSelect(known->second, order, columns, withKeys, plan, named) == 0) {
        // The rows, read as the table was last seen, and how the table is now, in one round
        // trip; only when it changed meanwhile are the rows read again.
        info = known->second;
        PgResult now;
        int read = 0;
        // There are two codes: rc is for the description, read for the rows. A SELECT naming a
        // column dropped since fails on its own account, while the description still arrives and
        // explains why.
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
        // Compared before `read` is looked at: when the table has changed, the first SELECT's
        // failure means nothing, and the second one decides. Only with an unchanged description is
        // a failed read a real error.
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
        // Nothing usable is known, so the description needs a round trip of its own before the
        // rows can be asked for.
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

void ServerCatalog::TakeRows(const TableInfo& info, const SelectPlan& plan, const PgResult& result,
                             TableRows& rows) {
    const std::vector<int>& wanted = plan.wanted;
    const bool keys = plan.keys;
    rows.shape.columns = info.columns;
    rows.shape.hasKeys = keys;
    rows.width = int(wanted.size());
    const int offset = keys ? 1 : 0;
    const int count = result.rows();
    // Row numbers are sorted, not rows: for three rows the list starts as 0, 1, 2, and the result
    // itself stays untouched.
    std::vector<int> sequence(static_cast<size_t>(count));
    std::iota(sequence.begin(), sequence.end(), 0);
    if (plan.germanOrder >= 0) {
        const int column = plan.germanOrder + offset;
        std::stable_sort(sequence.begin(), sequence.end(), [&](int a, int b) {
            const bool nullA = result.isNull(a, column);
            const bool nullB = result.isNull(b, column);
            // Two nulls compare as equal (false both ways), as a sort's comparison must have it;
            // they then keep the order in which the server sent them.
            if (nullA || nullB)
                return nullA && !nullB; // nulls first
            const QByteArray x = result.bytes(a, column);
            const QByteArray y = result.bytes(b, column);
            return GermanCompareUtf8(x.constData(), int(x.size()), y.constData(), int(y.size())) <
                   0;
        });
    }
    rows.keys.reserve(size_t(keys ? count : 0));
    // One flat list: the cell of row r and column c is at r * width + c. FindRowByNameCode counts
    // on this layout.
    rows.cells.reserve(size_t(count) * wanted.size());
    for (const int r : sequence) {
        if (keys)
            rows.keys.push_back(info.ReadKey(result, r, 0));
        // Runs over the wanted columns only, so a column added just for sorting does not reach the
        // caller.
        for (int c = 0; c < rows.width; ++c) {
            if (result.isNull(r, c + offset))
                rows.cells.emplace_back(std::nullopt);
            else
                rows.cells.emplace_back(result.bytes(r, c + offset));
        }
    }
}

void ServerCatalog::ReadAhead(const QStringList& tables, const QString& order,
                              const std::vector<int>& columns) {
    const bool withKeys = false;
    // Fetches several tables in one pipeline, to be picked up by ReadColumns. Rows of an earlier
    // call go first. It reports no error: a table that is not kept here is read by its own call.
    mTables->ahead.clear();
    if (tables.size() < 2)
        return; // one table is read by its own call just as fast
    if (EnsureConnected() != 0)
        return;
    const QString among =
        QStringLiteral("c.relname = ANY ($1::text[]) AND pg_table_is_visible(c.oid)");
    // The names travel as one array parameter, so the statement is the same for any number of
    // tables.
    const QByteArray names = TextArray(tables);
    // Tables the last listing did not describe are described first, all in one statement.
    QStringList unknown;
    for (const QString& table : tables) {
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
        // merge adds the names that byName lacks. A table still missing afterwards does not exist
        // for this session, and the loop below skips it.
        mTables->byName.merge(found);
    }
    // How the tables are now and all their rows, in one pipeline: rows read by a description
    // that no longer holds are not kept.
    std::vector<PgQuery> queries{PgQuery{ColumnsQuery(among), {names}, false}};
    // Entry k here belongs to query k + 1, because query 0 is the description. A skipped table is
    // missing from both lists: with A, B and C and B unknown, C is reads[1] and its answer is
    // results[2].
    std::vector<std::pair<QString, Tables::Ahead>> reads;
    for (const QString& table : tables) {
        const auto known = mTables->byName.find(table);
        Tables::Ahead read{order, columns, withKeys, {}, {}, {}};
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
    // Noted before the early return and the loop, because a silent server must be told apart from
    // a closed connection: for silence, AfterStatement itself has to announce the loss.
    const bool silent = std::find(codes.begin(), codes.end(), kServerSilent) != codes.end();
    // Without the current descriptions no rows can be confirmed, so none are kept, even if their
    // own statements succeeded.
    if (codes[0] != 0) {
        AfterStatement(codes[0]);
        return;
    }
    std::map<QString, TableInfo> now;
    CollectColumns(results[0], now);
    for (size_t k = 0; k < reads.size(); ++k) {
        auto& [table, read] = reads[k];
        const auto found = now.find(table);
        // Kept only if the read succeeded, the table still exists and its description is the one
        // the SELECT was built from.
        if (codes[k + 1] != 0 || found == now.end() || !(found->second == read.info))
            continue;
        read.result = std::move(results[k + 1]);
        mTables->ahead.emplace(table, std::move(read));
    }
    // A table that failed is read again by its own call, which reports it; only a lost
    // connection concerns the whole pass.
    AfterStatement(!mSession.IsBroken() ? 0 : silent ? kServerSilent : kServerLost);
}

int ServerCatalog::ReadChangeMarkCode(QString& mark) {
    // Permits one reconnect, which EnsureConnected uses up if the connection is broken.
    mMayReconnect = true;
    if (const int rc = EnsureConnected(); rc != 0)
        return rc;
    // The server's snapshot changes with every transaction that writes, and again when it ends,
    // anywhere on the server: so an unchanged one means the catalog is as it was. A new
    // connection (another backend) counts as a change.
    PgResult result;
    // For a read-only catalog the same statement makes later transactions read-only for the whole
    // session (the false means not just this transaction). As it is repeated with each mark, a
    // connection made anew gets the setting too.
    if (const int rc = AfterStatement(mSession.Exec(
            mReadOnly ? QStringLiteral("SELECT pg_current_snapshot()::text, "
                                       "set_config('default_transaction_read_only', 'on', false)")
                      : QStringLiteral("SELECT pg_current_snapshot()::text"),
            {}, &result));
        rc != 0)
        return rc;
    // With backend 812 and snapshot 100:104:100,102 the mark is "812:100:104:100,102". It is meant
    // to be compared for equality, not taken apart.
    mark = QString::number(mSession.backendPid()) + QLatin1Char(':') +
           (result.rows() > 0 ? result.text(0, 0) : QString());
    return {};
}

int ServerCatalog::FindRowByNameCode(const QString& table, int nameColumn, const QString& name,
                                     const std::vector<int>& columns, std::vector<QString>& texts,
                                     bool& found) {
    // Sized before the search, so that the caller finds one text per requested column even when no
    // row matches.
    texts.assign(columns.size(), QString());
    found = false;
    // The name column goes in front of the requested ones: cell 0 of a row is the name, and
    // columns[k] is cell k + 1.
    std::vector<int> wanted{nameColumn};
    wanted.insert(wanted.end(), columns.begin(), columns.end());
    // The server sends a table's rows in its own order; the first with the name is the row.
    TableRows rows;
    // A code that IsServerFailure does not count is treated as "not found" and returns 0 with
    // found still false.
    if (const int rc = ReadColumns(table, QString(), wanted, false, rows); rc != 0)
        return IsServerFailure(rc) ? rc : 0;
    // Null reads as an empty text here, so an empty name also matches a row whose name is null.
    const auto text = [&](int row, size_t k) {
        const auto& cell = rows.cells[size_t(row) * wanted.size() + k];
        return cell ? QString::fromUtf8(*cell) : QString();
    };
    for (int r = 0; r < rows.rowCount(); ++r) {
        if (text(r, 0) != name)
            continue;
        for (size_t k = 0; k < columns.size(); ++k)
            texts[k] = text(r, k + 1);
        found = true;
        break;
    }
    return {};
}

int ServerCatalog::BeginTransaction() {
    const int rc = mSession.ExecScript(QStringLiteral("BEGIN"));
    // Set only when BEGIN succeeded; the flag is cleared by either way of ending the transaction.
    mInTransaction = rc == 0;
    return rc;
}

int ServerCatalog::CommitTransaction() {
    // A COMMIT that fails ends the transaction all the same.
    mInTransaction = false;
    return mSession.ExecScript(QStringLiteral("COMMIT"));
}

void ServerCatalog::RollbackTransaction() {
    mInTransaction = false;
    // On a broken connection nothing is sent: the server rolls back by itself when the session
    // ends.
    if (!mSession.IsBroken())
        mSession.ExecScript(QStringLiteral("ROLLBACK"));
}

int ServerCatalog::BeginAndRun(Transaction& transaction, const QString& sql, const PgParams& params,
                               PgResult& result) {
    // The Transaction has already tried to begin when it gets here. If that failed, there is
    // nothing to roll back, and its status is the answer.
    if (!transaction.ok())
        return AfterStatement(transaction.status());
    return RunInSave(transaction, {sql, params}, result);
}

int ServerCatalog::RunInSave(Transaction& transaction, const PgQuery& query, PgResult& result) {
    if (const int rc = mSession.Exec(query.sql, query.params, &result); rc != 0) {
        // The rollback comes before AfterStatement and the return, so a failed step ends the whole
        // save and the caller has only to pass the code on.
        transaction.Rollback();
        return AfterStatement(rc);
    }
    return 0;
}

int ServerCatalog::KeepVersion(Transaction& transaction, const PgQuery& query, bool after) {
    PgResult result;
    if (const int rc = RunInSave(transaction, query, result); rc != 0)
        return rc;
    // After a write, exactly one row must have been recorded; otherwise the save is undone
    // together with the row. For a statement run ahead of the write, the count is not judged.
    if (after && result.affected() != 1) {
        transaction.Rollback(); // the row just written is not there to be kept
        return AfterStatement(kServerRefused);
    }
    return 0;
}

int ServerCatalog::Commit(Transaction& transaction, const QString& table) {
    // Sent with the commit: the other copies hear of it only when the row is there.
    int rc = mSession.Exec(QStringLiteral("SELECT pg_notify($1, $2)"),
                           {QByteArray(kChannel), table.toUtf8()});
    if (rc != 0) {
        transaction.Rollback();
        return AfterStatement(rc);
    }
    rc = transaction.Commit();
    // If the connection broke during COMMIT, the server may or may not have carried it out, hence
    // kServerUnsure, which the callers follow up with CheckLanded. An error over a working
    // connection is a definite answer and is returned as it is.
    if (rc != 0)
        return AfterStatement(mSession.IsBroken() ? kServerUnsure : rc);
    return AfterStatement(0);
}

int ServerCatalog::CheckLanded(const TableInfo& info, const std::vector<QByteArray>& keys,
                               const std::vector<CellWrite>& writes, bool added) {
    // Copied before Reconnect, which gives the session a new process number and start time.
    const QByteArray oldPid = QByteArray::number(mSession.backendPid());
    const QByteArray oldStart = mSession.backendStart();
    // A new connection at once: the save is still the user's action.
    DropSocketWatch();
    Forget();
    // Goes past EnsureConnected on purpose: the failed commit has just cleared mMayReconnect, so
    // that way would answer kServerLost without trying.
    if (mSession.Reconnect(nullptr) != 0)
        return AfterStatement(kServerUnsure);
    Listen();
    // The old session ends first; as long as it lives, its COMMIT may still come. It is this
    // copy's own session (same process start, same role), which no one else uses any more.
    // (A server before version 14 has no wait for it; its row can still show a landed save.)
    PgResult ended;
    // The start time is compared as well, because process numbers are used again. No row means the
    // old session has gone already; "t" means it ended within the 3000 ms allowed. If the
    // statement fails, the old session counts as possibly alive.
    const bool oldGone =
        mSession.Exec(
            QStringLiteral("SELECT pg_terminate_backend(pid, 3000) FROM "
                           "pg_stat_activity WHERE pid = $1 AND backend_start::text = $2"),
            {oldPid, oldStart}, &ended) == 0 &&
        (ended.rows() == 0 || ended.bytes(0, 0) == "t");
    // A failure of the statement above is tolerated, but without a connection the row cannot be
    // looked at.
    if (mSession.IsBroken())
        return AfterStatement(kServerUnsure);
    // The key is column 0 and write w is column w + 1, which is how the loop below finds them.
    QStringList select{info.keyOutput()};
    for (const CellWrite& write : writes)
        select << mSession.Quote(info.columns.at(write.column)) + QStringLiteral("::text");
    QStringList matches;
    PgParams params;
    // An insert passes one key, an update the old and the new one, joined with OR: for a table
    // found by ctid, the row is at its new place if the save landed and still at the old one if it
    // did not.
    for (const QByteArray& key : keys) {
        params.push_back(key);
        matches << info.keyMatch(int(params.size()));
    }
    PgResult now;
    if (mSession.Exec(QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) +
                          QStringLiteral(" FROM ") + info.quoted + QStringLiteral(" WHERE ") +
                          matches.join(QStringLiteral(" OR ")),
                      params, &now) != 0)
        return AfterStatement(kServerUnsure);
    bool written = false;
    bool unchanged = false;
    for (int r = 0; r < now.rows(); ++r) {
        // Within a row all written columns must agree; across the rows one match is enough. The
        // new values are compared as texts and the old ones with their nulls.
        bool holdsNew = true;
        bool holdsOld = true;
        for (size_t w = 0; w < writes.size(); ++w) {
            holdsNew = holdsNew && Holds(now, r, int(w) + 1, writes[w].value.toUtf8());
            holdsOld = holdsOld && Holds(now, r, int(w) + 1, writes[w].before);
        }
        written = written || holdsNew;
        unchanged = unchanged || holdsOld;
    }
    // Tested first and without regard to oldGone: a row that the new session can see with the new
    // values has been committed.
    if (written)
        return AfterStatement(0);
    // Not there, and no longer on its way: the change did not land, and saving again does it.
    if (oldGone && (added ? now.rows() == 0 : unchanged))
        return AfterStatement(kServerLost);
    return AfterStatement(
        kServerUnsure); // changed by someone else meanwhile: whose save it was is open
}

int ServerCatalog::WritableTable(const QString& table, TableInfo& info) {
    // Forgets even when the save fails later. The description then comes from the server, as
    // column positions and the key decide which row is written.
    Forget();
    if (const int rc = EnsureConnected(); rc != 0)
        return rc;
    if (const int rc = Describe(table, info); rc != 0)
        return rc;
    return info.isTable ? 0 : kServerReadOnly;
}

StoreError ServerCatalog::CheckWritable(const QString& table) {
    const auto refused = [this](int code, QString sentence) {
        StoreError error = Reported(code);
        error.sentence = std::move(sentence);
        return error;
    };
    // Asks before editing starts and writes nothing. The tests run from the server's state to the
    // role's rights to the keeping of versions, and the first obstacle supplies the sentence.
    int rc = EnsureConnected();
    PgResult result;
    if (rc == 0)
        rc = AfterStatement(mSession.Exec(
            QStringLiteral(
                "SELECT pg_is_in_recovery() OR current_setting('transaction_read_only') = 'on', "
                "current_user, CASE WHEN $1 = '' THEN EXISTS (SELECT 1 FROM pg_class c WHERE "
                "c.relkind IN ('r', 'p') AND pg_table_is_visible(c.oid) AND c.relnamespace <> "
                "'pg_catalog'::regnamespace AND c.relnamespace <> "
                "'information_schema'::regnamespace AND c.relname <> '_Log_' AND "
                "has_table_privilege(c.oid, 'INSERT')) ELSE "
                "has_table_privilege(to_regclass(quote_ident($1)), 'UPDATE') END"),
            {table.toUtf8()}, &result));
    if (rc != 0) {
        return refused(rc, QStringLiteral("Ob der Katalog geändert werden darf, ließ sich nicht "
                                          "feststellen.\r\n") +
                               DescribeServerError(rc, mSession.serverWords()));
    }
    // Used whole in one message and from "genügt" onwards in another, where it continues a
    // sentence begun with "Sobald". Rewording it must keep that word.
    const QString again = QStringLiteral("Danach genügt es, „Bearbeiten“ oder „Neu“ erneut zu "
                                         "wählen; das Programm muss nicht neu starten.");
    if (result.rows() > 0 && result.bytes(0, 0) == "t") {
        return refused(
            kServerReadOnly,
            QStringLiteral("Der Katalog kann nicht geändert werden: der Datenbankserver (") +
                displayName() +
                QStringLiteral(") nimmt gerade nur Lesezugriffe an.\r\n\r\nSobald er "
                               "wieder Änderungen annimmt, ") +
                again.mid(again.indexOf(QLatin1String("genügt"))));
    }
    // A table that is gone meanwhile gives no answer here; the save itself will say so.
    if (result.rows() > 0 && result.bytes(0, 2) == "f") {
        const QString user = result.text(0, 1);
        return refused(kServerDenied,
                       QStringLiteral("Der Katalog kann nicht geändert werden: die Anmeldung „") +
                           user + QStringLiteral("“ am Datenbankserver (") + displayName() +
                           QStringLiteral(") darf ihn nur lesen.\r\n\r\nSchreibrecht gibt die "
                                          "Pflege-Rolle des Katalogs; ein Verwalter des Servers "
                                          "vergibt sie mit\r\n    GRANT <Pflege-Rolle> TO ") +
                           user + QStringLiteral(";\r\n") + again);
    }
    // Comes last, when neither the server nor the role stands in the way. kVersionsNotKept brings
    // its own sentence; other codes mean the question itself could not be answered.
    if (const int versions = VersionsReady(true); versions != 0)
        return refused(versions,
                       versions == kVersionsNotKept
                           ? QString(mVersionsRefusal + QStringLiteral("\r\n") + again)
                           : QString(QStringLiteral("Ob der Katalog geändert werden "
                                                    "darf, ließ sich nicht "
                                                    "feststellen.\r\n") +
                                     DescribeServerError(versions, mSession.serverWords())));
    return 0;
}

int ServerCatalog::InsertRowCode(const QString& table, const TableShape& /*shape*/,
                                 const std::vector<CellWrite>& writes, long long& key,
                                 const SaveNote& /*note*/) {
    TableInfo info;
    if (const int rc = WritableTable(table, info); rc != 0)
        return rc;
    // Checked before the transaction begins, so that a refusal leaves nothing to undo.
    if (const int rc = VersionsReady(false); rc != 0)
        return rc;
    QStringList names;
    PgParams params;
    for (const CellWrite& write : writes) {
        // The position comes from the caller's earlier read, while the description is fresh, so a
        // table that has lost columns since is refused here and not written in the wrong place.
        if (write.column < 0 || write.column >= info.columns.size())
            return kServerRefused;
        names << mSession.Quote(info.columns.at(write.column));
        params.push_back(write.value.toUtf8());
    }
    // RETURNING brings back the key the server gave the new row, whether a key column or its ctid,
    // without a second query.
    const QString sql = InsertSql(info.quoted, names, Placeholder) + QStringLiteral(" RETURNING ") +
                        info.keyOutput();

    Transaction transaction(*this);
    PgResult result;
    if (const int rc = BeginAndRun(transaction, sql, params, result); rc != 0)
        return rc;
    // Set before the commit is decided, so a caller may use the key only if the return code is 0.
    key = result.rows() > 0 ? info.ReadKey(result, 0, 0) : 0;
    // Runs after the INSERT in the same transaction, so it sees the new row, and neither the row
    // nor its version can be committed without the other. keyMatch(2) makes the key parameter $2
    // of that statement.
    if (const int rc = KeepVersion(
            transaction,
            ServerVersions::KeepAfter(table, info.quoted, QuotedNames(mSession, info.columns),
                                      info.keyMatch(2), info.KeyParam(key), VersionKind::New, 0),
            true);
        rc != 0)
        return rc;
    const int rc = Commit(transaction, table);
    // The key was returned before the COMMIT, so the row can be looked for by it; the true says
    // that a missing row means the insert did not land.
    if (rc == kServerUnsure && result.rows() > 0)
        return CheckLanded(info, {info.KeyParam(key)}, writes, true);
    return rc;
}

int ServerCatalog::UpdateRowCode(const QString& table, const TableShape& /*shape*/, long long& key,
                                 const std::vector<CellWrite>& writes, const SaveNote& note) {
    TableInfo info;
    if (const int rc = WritableTable(table, info); rc != 0)
        return rc;
    if (const int rc = VersionsReady(false); rc != 0)
        return rc;
    QStringList sets;
    QStringList unchanged;
    PgParams params;
    for (const CellWrite& write : writes) {
        if (write.column < 0 || write.column >= info.columns.size())
            return kServerRefused;
        params.push_back(write.value.toUtf8());
        sets << mSession.Quote(info.columns.at(write.column)) + QStringLiteral(" = ") +
                    Placeholder(int(params.size()));
    }
    // The parameters are numbered in the order they are added. With two writes, $1 and $2 are the
    // new values, $3 is the key (keyNumber 3), and $4 and $5 are the values read before.
    params.push_back(info.KeyParam(key));
    const QString match = info.keyMatch(int(params.size()));
    const int keyNumber = int(params.size());
    // Written only while every changed column still holds what was read: a row another
    // program changed meanwhile is left alone. Check and write are one statement.
    for (const CellWrite& write : writes) {
        // IS NOT DISTINCT FROM treats two nulls as equal; with "=" a column that was null before
        // could not be matched and its row could not be saved. The cast to text compares it in the
        // form in which it was read.
        params.push_back(write.before);
        unchanged << QStringLiteral(" AND ") + mSession.Quote(info.columns.at(write.column)) +
                         QStringLiteral("::text IS NOT DISTINCT FROM ") +
                         Placeholder(int(params.size()));
    }
    const QString sql = QStringLiteral("UPDATE ") + info.quoted + QStringLiteral(" SET ") +
                        sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") + match +
                        unchanged.join(QString()) + QStringLiteral(" RETURNING ") +
                        info.keyOutput();

    Transaction transaction(*this);
    PgResult result;
    // Runs ahead of the UPDATE in the same transaction, while the row still has its old values.
    const PgQuery before =
        ServerVersions::KeepBefore(table, info.quoted, QuotedNames(mSession, info.columns),
                                   info.keyMatch(2), info.KeyParam(key));
    if (const int rc = BeginAndRun(transaction, before.sql, before.params, result); rc != 0)
        return rc;
    if (const int rc = RunInSave(transaction, {sql, params}, result); rc != 0)
        return rc;
    // No row was updated: it is gone, it holds other values, or it already holds the new ones. The
    // SELECT below tells these apart.
    if (result.rows() == 0) {
        QStringList written;
        for (const CellWrite& write : writes)
            written << mSession.Quote(info.columns.at(write.column)) + QStringLiteral("::text");
        PgResult still;
        // The constant 1 keeps the statement valid without writes and puts write w in column w +
        // 1. The key is $1 here and is taken from params by its number less one, as that list
        // counts from 0.
        const int rc = mSession.Exec(
            QStringLiteral("SELECT 1") +
                (written.isEmpty() ? QString()
                                   : QStringLiteral(", ") + written.join(QStringLiteral(", "))) +
                QStringLiteral(" FROM ") + info.quoted + QStringLiteral(" WHERE ") +
                info.keyMatch(1),
            {params.at(size_t(keyNumber - 1))}, &still);
        // Comes before the codes are examined, so that each of the returns below leaves the
        // transaction ended and the version stored ahead of the UPDATE undone.
        transaction.Rollback();
        if (rc != 0)
            return AfterStatement(rc);
        if (still.rows() == 0)
            return AfterStatement(kRowGone);
        // A row that holds what is to be written already is this copy's own earlier save, whose
        // answer was lost: it is done, not changed by someone else.
        bool done = true;
        for (size_t w = 0; w < writes.size(); ++w)
            done = done && Holds(still, 0, int(w) + 1, writes[w].value.toUtf8());
        return AfterStatement(done ? 0 : kRowChanged);
    }
    // An UPDATE stores a new copy of the row, so its ctid changes: (3,7), key 196615, may become
    // (3,9), key 196617. A key column changes only when it is itself written.
    const long long newKey = info.ReadKey(result, 0, 0);
    if (const int rc = KeepVersion(
            transaction,
            ServerVersions::KeepAfter(table, info.quoted, QuotedNames(mSession, info.columns),
                                      info.keyMatch(2), info.KeyParam(newKey),
                                      note.restoredFrom ? VersionKind::Restored : VersionKind::Edit,
                                      note.restoredFrom),
            true);
        rc != 0)
        return rc;
    int rc = Commit(transaction, table);
    // Both keys are given, because it is open whether the row is still at its old place or already
    // at the new one.
    if (rc == kServerUnsure)
        rc = CheckLanded(info, {info.KeyParam(key), info.KeyParam(newKey)}, writes, false);
    if (rc != 0)
        return rc;
    // Handed back only after the save is known to have landed; after a failure the caller still
    // holds the key it came with.
    key = newKey;
    return 0;
}

// Describes the connection in lines for the user. The details come from what libpq holds for the
// connection, so nothing is sent to the server.
QStringList ServerCatalog::Describe(const QString& /*filePath*/) const {
    pg_conn* conn = mSession.handle();
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return {QStringLiteral("Katalog: ") + displayName(),
                QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen.")};
    const QString host = Text(PQhost(conn));
    // libpq names a Unix socket by its folder, which starts with "/" (or "@" for Linux's
    // abstract name space).
    const bool socket = host.startsWith(QLatin1Char('/')) || host.startsWith(QLatin1Char('@'));
    // Both arms are made a QString, because with Qt's string builder the two sums would have
    // different types, which the conditional operator does not accept.
    const QString where =
        socket ? QString(QStringLiteral("über den Socket in ") + host)
               : QString(QStringLiteral("auf ") + host + QLatin1Char(':') + Text(PQport(conn)));
    QStringList lines{QStringLiteral("Katalog: Datenbank „") + Text(PQdb(conn)) +
                      QStringLiteral("“ ") + where + QStringLiteral(", angemeldet als „") +
                      Text(PQuser(conn)) + QStringLiteral("“")};
    if (PQsslInUse(conn)) {
        lines << QStringLiteral("Verbindung verschlüsselt (") +
                     Text(PQsslAttribute(conn, "protocol")) + QStringLiteral(", ") +
                     Text(PQsslAttribute(conn, "cipher")) + QLatin1Char(')');
    } else {
        lines << QStringLiteral("Verbindung unverschlüsselt");
    }
    return lines;
}

} // namespace qh
