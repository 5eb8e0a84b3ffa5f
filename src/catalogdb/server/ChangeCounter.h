#pragma once

#include "catalogdb/server/PgSession.h"

#include <QString>
#include <vector>

namespace qh {

// The server catalog's change mark, which a reader that keeps what it read compares: the sum of
// the catalog's change counter (ChangeCounter.sql), which moves only when a table of the catalog
// or its schema changes, whoever changes it. It is used where the catalog has the counter, the
// watch over its schema (ChangeCounterWatch.sql) and the counting trigger on every table the
// session sees; elsewhere the server's snapshot stands in, which every transaction anywhere on
// the server moves (correct, but any write on the server reads as a change).
class ChangeCounter {
public:
    // What sets the counter up (as the catalog's owner or the superuser) and what adds the
    // watch over the schema (only the superuser): SQL text for one transaction.
    static const char* SetupSql();
    static const char* WatchSql();

    // The mark as it is now: the same text as long as the catalog holds what it held, over
    // the session's connection. With `readOnly` the session's transactions are made read-only
    // in the same round trip. 0 or the session's failure.
    int Read(PgSession& session, bool readOnly, QString& mark);
    // Whether the last mark read was the counter's, which moves only with the catalog.
    bool counting() const { return mMode == Mode::Counting; }

    // The statements of a full reading of the mark (the counter and whether it may be trusted),
    // for a pipeline of the caller's, and the mark from their answers, which stand at `at` and
    // `at + 1` of the call's: 0, or the failure.
    static std::vector<PgQuery> ProbeQueries(bool readOnly);
    int TakeProbe(const PgSession& session, const std::vector<PgResult>& results,
                  const std::vector<int>& codes, size_t at, QString& mark);

private:
    enum class Mode { Unknown, Counting, Snapshot };
    // Reads the counter and then whether it may be trusted, and the snapshot, in one round trip.
    int Probe(PgSession& session, bool readOnly, QString& mark);
    QString Marked() const;

    Mode mMode = Mode::Unknown;
    int mBackendPid = 0; // the connection the mode was found on
    QString mValue;      // the counter's sum and table, or the snapshot
};

} // namespace qh
