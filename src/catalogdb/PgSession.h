#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

struct pg_conn;
struct pg_result;

namespace qh {

// Numbers of failures on a catalog server. They carry the SQLite code of the nearest kind of
// failure in their low byte, so the callers' tests (store failure or not) treat both engines
// alike; the high bits keep them apart from SQLite's own numbers.
inline constexpr int kServerUnreachable = 0x10000 | 0x0100 | 14; // SQLITE_CANTOPEN
inline constexpr int kServerLost = 0x10000 | 0x0200 | 10;        // SQLITE_IOERR
inline constexpr int kServerUnsure = 0x10000 | 0x0300 | 10;      // SQLITE_IOERR
inline constexpr int kServerDenied = 0x10000 | 0x0400 | 3;       // SQLITE_PERM
inline constexpr int kServerBusy = 0x10000 | 0x0500 | 5;         // SQLITE_BUSY
inline constexpr int kServerReadOnly = 0x10000 | 0x0600 | 8;     // SQLITE_READONLY
inline constexpr int kServerFull = 0x10000 | 0x0700 | 13;        // SQLITE_FULL
inline constexpr int kServerRefused = 0x10000 | 0x0800 | 1;      // SQLITE_ERROR

bool IsServerError(int error);
// A German sentence for a failure of the catalog server, with the server's own words of the
// last failure on the next line.
QString DescribeServerError(int error);
// The server's own words about the failure of the running operation of any session of this
// process; empty when none failed since it began. Never holds a password.
QString LastServerReason();
// Each operation of the catalog begins with this, so its message never carries the words of an
// earlier operation's failure.
void ForgetServerReason();

// A libpq connection string as it may be shown: every setting but the passwords.
QString ConnInfoForDisplay(const QString& conninfo);
// Whether the text is a connection string or URI that libpq can read, and names no password
// (passwords belong in ~/.pgpass or a service file, not in a file or on a command line).
// `error` receives the German reason when it is not.
bool CheckConnInfo(const QString& conninfo, QString* error);

// A result of one statement.
class PgResult {
public:
    PgResult();
    explicit PgResult(pg_result* result);
    ~PgResult();
    PgResult(PgResult&&) noexcept;
    PgResult& operator=(PgResult&&) noexcept;

    int rows() const;
    int columns() const;
    bool isNull(int row, int column) const;
    QByteArray bytes(int row, int column) const;
    QString text(int row, int column) const;
    // The number of rows an INSERT, UPDATE or DELETE touched.
    long long affected() const;
    pg_result* get() const { return mResult.get(); }

private:
    struct Clear {
        void operator()(pg_result* result) const;
    };
    std::unique_ptr<pg_result, Clear> mResult;
};

using PgParams = std::vector<std::optional<QByteArray>>;

// One libpq connection with the settings every part of the program wants: a bounded time to
// connect, text in UTF-8, and statements and locks that give up after a few seconds.
class PgSession {
public:
    static constexpr int kConnectTimeoutSeconds = 5;
    static constexpr int kStatementTimeoutMs = 15000;
    static constexpr int kLockTimeoutMs = 2000;

    PgSession();
    ~PgSession();
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;

    // 0, or kServerUnreachable with a German `reason` naming the server without its password.
    // `statementTimeoutMs` 0 lets statements run as long as they need (the importer's copy).
    int Connect(const QString& conninfo, QString* reason,
                int statementTimeoutMs = kStatementTimeoutMs);
    // Connects again with the same settings, after the connection broke.
    int Reconnect(QString* reason);
    void Close();

    bool IsOpen() const { return mConn != nullptr; }
    // True when the connection is gone (server stopped, network lost) and must be made again.
    bool IsBroken() const;
    pg_conn* handle() const { return mConn.get(); }
    const QString& displayName() const { return mDisplay; }

    // Runs one statement with its values bound as text (std::nullopt binds NULL); nothing is
    // ever pasted into the SQL text. 0 or one of the numbers above.
    int Exec(const QString& sql, const PgParams& params = {}, PgResult* result = nullptr);
    // Runs SQL text without parameters (may hold several statements).
    int ExecScript(const QString& sql);
    // Sends two statements in one round trip (libpq's pipeline). `second` receives the number of
    // the second statement; the result is that of the first.
    int ExecBoth(const QString& sql1, const PgParams& params1, PgResult& result1,
                 const QString& sql2, const PgParams& params2, PgResult& result2, int& second);

    // The name every later session of this process shows on the server (pg_stat_activity);
    // "quandor-hilfe" unless a program sets its own. `name` must live as long as the process.
    static void SetApplicationName(const char* name);

    // A name quoted for SQL text by libpq's own rules.
    QString Quote(const QString& name) const;

    // Statements sent by all sessions of the process so far: each one is a round trip to the
    // server (the benchmarks report what a load costs).
    static long long StatementsSent();

private:
    int Setup(QString* reason);
    // 0, or the failure an armed test seam (CallFaults) gives the statement about to be sent.
    int InjectedFault();
    int Fail(pg_result* result);

    struct Finish {
        void operator()(pg_conn* conn) const;
    };
    std::unique_ptr<pg_conn, Finish> mConn;
    QString mDisplay;
    int mStatementTimeoutMs = kStatementTimeoutMs;
};

} // namespace qh
