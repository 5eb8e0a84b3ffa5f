#include "catalogdb/server/ChangeCounter.h"

#include "catalogdb/server/PgSession.h"

namespace qh {

namespace {

// The counter's sum with the counter table itself (made anew, it starts again from nothing), and
// whether the watch over the schema is on ("O" or "A": it fires in every session).
const QString kCount = QStringLiteral(
    "SELECT coalesce(sum(stand), 0)::text || ':' || 'quandor_stand.zaehler'::regclass::oid::text, "
    "(SELECT evtenabled::text FROM pg_event_trigger WHERE evtname = 'quandor_stand' AND "
    "evtevent = 'ddl_command_end' AND evtfoid = "
    "to_regprocedure('quandor_stand.schema_geaendert()'))");
const QString kCountFrom = QStringLiteral(" FROM quandor_stand.zaehler");

// Whether the counter may be trusted: it is there, the watch is on, and every table this session
// sees (as the table listing sees them) has the counting trigger, enabled, for every statement
// that writes it. And the snapshot, for when it may not.
const QString kProbe = QStringLiteral(
    "SELECT to_regclass('quandor_stand.zaehler') IS NOT NULL AND EXISTS (SELECT FROM "
    "pg_event_trigger WHERE evtname = 'quandor_stand' AND evtevent = 'ddl_command_end' AND "
    "evtenabled IN ('O', 'A') AND evtfoid = to_regprocedure('quandor_stand.schema_geaendert()')) "
    "AND NOT EXISTS (SELECT FROM pg_class c WHERE c.relkind IN ('r', 'p', 'f') AND "
    "c.relnamespace <> 'pg_catalog'::regnamespace AND c.relnamespace <> "
    "'information_schema'::regnamespace AND pg_table_is_visible(c.oid) AND NOT EXISTS (SELECT "
    "FROM pg_trigger g WHERE g.tgrelid = c.oid AND g.tgfoid = "
    "to_regprocedure('quandor_stand.zaehlen()') AND g.tgtype = 60 AND g.tgenabled IN ('O', 'A') "
    "AND g.tgqual IS NULL AND g.tgattr = ''::int2vector)), pg_current_snapshot()::text");

const QString kSnapshot = QStringLiteral("SELECT pg_current_snapshot()::text");

// A reader's session is made read-only by the statement that reads the mark, which each of its
// actions begins with.
QString ReadOnlyItem(bool readOnly) {
    return readOnly ? QStringLiteral(", set_config('default_transaction_read_only', 'on', false)")
                    : QString();
}

bool WatchOn(const PgResult& result) {
    const QByteArray enabled = result.bytes(0, 1);
    return !result.isNull(0, 1) && (enabled == "O" || enabled == "A");
}

} // namespace

QString ChangeCounter::Marked() const {
    if (mMode == Mode::Counting)
        return QStringLiteral("z:") + mValue;
    // Another connection is another backend: its snapshot says nothing about this one's.
    return QStringLiteral("s:") + QString::number(mBackendPid) + QLatin1Char(':') + mValue;
}

int ChangeCounter::Read(PgSession& session, bool readOnly, QString& mark) {
    if (mMode != Mode::Unknown && session.backendPid() == mBackendPid) {
        const bool counting = mMode == Mode::Counting;
        PgResult result;
        const QString sql = counting ? QString(kCount + ReadOnlyItem(readOnly) + kCountFrom)
                                     : QString(kSnapshot + ReadOnlyItem(readOnly));
        const int rc = session.Exec(sql, {}, &result);
        if (rc == 0 && result.rows() == 1 && (!counting || WatchOn(result)) &&
            result.text(0, 0) == mValue) {
            mark = Marked();
            return 0;
        }
        if (session.IsBroken())
            return rc;
        // It moved, or the counter is gone or its watch off: whether the counter may still be
        // trusted is read again with it.
    }
    return Probe(session, readOnly, mark);
}

int ChangeCounter::Probe(PgSession& session, bool readOnly, QString& mark) {
    std::vector<PgResult> results;
    std::vector<int> codes;
    session.Call(ProbeQueries(readOnly), results, codes);
    return TakeProbe(session, results, codes, 0, mark);
}

std::vector<PgQuery> ChangeCounter::ProbeQueries(bool readOnly) {
    // The counter first, then whether it may be trusted: a change of the schema that makes it
    // untrustworthy after the first statement is seen by the second, and one after the second
    // moves the counter past what the first read.
    return {PgQuery{kCount + kCountFrom, {}, false},
            PgQuery{kProbe + ReadOnlyItem(readOnly), {}, false}};
}

int ChangeCounter::TakeProbe(const PgSession& session, const std::vector<PgResult>& results,
                             const std::vector<int>& codes, size_t at, QString& mark) {
    const PgResult& count = results.at(at);
    const PgResult& probe = results.at(at + 1);
    const int first = codes.at(at);
    const int second = codes.at(at + 1);
    if (session.IsBroken())
        return first != 0 ? first : second;
    if (second != 0 || probe.rows() != 1)
        return second != 0 ? second : kServerRefused;
    mBackendPid = session.backendPid();
    const bool trusted =
        first == 0 && count.rows() == 1 && WatchOn(count) && probe.bytes(0, 0) == "t";
    mMode = trusted ? Mode::Counting : Mode::Snapshot;
    mValue = trusted ? count.text(0, 0) : probe.text(0, 1);
    mark = Marked();
    return 0;
}

} // namespace qh
