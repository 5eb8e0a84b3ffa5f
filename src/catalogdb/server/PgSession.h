#pragma once

#include "catalogdb/server/PgResult.h"
#include "catalogdb/server/ServerErrors.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

struct pg_conn;
struct pg_result;

namespace qh {

// The values of a statement, bound as text; std::nullopt binds NULL.
using PgParams = std::vector<std::optional<QByteArray>>;

// One statement of a call: SQL with its values bound as text (std::nullopt binds NULL), or, as
// a script, SQL text without parameters that may hold several statements.
struct PgQuery {
    QString sql;
    PgParams params;
    bool script = false;
};

// One libpq connection with the settings every part of the program wants: a bounded time to
// connect, text in UTF-8, statements and locks (LockWait) that give up after a few seconds on the
// server, and on this side a bound on how long a call waits while the server says nothing. Every
// statement goes through Call, which talks to libpq without ever blocking: it waits on the
// socket itself, so a server that stops answering costs the window kReplyTimeoutMs, not more.
class PgSession {
public:
    static constexpr int kConnectTimeoutSeconds = 5;
    static constexpr int kStatementTimeoutMs = 8000;
    // Longer than the server's own statement timeout, so that a slow statement ends with the
    // server's message, and short enough that a silent server does not hold the window long.
    static constexpr int kReplyTimeoutMs = 10000;

    PgSession();
    ~PgSession();
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;

    // 0, or kServerUnreachable or kServerLoginRefused with a German `reason` naming the server
    // without its password. `statementTimeoutMs` 0 lets statements run as long as they need
    // (the importer's copy); the wait for replies is then unbounded too.
    int Connect(const QString& conninfo, QString* reason,
                int statementTimeoutMs = kStatementTimeoutMs);
    // Connects again with the same settings, after the connection broke.
    int Reconnect(QString* reason);
    void Close();

    // Opened once and not closed since; the connection itself may be broken.
    bool IsOpen() const { return mOpened; }
    // True when the connection is gone (server stopped, network lost, no answer in time) and
    // must be made again.
    bool IsBroken() const;
    pg_conn* handle() const { return mConn.get(); }
    const QString& displayName() const { return mDisplay; }
    // The server process of this connection and when it started: another session can tell by
    // them whether this one still exists.
    int backendPid() const { return mBackendPid; }
    const QByteArray& backendStart() const { return mBackendStart; }

    // Runs one statement with its values bound as text; nothing is ever pasted into the SQL
    // text. 0 or one of the numbers above.
    int Exec(const QString& sql, const PgParams& params = {}, PgResult* result = nullptr);
    // Runs SQL text without parameters (may hold several statements).
    int ExecScript(const QString& sql);
    // Sends two statements in one round trip (libpq's pipeline). `second` receives the number of
    // the second statement; the result is that of the first.
    int ExecTwoInOneTrip(const QString& sql1, const PgParams& params1, PgResult& result1,
                         const QString& sql2, const PgParams& params2, PgResult& result2,
                         int& second);
    // The one way to the server: sends the statements in one go (in a pipeline when there are
    // several, each on its own, so that one failing leaves the others alone) and waits for all
    // answers. `results` and `codes` get one entry per statement; the return is the first code
    // that is not 0.
    int Call(const std::vector<PgQuery>& queries, std::vector<PgResult>& results,
             std::vector<int>& codes);
    // Gives up on the connection as after kReplyTimeoutMs of silence: asks the server to cancel
    // what it does, drops the connection, and returns kServerSilent. (Tests of the callers use
    // it to play a silent server without waiting.)
    int GiveUpWaiting();

    // The name every later session of this process shows on the server (pg_stat_activity);
    // "quandor-hilfe" unless a program sets its own. `name` must live as long as the process.
    static void SetApplicationName(const char* name);

    // A name quoted for SQL text by libpq's own rules.
    QString Quote(const QString& name) const;

    // Statements sent by all sessions of the process so far, in all threads, and the round
    // trips they took (the benchmarks report what a load costs).
    static long long StatementsSent();
    static long long RoundTrips();
    // Rows received by all sessions of the process so far (what a read costs the client).
    static long long RowsReceived();
    // The wait for replies of every session made from now on; 0 restores kReplyTimeoutMs.
    // For tests, which play a silent server and cannot wait ten seconds each time.
    static void SetReplyTimeoutMs(int ms);

    // The server's own words about the failure of this session's running operation; empty when
    // none failed since it began. Never holds a password.
    const QString& serverWords() const { return mServerWords; }
    // Each operation of the catalog begins with this, so its words are never those of an
    // earlier operation's failure.
    void ForgetServerWords() { mServerWords.clear(); }

private:
    int FinishConnecting(QString* reason);
    // Why the connection was not made, with the German reason; `seconds` is the time it had.
    int ConnectFailure(bool timedOut, int seconds, QString* reason);
    int Setup(QString* reason);
    // 0, or the failure an armed test seam (CallFaults) gives the statement about to be sent.
    int InjectedFault();
    int Fail(pg_result* result);
    // Sends what libpq holds and reads until a result is ready; 0, or kServerSilent or
    // kServerLost.
    int AwaitResult();
    int ReplyTimeoutMs() const;
    // The pieces of Call.
    void LeaveCall(pg_conn* conn, bool pipeline);
    // Sends the statements, each followed by a sync point in a pipeline; false when one cannot
    // be sent.
    bool SendQueries(pg_conn* conn, const std::vector<PgQuery>& queries, bool pipeline);
    // Reads the answer to one statement; 0, or kServerSilent or kServerLost. `copying` is set
    // when the answer starts a copy.
    int ReadAnswer(pg_conn* conn, bool pipeline, PgResult& answer, bool& copying);

    struct Finish {
        void operator()(pg_conn* conn) const;
    };
    std::unique_ptr<pg_conn, Finish> mConn;
    QString mConnInfo;
    QString mDisplay;
    bool mOpened = false;
    int mStatementTimeoutMs = kStatementTimeoutMs;
    int mBackendPid = 0;
    QByteArray mBackendStart;
    QString mServerWords;
};

} // namespace qh
