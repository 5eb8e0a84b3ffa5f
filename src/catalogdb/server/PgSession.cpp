#include "catalogdb/server/PgSession.h"

#include "catalogdb/CallFaults.h"
#include "catalogdb/CatalogChoice.h"
#include "catalogdb/LockWait.h"
#include "catalogdb/SqlText.h"
#include "catalogdb/server/ConnInfo.h"
#include "catalogdb/server/PgCancel.h"
#include "catalogdb/server/ServerErrors.h"
#include "catalogdb/server/ServerTls.h"

#include <QFile>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <libpq-fe.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace qh {

namespace {

// Shared by the sessions of every thread (each of the web view's workers has its own): the
// counts are added to and the settings read from any of them. Counted relaxed, since nothing
// else is ordered by them.
std::atomic<long long> gStatementsSent{0};
std::atomic<long long> gRoundTrips{0};
std::atomic<long long> gRowsReceived{0};
std::atomic<int> gReplyTimeoutMs{0}; // 0: PgSession::kReplyTimeoutMs
std::atomic<const char*> gApplicationName{"quandor-hilfe"};

bool IsOk(ExecStatusType status) {
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_COPY_IN;
}

bool IsCopy(ExecStatusType status) {
    return status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH;
}

// The server's own words in libpq's report of a failed connection: libpq puts "connection to
// server ... failed: " before them, the server its severity and two spaces ("FATAL:  ...").
// Empty when the server said nothing (refused, unreachable, closed). Lines of detail that follow
// start with their own label; the last attempt (libpq may try with and without encryption)
// counts.
QString ServerWords(const char* message) {
    const QStringList lines = QString::fromUtf8(message ? message : "").split(QLatin1Char('\n'));
    // Backwards; a reverse range view of a QList is past what clang-tidy parses here.
    // NOLINTNEXTLINE(modernize-loop-convert)
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const qsizetype marker = line->indexOf(QLatin1String(":  "));
        if (marker > 0 && line->left(marker).trimmed().contains(QLatin1Char(' ')))
            return line->mid(marker + 3).trimmed();
    }
    return QString();
}

// What libpq knows of the password file it looked at: its path, and why it was of no use.
// libpq itself tells of a file that others may read only on standard error, which nobody sees.
QString PasswordFileHint(pg_conn* conn, bool passwordWanted) {
    const QString path = QString::fromLocal8Bit(ConnOption(conn, "passfile"));
    if (path.isEmpty())
        return passwordWanted ? QStringLiteral(" Das Passwort gehört in die Datei ~/.pgpass "
                                               "(nur für den Benutzer lesbar: chmod 600).")
                              : QString();
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return passwordWanted ? QStringLiteral(" Das Passwort gehört in die Datei %1 (nur für "
                                               "den Benutzer lesbar: chmod 600 %1).")
                                    .arg(path)
                              : QString();
    if (S_ISREG(info.st_mode) && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return QStringLiteral(" Die Passwortdatei %1 bleibt unbenutzt, weil Gruppe oder andere "
                              "sie lesen dürfen (Rechte %2); „chmod 600 %1“ behebt das.")
            .arg(path)
            .arg(QString::number(info.st_mode & 07777, 8).rightJustified(4, QLatin1Char('0')));
    return passwordWanted ? QStringLiteral(" In %1 steht kein Passwort für diesen Server, diese "
                                           "Datenbank und diese Rolle.")
                                .arg(path)
                          : QString();
}

// The name this process runs under, as peer authentication sees it.
QString SystemUserName() {
    const passwd* user = ::getpwuid(::geteuid());
    return user ? QString::fromLocal8Bit(user->pw_name) : QString::number(::geteuid());
}

} // namespace
void PgSession::Finish::operator()(pg_conn* conn) const {
    PQfinish(conn);
}

PgSession::PgSession() = default;
PgSession::~PgSession() = default;

int PgSession::Connect(const QString& conninfo, QString* reason, int statementTimeoutMs) {
    Close();
    mConnInfo = conninfo;
    mDisplay = ConnInfoForDisplay(conninfo);
    mStatementTimeoutMs = statementTimeoutMs;
    const QByteArray dsn = conninfo.toUtf8();
    const QByteArray timeout = QByteArray::number(kConnectTimeoutSeconds);
    // Later settings win over earlier ones: the connection string may choose its own time to
    // connect, name and keepalives, but the text always comes as UTF-8. The keepalives and the
    // TCP timeout find a peer that vanished from the network while the program waits.
    const char* keywords[] = {"connect_timeout",
                              "application_name",
                              "keepalives_idle",
                              "keepalives_interval",
                              "keepalives_count",
                              "tcp_user_timeout",
                              "dbname",
                              "client_encoding",
                              nullptr};
    const char* values[] = {timeout.constData(),
                            gApplicationName.load(),
                            "10",
                            "5",
                            "3",
                            "20000",
                            dsn.constData(),
                            "UTF8",
                            nullptr};
    mConn.reset(PQconnectStartParams(keywords, values, 1));
    if (const int rc = FinishConnecting(reason); rc != 0) {
        mConn.reset();
        return rc;
    }
    // The program shows what it has to say in its window; notices go nowhere.
    PQsetNoticeProcessor(
        mConn.get(), [](void*, const char*) {}, nullptr);
    if (const int rc = Setup(reason); rc != 0) {
        mConn.reset();
        return rc;
    }
    mOpened = true;
    return 0;
}

// The connection is made step by step, each step waiting on the socket for at most what is left
// of the time to connect: libpq's own wait does that only for its blocking calls.
int PgSession::FinishConnecting(QString* reason) {
    pg_conn* conn = mConn.get();
    if (!conn) {
        mServerWords = QStringLiteral("zu wenig Speicher");
        if (reason)
            *reason = QStringLiteral("Der Datenbankserver (") + mDisplay +
                      QStringLiteral(") ist nicht erreichbar: ") + mServerWords;
        return kServerUnreachable;
    }
    // The time to connect as the connection string chose it, counted as libpq counts it: for
    // each address anew, at least two seconds. Never unbounded: that would be a window that
    // hangs.
    const int chosen = ConnOption(conn, "connect_timeout").toInt();
    const int seconds = chosen > 0 ? std::max(2, chosen) : kConnectTimeoutSeconds;
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline;
    QByteArray address;
    PostgresPollingStatusType state =
        PQstatus(conn) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    bool timedOut = false;
    while (state != PGRES_POLLING_OK && state != PGRES_POLLING_FAILED) {
        const QByteArray now = QByteArray(PQhost(conn)) + ':' + PQport(conn);
        if (address.isNull() || now != address)
            deadline = Clock::now() + std::chrono::seconds(seconds);
        address = now;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd watch{PQsocket(conn), short(state == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const int ready = left > 0 ? ::poll(&watch, 1, int(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            timedOut = true;
            break;
        }
        state = PQconnectPoll(conn);
    }
    if (state == PGRES_POLLING_OK)
        return 0;
    return ConnectFailure(timedOut, seconds, reason);
}

// Not connected: the server did not answer in time or could not be reached
// (kServerUnreachable), or it answered and did not let the login in (kServerLoginRefused).
int PgSession::ConnectFailure(bool timedOut, int seconds, QString* reason) {
    pg_conn* conn = mConn.get();
    const char* message = PQerrorMessage(conn);
    const QString words = WithoutPasswords(ServerWords(message), mConnInfo);
    const bool noPassword = PQconnectionNeedsPassword(conn) != 0;
    // A failure on TLS is no silence of the server: it is told what was wrong with it.
    if (!timedOut && words.isEmpty() && !noPassword) {
        if (const QString tls = ExplainTlsFailure(conn); !tls.isEmpty()) {
            mServerWords = tls;
            if (reason)
                *reason =
                    QStringLiteral("Der Datenbankserver (") + mDisplay + QStringLiteral(") ") + tls;
            return kServerNotTrusted;
        }
    }
    if (timedOut || (words.isEmpty() && !noPassword)) {
        mServerWords = timedOut ? QStringLiteral("keine Antwort innerhalb von %1 Sekunden "
                                                 "(Zeitüberschreitung)")
                                      .arg(seconds)
                                : WithoutPasswords(CleanMessage(message), mConnInfo);
        if (reason)
            *reason = QStringLiteral("Der Datenbankserver (") + mDisplay +
                      QStringLiteral(") ist nicht erreichbar: ") + mServerWords;
        return kServerUnreachable;
    }
    // The server answered and did not let the login in. What it said, and what helps.
    QString why;
    if (noPassword)
        why = QStringLiteral("Er verlangt ein Passwort, und es ist keines hinterlegt.") +
              PasswordFileHint(conn, true);
    else if (PQconnectionUsedPassword(conn))
        why = words + QStringLiteral(". Das Passwort wurde nicht angenommen.") +
              PasswordFileHint(conn, false);
    else if (words.contains(QLatin1String("peer"), Qt::CaseInsensitive))
        why = words +
              QStringLiteral(". Bei der Anmeldung per peer muss der Benutzername auf "
                             "diesem Rechner („") +
              SystemUserName() +
              QStringLiteral("“) der Rolle gleichen, oder eine Zuordnung in pg_ident.conf "
                             "erlaubt ihn; das regeln die Dateien pg_hba.conf und pg_ident.conf "
                             "des Servers.");
    else
        why = words +
              QStringLiteral(". Wen der Server wie anmeldet, regeln seine Dateien "
                             "pg_hba.conf und pg_ident.conf.") +
              WhyUnencrypted(conn, words);
    mServerWords = noPassword ? QStringLiteral("kein Passwort angegeben") : words;
    if (reason)
        *reason = QStringLiteral("Der Datenbankserver (") + mDisplay +
                  QStringLiteral(") hat die Anmeldung als „") + QString::fromUtf8(PQuser(conn)) +
                  QStringLiteral("“ abgelehnt: ") + why;
    return kServerLoginRefused;
}

int PgSession::Reconnect(QString* reason) {
    if (!mOpened)
        return kServerUnreachable;
    const int rc = Connect(mConnInfo, reason, mStatementTimeoutMs);
    mOpened = true; // a failed attempt leaves the session to be made again later
    return rc;
}

// The session's limits, and who it is on the server, in one round trip.
int PgSession::Setup(QString* reason) {
    PgResult result;
    const int rc =
        Exec(QStringLiteral("SELECT set_config('statement_timeout', $1, false), "
                            "set_config('lock_timeout', $2, false), pg_backend_pid(), "
                            "(SELECT backend_start::text FROM pg_stat_activity WHERE "
                            "pid = pg_backend_pid())"),
             {QByteArray::number(mStatementTimeoutMs), QByteArray::number(LockWait::BoundMs())},
             &result);
    if (rc != 0) {
        if (reason)
            *reason = QStringLiteral("Der Datenbankserver (") + mDisplay +
                      QStringLiteral(") nimmt die Einstellungen nicht an: ") + mServerWords;
        return rc;
    }
    mBackendPid = result.rows() > 0 ? result.bytes(0, 2).toInt() : 0;
    mBackendStart = result.rows() > 0 ? result.bytes(0, 3) : QByteArray();
    return 0;
}

void PgSession::Close() {
    mConn.reset();
    mOpened = false;
}

bool PgSession::IsBroken() const {
    return !mConn || PQstatus(mConn.get()) == CONNECTION_BAD;
}

int PgSession::Fail(pg_result* result) {
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    mServerWords = primary ? CleanMessage(primary)
                   : mConn ? CleanMessage(PQerrorMessage(mConn.get()))
                           : QStringLiteral("keine Verbindung");
    if (IsBroken())
        return kServerLost;
    return CodeForState(result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr);
}

int PgSession::InjectedFault() {
    const std::optional<CallFault> fault = CallFaults::Next();
    if (!fault || !mConn)
        return 0;
    switch (*fault) {
    case CallFault::Lost:
        // The connection really breaks: the statement sent now fails as after a cut cable.
        shutdown(PQsocket(mConn.get()), SHUT_RDWR);
        return 0;
    case CallFault::Busy:
        mServerWords = QStringLiteral("canceling statement due to lock timeout");
        return kServerBusy;
    case CallFault::Silent:
        // The server stops answering: the call ends as after the wait for replies.
        return GiveUpWaiting();
    case CallFault::Error: break;
    case CallFault::Locked: return 0; // another program's lock, which the statement meets
    }
    // What a server short of resources answers; the connection stays usable.
    mServerWords = QStringLiteral("out of memory");
    return CodeForState("53200");
}

int PgSession::ReplyTimeoutMs() const {
    if (mStatementTimeoutMs == 0)
        return -1; // the importer's long copy: as long as it takes
    const int chosen = gReplyTimeoutMs.load(std::memory_order_relaxed);
    return chosen > 0 ? chosen : kReplyTimeoutMs;
}

int PgSession::AwaitResult() {
    pg_conn* conn = mConn.get();
    const int limit = ReplyTimeoutMs();
    for (;;) {
        const int flushed = PQflush(conn);
        if (flushed < 0)
            return Fail(nullptr);
        if (flushed == 0 && !PQisBusy(conn))
            return 0;
        // Every byte that comes starts the wait anew: a long answer is no silence.
        pollfd watch{PQsocket(conn), short(POLLIN | (flushed == 1 ? POLLOUT : 0)), 0};
        const int ready = ::poll(&watch, 1, limit);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return Fail(nullptr);
        if (ready == 0)
            return kServerSilent;
        if ((watch.revents & (POLLIN | POLLERR | POLLHUP)) != 0 && PQconsumeInput(conn) == 0)
            return Fail(nullptr);
    }
}

int PgSession::GiveUpWaiting() {
    if (mConn) {
        // Asked to stop, a server that is only slow frees its locks at once. The request goes
        // over a connection of its own, which may hang just like this one, so a thread of its
        // own waits for it.
        if (std::function<void()> cancel = CancelRequest(mConn.get()))
            std::thread(std::move(cancel)).detach();
        mConn.reset();
    }
    mServerWords = QStringLiteral("keine Antwort vom Server");
    return kServerSilent;
}

// Leaves the connection as the importer's own calls (the copy) expect it: blocking, out of the
// pipeline.
void PgSession::LeaveCall(pg_conn* conn, bool pipeline) {
    if (!mConn || IsBroken())
        return;
    if (pipeline)
        PQexitPipelineMode(conn);
    PQsetnonblocking(conn, 0);
}

bool PgSession::SendQueries(pg_conn* conn, const std::vector<PgQuery>& queries, bool pipeline) {
    for (const PgQuery& query : queries) {
        gStatementsSent.fetch_add(1, std::memory_order_relaxed);
        const QByteArray text = query.sql.toUtf8();
        bool sent = true;
        if (query.script && !pipeline) {
            sent = PQsendQuery(conn, text.constData()) == 1;
        } else {
            std::vector<const char*> values;
            values.reserve(query.params.size());
            for (const auto& param : query.params)
                values.push_back(param ? param->constData() : nullptr);
            sent = PQsendQueryParams(conn, text.constData(), int(values.size()), nullptr,
                                     values.data(), nullptr, nullptr, 0) == 1;
        }
        // A sync point after each statement: one that fails leaves the next ones alone.
        if (sent && pipeline)
            sent = PQpipelineSync(conn) == 1;
        if (!sent)
            return false;
    }
    return true;
}

int PgSession::ReadAnswer(pg_conn* conn, bool pipeline, PgResult& answer, bool& copying) {
    int waited = 0;
    // A script's answer is its first failure, else its last result.
    while ((waited = AwaitResult()) == 0) {
        PGresult* next = PQgetResult(conn);
        if (!next)
            break;
        const ExecStatusType status = PQresultStatus(next);
        gRowsReceived += PQntuples(next);
        if (!answer.get() || IsOk(PQresultStatus(answer.get())))
            answer = PgResult(next);
        else
            PQclear(next);
        if (IsCopy(status)) {
            copying = true; // the caller goes on with the copy
            break;
        }
    }
    if (waited == 0 && pipeline) {
        waited = AwaitResult();
        if (waited == 0)
            PQclear(PQgetResult(conn)); // the sync point
    }
    return waited;
}

int PgSession::Call(const std::vector<PgQuery>& queries, std::vector<PgResult>& results,
                    std::vector<int>& codes) {
    results.clear();
    results.resize(queries.size());
    codes.assign(queries.size(), kServerLost);
    if (queries.empty())
        return 0;
    if (!mConn)
        return kServerLost;
    if (const int fault = InjectedFault(); fault != 0) {
        codes.assign(queries.size(), fault);
        return fault;
    }
    pg_conn* conn = mConn.get();
    if (PQstatus(conn) == CONNECTION_BAD) {
        mServerWords = CleanMessage(PQerrorMessage(conn));
        return kServerLost;
    }
    const bool pipeline = queries.size() > 1;
    if (PQsetnonblocking(conn, 1) != 0 || (pipeline && PQenterPipelineMode(conn) != 1)) {
        const int rc = Fail(nullptr);
        LeaveCall(conn, pipeline);
        return rc;
    }
    gRoundTrips.fetch_add(1, std::memory_order_relaxed);
    if (!SendQueries(conn, queries, pipeline)) {
        const int rc = Fail(nullptr);
        LeaveCall(conn, pipeline);
        return rc;
    }

    int first = 0;
    // The words are those of the first failure: in a transaction, the statements after it fail
    // only because it did.
    QString firstWords;
    bool copying = false;
    for (size_t i = 0; i < queries.size() && !copying; ++i) {
        PgResult answer;
        if (const int waited = ReadAnswer(conn, pipeline, answer, copying); waited != 0) {
            codes[i] = waited == kServerSilent ? GiveUpWaiting() : waited;
            LeaveCall(conn, pipeline);
            if (first != 0)
                mServerWords = firstWords;
            return first != 0 ? first : codes[i];
        }
        const ExecStatusType status =
            answer.get() ? PQresultStatus(answer.get()) : PGRES_FATAL_ERROR;
        codes[i] = IsOk(status) ? 0 : Fail(answer.get());
        results[i] = std::move(answer);
        if (first == 0 && codes[i] != 0) {
            first = codes[i];
            firstWords = mServerWords;
        }
    }
    if (first != 0)
        mServerWords = firstWords;
    if (copying)
        PQsetnonblocking(conn, 0);
    else
        LeaveCall(conn, pipeline);
    return first;
}

int PgSession::Exec(const QString& sql, const PgParams& params, PgResult* result) {
    std::vector<PgResult> results;
    std::vector<int> codes;
    const int rc = Call({PgQuery{sql, params, false}}, results, codes);
    if (rc == 0 && result)
        *result = std::move(results.front());
    return rc;
}

int PgSession::ExecScript(const QString& sql) {
    std::vector<PgResult> results;
    std::vector<int> codes;
    return Call({PgQuery{sql, {}, true}}, results, codes);
}

int PgSession::ExecTwoInOneTrip(const QString& sql1, const PgParams& params1, PgResult& result1,
                                const QString& sql2, const PgParams& params2, PgResult& result2,
                                int& second) {
    std::vector<PgResult> results;
    std::vector<int> codes;
    Call({PgQuery{sql1, params1, false}, PgQuery{sql2, params2, false}}, results, codes);
    result1 = std::move(results[0]);
    result2 = std::move(results[1]);
    second = codes[1];
    return codes[0];
}

void PgSession::SetApplicationName(const char* name) {
    gApplicationName = name;
}

long long PgSession::StatementsSent() {
    return gStatementsSent.load(std::memory_order_relaxed);
}

long long PgSession::RoundTrips() {
    return gRoundTrips.load(std::memory_order_relaxed);
}

long long PgSession::RowsReceived() {
    return gRowsReceived.load(std::memory_order_relaxed);
}

void PgSession::SetReplyTimeoutMs(int ms) {
    gReplyTimeoutMs.store(ms, std::memory_order_relaxed);
}

QString PgSession::Quote(const QString& name) const {
    if (!mConn)
        return QuoteIdentifier(name);
    const QByteArray utf8 = name.toUtf8();
    char* quoted = PQescapeIdentifier(mConn.get(), utf8.constData(), size_t(utf8.size()));
    if (!quoted)
        return QuoteIdentifier(name);
    QString text = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return text;
}

} // namespace qh
