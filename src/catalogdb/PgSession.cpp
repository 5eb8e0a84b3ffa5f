/*
 * Runs SQL on a PostgreSQL server over one libpq connection per session and turns failures into
 * error numbers for the program and German text for the user. Connect and Reconnect both end in
 * Setup, which sets the timeouts that later statements run under. Exec, ExecScript and ExecBoth
 * first ask InjectedFault for a planned fault, then send, and hand a bad answer to Fail, which
 * maps its SQLSTATE to a number. The server's words go into one reason shared by all sessions, so
 * DescribeServerError has to be called before another failure overwrites it.
 */
#include "catalogdb/PgSession.h"

#include "catalogdb/CallFaults.h"
#include "catalogdb/SqlText.h"

#include <QRegularExpression>
#include <QStringList>
#include <cstring>
#include <libpq-fe.h>
#include <sys/socket.h>

namespace qh {

namespace {

// The words of the last failure. One thread talks to the server, so one place serves.
QString& LastReason() {
    static QString reason;
    return reason;
}

// Counts for all sessions together: one per Exec or ExecScript call, however many statements the
// script holds, and one per statement sent by ExecBoth. A call stopped by an injected fault or a
// missing connection adds nothing.
long long gStatementsSent = 0;
// Only the pointer is kept, so a name set later must stay valid for as long as sessions may still
// connect.
const char* gApplicationName = "quandor-hilfe";

// libpq's messages end in a line break and may continue on indented lines.
QString CleanMessage(const char* message) {
    // The "\n\t" pair goes first: "a\n\tb" becomes "a b", whereas replacing the bare line break
    // first would leave the tab behind. A null message gives an empty text.
    QString text = QString::fromUtf8(message ? message : "").trimmed();
    text.replace(QLatin1String("\n\t"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

bool IsPasswordKeyword(const char* keyword) {
    return std::strcmp(keyword, "password") == 0 || std::strcmp(keyword, "sslpassword") == 0;
}

// A value as a connection string writes it: bare when it can be, else in single quotes.
QString ConnInfoValue(const QString& value) {
    // An empty value has to be quoted as well, since key='' is the way to write it.
    const bool bare = !value.isEmpty() && !value.contains(QLatin1Char(' ')) &&
                      !value.contains(QLatin1Char('\'')) && !value.contains(QLatin1Char('\\'));
    if (bare)
        return value;
    QString quoted = value;
    // Backslashes are doubled before the quotes are escaped; the other way round, the backslash
    // put before a quote would be doubled too. The value a'b\c comes out as 'a\'b\\c'.
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// libpq allocates the option array and its strings together, so the smart pointer must release
// them with PQconninfoFree and not with delete.
struct OptionsFree {
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};
using Options = std::unique_ptr<PQconninfoOption, OptionsFree>;

// The parts of a connection string that may be a password, found without libpq, since they
// matter most when libpq cannot parse the string: the password of a URI's user part, and
// whatever follows a password keyword (to the next "&" in a URI, else to the end, as a
// damaged quote or a space can make any later part of it the password's).
QStringList PasswordParts(const QString& conninfo) {
    QStringList parts;
    static const QRegularExpression kUri(QStringLiteral("^\\s*postgres(ql)?://"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch uri = kUri.match(conninfo);
    if (uri.hasMatch()) {
        const QString rest = conninfo.mid(uri.capturedEnd());
        // The last "@" ends the user part, as a password may hold one itself: in "u:p@q@h/db" the
        // colon is at 1 and the last "@" at 5, which gives "p@q".
        const qsizetype at = rest.lastIndexOf(QLatin1Char('@'));
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        // A colon after the "@" belongs to the port, as in "u@h:5432/db", and yields no password.
        if (at > 0 && colon >= 0 && colon < at)
            parts << rest.mid(colon + 1, at - colon - 1);
    }
    static const QRegularExpression kKeyword(QStringLiteral("password\\s*=\\s*"),
                                             QRegularExpression::CaseInsensitiveOption);
    // The pattern is not tied to the start of a word, so it finds "sslpassword=" too. Several
    // matches give overlapping parts, each reaching to the end when the string is not a URI.
    for (QRegularExpressionMatchIterator it = kKeyword.globalMatch(conninfo); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString value = conninfo.mid(match.capturedEnd());
        // Without a "&", indexOf gives -1, and left(-1) keeps the whole rest.
        if (uri.hasMatch())
            value = value.left(value.indexOf(QLatin1Char('&')));
        parts << value.trimmed();
    }
    // An empty part must not stay in the list: every text contains it, and replacing it would put
    // "***" between all the characters of a message.
    parts.removeAll(QString());
    return parts;
}

// libpq's parse messages quote the string or a part of it; a part that holds, or is part of,
// a password is shown with "***" in its place.
QString WithoutPasswords(QString message, const QString& conninfo) {
    const QStringList secrets = PasswordParts(conninfo);
    if (secrets.isEmpty())
        return message;
    const QString hidden = QStringLiteral("***");
    static const QRegularExpression kQuoted(QStringLiteral("\"([^\"]*)\""));
    QString shown;
    qsizetype done = 0;
    // Each quoted piece is compared both ways. With "password=geheim wort" the parser may quote
    // just "wort"; that does not contain the secret "geheim wort" but is contained in it, so the
    // whole piece is hidden. Empty quotes are skipped because every secret contains the empty
    // text.
    for (QRegularExpressionMatchIterator it = kQuoted.globalMatch(message); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QString part = match.captured(1);
        for (const QString& secret : secrets) {
            if (part.contains(secret))
                part.replace(secret, hidden);
            else if (!part.isEmpty() && secret.contains(part))
                part = hidden;
        }
        // The copied stretch includes the opening quote, and `done` stops before the closing one,
        // which comes along with the next stretch.
        shown += message.mid(done, match.capturedStart(1) - done) + part;
        done = match.capturedEnd(1);
    }
    shown += message.mid(done);
    // A second pass over the whole text, for a secret that stands outside quotes; here only
    // complete secrets are found.
    for (const QString& secret : secrets)
        shown.replace(secret, hidden);
    return shown;
}

// Returns null when the string cannot be parsed. `error` is written only in that case, and
// CheckConnInfo relies on this when it takes an empty text as success. A failure without a message
// means libpq ran out of memory.
Options ParseConnInfo(const QString& conninfo, QString* error) {
    char* message = nullptr;
    Options options(PQconninfoParse(conninfo.toUtf8().constData(), &message));
    if (!options && error)
        *error = message ? WithoutPasswords(CleanMessage(message), conninfo)
                         : QStringLiteral("zu wenig Speicher");
    PQfreemem(message);
    return options;
}

// Sorts a five-character SQLSTATE into the program's error numbers; the first match wins. A
// failure without a state, such as one found by libpq itself, counts as refused.
int NumberForState(const char* state) {
    if (!state)
        return kServerRefused;
    const QByteArray code(state);
    if (code.startsWith("08") || code == "57P01" || code == "57P02" || code == "57P03")
        return kServerLost;
    if (code == "42501")
        return kServerDenied;
    // 55P03 and 57014 are what the server sends when the lock_timeout or statement_timeout set in
    // Setup runs out; 40001 and 40P01 are a serialization failure and a deadlock.
    if (code == "55P03" || code == "57014" || code == "40001" || code == "40P01")
        return kServerBusy;
    if (code == "25006")
        return kServerReadOnly;
    // Must stand before the test for the class "53", which would otherwise turn a full disk into
    // kServerLost.
    if (code == "53100")
        return kServerFull;
    // These give kServerLost although the connection may still be usable, so this number alone
    // does not mean that IsBroken() is true.
    if (code.startsWith("53") || code.startsWith("58") || code.startsWith("XX"))
        return kServerLost;
    return kServerRefused;
}

} // namespace

bool IsServerError(int error) {
    return (error & 0x10000) != 0;
}

QString LastServerReason() {
    return LastReason();
}

void ForgetServerReason() {
    // A successful statement does not clear the reason, so without this call an old one would be
    // added to the next description.
    LastReason().clear();
}

QString DescribeServerError(int error) {
    QString text;
    switch (error) {
    case kServerUnreachable:
        text = QStringLiteral("Die Verbindung zum Datenbankserver kam nicht zustande.");
        break;
    case kServerLost:
        text = QStringLiteral("Die Verbindung zum Datenbankserver ist abgebrochen; die nächste "
                              "Aktion verbindet neu.");
        break;
    case kServerUnsure:
        text = QStringLiteral("Die Verbindung zum Datenbankserver brach beim Abschließen ab; ob "
                              "die Änderung noch gespeichert wurde, ist nicht sicher.");
        break;
    case kServerDenied:
        text = QStringLiteral("Der Datenbankserver erlaubt dieser Anmeldung das nicht (keine "
                              "Berechtigung).");
        break;
    case kServerBusy:
        text = QStringLiteral("Die Datenbank wird gerade von einem anderen Programm benutzt; der "
                              "Server hat nach einigen Sekunden aufgegeben.");
        break;
    case kServerReadOnly:
        text = QStringLiteral("Der Datenbankserver nimmt gerade nur Lesezugriffe an.");
        break;
    case kServerFull: text = QStringLiteral("Auf dem Datenbankserver ist kein Platz mehr."); break;
    default: text = QStringLiteral("Der Datenbankserver hat den Befehl abgelehnt."); break;
    }
    // The reason is that of the latest failure in any session, whatever `error` is passed in.
    if (!LastReason().isEmpty())
        text += QStringLiteral("\r\nDer Server meldet: ") + LastReason();
    return text;
}

// Shows only what the string itself sets, as PQconninfoParse adds no defaults, and leaves
// passwords out. "user=leser password=x host=db1 sslmode=require" becomes "host=db1 user=leser
// sslmode=require". An unreadable string is not shown at all, since its passwords could not be
// told apart.
QString ConnInfoForDisplay(const QString& conninfo) {
    const Options options = ParseConnInfo(conninfo, nullptr);
    if (!options)
        return QStringLiteral("(unlesbare Verbindungsangabe)");
    // Where first, then who, then the rest in libpq's order.
    static const QStringList kFirst = {QStringLiteral("service"),  QStringLiteral("host"),
                                       QStringLiteral("hostaddr"), QStringLiteral("port"),
                                       QStringLiteral("dbname"),   QStringLiteral("user")};
    // One empty slot for each keyword of kFirst, so a part lands in its place whatever order libpq
    // lists it in; unused slots are removed before joining.
    QStringList first(kFirst.size());
    QStringList rest;
    for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
        if (!option->val || !*option->val || IsPasswordKeyword(option->keyword))
            continue;
        const QString keyword = QString::fromUtf8(option->keyword);
        const QString part =
            keyword + QLatin1Char('=') + ConnInfoValue(QString::fromUtf8(option->val));
        if (const qsizetype at = kFirst.indexOf(keyword); at >= 0)
            first[at] = part;
        else
            rest << part;
    }
    first.removeAll(QString());
    return (first + rest).join(QLatin1Char(' '));
}

// Returns true exactly when `why` stays empty, and writes that empty text to `error` on success
// too.
bool CheckConnInfo(const QString& conninfo, QString* error) {
    QString why;
    // libpq accepts an empty string and would connect with its defaults, so it has to be caught
    // before parsing.
    if (conninfo.trimmed().isEmpty()) {
        why = QStringLiteral("Die Verbindungsangabe für den Datenbankserver ist leer.");
    } else if (const Options options = ParseConnInfo(conninfo, &why); !options) {
        why = QStringLiteral("Die Verbindungsangabe für den Datenbankserver ist unlesbar: ") + why;
    } else {
        for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
            if (IsPasswordKeyword(option->keyword) && option->val && *option->val) {
                why = QStringLiteral("Die Verbindungsangabe enthält ein Passwort. Passwörter "
                                     "gehören in ~/.pgpass oder eine Service-Datei, nicht in "
                                     "Katalog.conf oder auf die Befehlszeile.");
                break;
            }
        }
    }
    if (error)
        *error = why;
    return why.isEmpty();
}

void PgResult::Clear::operator()(pg_result* result) const {
    PQclear(result);
}

PgResult::PgResult() = default;
// Takes ownership: the result is cleared when this object is destroyed or given another one.
PgResult::PgResult(pg_result* result) : mResult(result) {}
PgResult::~PgResult() = default;
PgResult::PgResult(PgResult&&) noexcept = default;
PgResult& PgResult::operator=(PgResult&&) noexcept = default;

int PgResult::rows() const {
    return mResult ? PQntuples(mResult.get()) : 0;
}

int PgResult::columns() const {
    return mResult ? PQnfields(mResult.get()) : 0;
}

// Without a result each field counts as NULL, matching the empty values that bytes() and text()
// give then.
bool PgResult::isNull(int row, int column) const {
    return !mResult || PQgetisnull(mResult.get(), row, column) != 0;
}

QByteArray PgResult::bytes(int row, int column) const {
    if (!mResult)
        return QByteArray();
    // libpq returns an empty value for NULL, so only isNull() tells the two apart. Exec asks for
    // results in text form, so a bytea column arrives here in its escaped spelling, not as raw
    // bytes.
    return QByteArray(PQgetvalue(mResult.get(), row, column),
                      PQgetlength(mResult.get(), row, column));
}

QString PgResult::text(int row, int column) const {
    if (!mResult)
        return QString();
    return QString::fromUtf8(PQgetvalue(mResult.get(), row, column),
                             PQgetlength(mResult.get(), row, column));
}

long long PgResult::affected() const {
    // PQcmdTuples gives the count as text, "3" after an UPDATE of three rows, and an empty text
    // for commands without a count, which converts to 0.
    return mResult ? QByteArray(PQcmdTuples(mResult.get())).toLongLong() : 0;
}

void PgSession::Finish::operator()(pg_conn* conn) const {
    PQfinish(conn);
}

PgSession::PgSession() = default;
PgSession::~PgSession() = default;

int PgSession::Connect(const QString& conninfo, QString* reason, int statementTimeoutMs) {
    // The old connection goes first, so a failed attempt leaves the session closed and not on the
    // former server.
    Close();
    mDisplay = ConnInfoForDisplay(conninfo);
    mStatementTimeoutMs = statementTimeoutMs;
    // `dsn` and `timeout` are named variables because the value array only points into them; they
    // must live until PQconnectdbParams returns.
    const QByteArray dsn = conninfo.toUtf8();
    const QByteArray timeout = QByteArray::number(kConnectTimeoutSeconds);
    // Later settings win over earlier ones: the connection string may choose its own time to
    // connect and name, but the text always comes as UTF-8.
    const char* keywords[] = {
        "connect_timeout",  "application_name", "keepalives_idle", "keepalives_interval",
        "keepalives_count", "dbname",           "client_encoding", nullptr};
    // Matches `keywords` position by position, up to the closing null. The keepalive values let a
    // silent peer be noticed after about 30 + 3 * 10 = 60 seconds.
    const char* values[] = {timeout.constData(), gApplicationName, "30",   "10", "3",
                            dsn.constData(),     "UTF8",           nullptr};
    // The final 1 makes libpq read the "dbname" value as a whole connection string and apply its
    // settings at that position.
    mConn.reset(PQconnectdbParams(keywords, values, 1));
    if (!mConn || PQstatus(mConn.get()) != CONNECTION_OK) {
        const QString message =
            mConn ? WithoutPasswords(CleanMessage(PQerrorMessage(mConn.get())), conninfo)
                  : QStringLiteral("zu wenig Speicher");
        LastReason() = message;
        if (reason)
            *reason = QStringLiteral("Der Datenbankserver (") + mDisplay +
                      QStringLiteral(") ist nicht erreichbar: ") + message;
        // The message belongs to the connection object, so it is copied before this frees it.
        // Reconnect cannot revive the session after this; it needs a new Connect.
        mConn.reset();
        return kServerUnreachable;
    }
    // The program shows what it has to say in its window; notices go nowhere.
    PQsetNoticeProcessor(
        mConn.get(), [](void*, const char*) {}, nullptr);
    return Setup(reason);
}

// PQreset connects again with the parameters of the last Connect. On failure the connection object
// is kept, so a later call can try again.
int PgSession::Reconnect(QString* reason) {
    if (!mConn)
        return kServerUnreachable;
    PQreset(mConn.get());
    if (PQstatus(mConn.get()) != CONNECTION_OK) {
        const QString message = CleanMessage(PQerrorMessage(mConn.get()));
        LastReason() = message;
        if (reason)
            *reason = QStringLiteral("Der Datenbankserver (") + mDisplay +
                      QStringLiteral(") ist nicht erreichbar: ") + message;
        return kServerUnreachable;
    }
    // The timeouts belong to the server session, which is a new one after the reset, so they are
    // set again.
    return Setup(reason);
}

// Goes through ExecScript because two statements in one text cannot be sent with parameters. The
// server reads the bare numbers as milliseconds, and 0 switches a limit off.
int PgSession::Setup(QString* reason) {
    const int rc = ExecScript(
        QStringLiteral("SET statement_timeout = ") + QString::number(mStatementTimeoutMs) +
        QStringLiteral("; SET lock_timeout = ") + QString::number(kLockTimeoutMs));
    if (rc != 0 && reason)
        *reason = QStringLiteral("Der Datenbankserver (") + mDisplay +
                  QStringLiteral(") nimmt die Einstellungen nicht an: ") + LastReason();
    return rc;
}

void PgSession::Close() {
    mConn.reset();
}

bool PgSession::IsBroken() const {
    // Asks libpq for the state it last noticed and sends nothing, so a cut connection shows only
    // after a statement has failed on it.
    return !mConn || PQstatus(mConn.get()) == CONNECTION_BAD;
}

// Needs an open mConn. `result` is only read and stays the caller's to free; null means that libpq
// had no answer, and the connection's own message is used instead. The broken connection is tested
// before the SQLSTATE, so a lost one is reported as kServerLost whatever the server said last.
int PgSession::Fail(pg_result* result) {
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    LastReason() = primary ? CleanMessage(primary) : CleanMessage(PQerrorMessage(mConn.get()));
    if (IsBroken())
        return kServerLost;
    return NumberForState(result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr);
}

// A result of 0 lets the caller go on and send; any other is returned in place of sending. It is
// asked once per call, so ExecBoth gets one chance for its two statements.
int PgSession::InjectedFault() {
    const std::optional<CallFault> fault = CallFaults::Next();
    if (!fault || !mConn)
        return 0;
    switch (*fault) {
    // Only shuts the socket down and does not close it, as libpq still owns the descriptor.
    case CallFault::Lost:
        // The connection really breaks: the statement sent now fails as after a cut cable.
        shutdown(PQsocket(mConn.get()), SHUT_RDWR);
        return 0;
    case CallFault::Busy:
        LastReason() = QStringLiteral("canceling statement due to lock timeout");
        return kServerBusy;
    case CallFault::Error: break;
    }
    // What a server short of resources answers; the connection stays usable.
    LastReason() = QStringLiteral("out of memory");
    // "53200" is not 53100 but begins with "53", so this gives kServerLost.
    return NumberForState("53200");
}

// Runs a single statement with bound parameters and returns 0 on success. `result` may be null and
// is changed only on success.
int PgSession::Exec(const QString& sql, const PgParams& params, PgResult* result) {
    if (!mConn)
        return kServerLost;
    if (const int fault = InjectedFault(); fault != 0)
        return fault;
    // Comes after the injected fault: a socket just shut down does not change the status yet, so
    // that statement is still sent and fails in the real way.
    if (IsBroken()) {
        LastReason() = CleanMessage(PQerrorMessage(mConn.get()));
        return kServerLost;
    }
    std::vector<const char*> values;
    values.reserve(params.size());
    // A missing parameter becomes a null pointer, which is SQL NULL, while an empty one stays an
    // empty text. The pointers borrow from `params`, which outlives the call.
    for (const auto& param : params)
        values.push_back(param ? param->constData() : nullptr);
    const QByteArray text = sql.toUtf8();
    ++gStatementsSent;
    // No types are given, so the server infers them. No lengths are given either, so each value
    // ends at its first zero byte; the last 0 asks for text results.
    PgResult answer(PQexecParams(mConn.get(), text.constData(), int(values.size()), nullptr,
                                 values.data(), nullptr, nullptr, 0));
    const ExecStatusType status = answer.get() ? PQresultStatus(answer.get()) : PGRES_FATAL_ERROR;
    // PGRES_COPY_IN is a success here: the server then waits for the COPY data, which must be sent
    // and ended before another statement.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_COPY_IN)
        return Fail(answer.get());
    if (result)
        *result = std::move(answer);
    return 0;
}

// The text may hold several statements separated by semicolons. PQexec stops at the first one that
// fails and returns only the last result, so rows cannot be fetched this way. An empty text gives
// neither accepted status and counts as a failure.
int PgSession::ExecScript(const QString& sql) {
    if (!mConn)
        return kServerLost;
    if (const int fault = InjectedFault(); fault != 0)
        return fault;
    const QByteArray text = sql.toUtf8();
    ++gStatementsSent;
    PgResult answer(PQexec(mConn.get(), text.constData()));
    const ExecStatusType status = answer.get() ? PQresultStatus(answer.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        return Fail(answer.get());
    return 0;
}

// Sends both statements before waiting for an answer, which saves a round trip. The return value
// is the first one's number, `second` the other's. If the first fails, the server skips the
// second, which then gets an error number too. Unlike Exec, this fills the results even when a
// statement failed. Before returning, it tries up to eight times to leave pipeline mode, dropping
// one unread result after each refusal.
int PgSession::ExecBoth(const QString& sql1, const PgParams& params1, PgResult& result1,
                        const QString& sql2, const PgParams& params2, PgResult& result2,
                        int& second) {
    // Set at once, so each early return reports the second statement as not done.
    second = kServerLost;
    if (!mConn)
        return kServerLost;
    if (const int fault = InjectedFault(); fault != 0)
        return fault;
    if (IsBroken()) {
        LastReason() = CleanMessage(PQerrorMessage(mConn.get()));
        return kServerLost;
    }
    // The local array and text may end with each call, since PQsendQueryParams copies them into
    // the connection's output buffer.
    const auto send = [this](const QString& sql, const PgParams& params) {
        std::vector<const char*> values;
        for (const auto& param : params)
            values.push_back(param ? param->constData() : nullptr);
        const QByteArray text = sql.toUtf8();
        ++gStatementsSent;
        return PQsendQueryParams(mConn.get(), text.constData(), int(values.size()), nullptr,
                                 values.data(), nullptr, nullptr, 0) == 1;
    };
    if (PQenterPipelineMode(mConn.get()) != 1)
        return Fail(nullptr);
    const bool sent =
        send(sql1, params1) && send(sql2, params2) && PQpipelineSync(mConn.get()) == 1;
    // Each statement's result comes with a null after it; the sync point ends the pipeline.
    const auto take = [this](PgResult& into) {
        PgResult first(PQgetResult(mConn.get()));
        // The null must be read as well, or the next take() would get it in place of the second
        // result.
        while (PGresult* more = PQgetResult(mConn.get()))
            PQclear(more);
        into = std::move(first);
    };
    int rc1 = kServerLost;
    if (sent) {
        take(result1);
        take(result2);
        // The sync point gives one result of its own without a null after it; pipeline mode cannot
        // be left while it is unread.
        PgResult sync(PQgetResult(mConn.get()));
        const auto number = [this](const PgResult& result) {
            const ExecStatusType status =
                result.get() ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
            return status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK ? 0 : Fail(result.get());
        };
        rc1 = number(result1);
        second = number(result2);
    } else {
        rc1 = Fail(nullptr);
    }
    // Anything still unread would stand before the next statement's answer.
    for (int left = 0; left < 8 && PQexitPipelineMode(mConn.get()) != 1 && !IsBroken(); ++left)
        PQclear(PQgetResult(mConn.get()));
    return rc1;
}

void PgSession::SetApplicationName(const char* name) {
    // Takes effect at the next Connect. A session already open keeps its name, even over
    // Reconnect, and a name in the connection string still wins.
    gApplicationName = name;
}

long long PgSession::StatementsSent() {
    return gStatementsSent;
}

// Returns the name with its quotes, inner ones doubled: a"b becomes "a""b". QuoteIdentifier steps
// in when there is no connection or libpq rejects the name, for example for invalid encoding.
QString PgSession::Quote(const QString& name) const {
    if (!mConn)
        return QuoteIdentifier(name);
    const QByteArray utf8 = name.toUtf8();
    char* quoted = PQescapeIdentifier(mConn.get(), utf8.constData(), size_t(utf8.size()));
    if (!quoted)
        return QuoteIdentifier(name);
    const QString text = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return text;
}

} // namespace qh
