#include "catalogdb/server/ServerStore.h"

#include "catalogdb/server/PgCancel.h"
#include "catalogdb/server/ServerTables.h"
#include "catalogdb/server/ServerTls.h"
#include "catalogdb/server/ServerWatch.h"

#include <libpq-fe.h>

namespace qh {

namespace {

QString Text(const char* value) {
    return QString::fromUtf8(value ? value : "");
}

} // namespace

ServerStore::ServerStore()
    : mWatcher(std::make_unique<Watcher>(*this)), mTables(std::make_unique<Tables>()) {}

ServerStore::~ServerStore() = default;

StoreError ServerStore::Open(const QString& conninfo, Access access) {
    // Takes effect at the next ReadChangeMark, which every read of such a reader begins with.
    mReadOnly = access == Access::ReadOnly;
    QString reason;
    if (const int rc = mSession.Connect(conninfo, &reason); rc != 0) {
        StoreError refused = Reported(rc);
        if (!reason.isEmpty())
            refused.sentence = reason;
        return refused;
    }
    Listen();
    return {};
}

void ServerStore::Close() {
    DropSocketWatch();
    Forget();
    mSession.Close();
}

void ServerStore::Forget() {
    mTables->byName.clear();
    mTables->ahead.clear();
    mTables->namedAhead.reset();
}

QString ServerStore::BeginAction(ActionKind /*kind*/) {
    mMayReconnect = true;
    mTables->namedAhead.reset();
    return {};
}

void ServerStore::EndAction() {
    mTables->namedAhead.reset();
}

int ServerStore::EnsureConnected() {
    mSession.ForgetServerWords();
    if (!mSession.IsOpen())
        return kStoreMisuse; // never opened, or closed
    if (!mSession.IsBroken())
        return 0;
    if (!mMayReconnect)
        return kServerLost;
    mMayReconnect = false; // one attempt per action of the user
    DropSocketWatch();
    Forget();
    if (const int rc = mSession.Reconnect(nullptr); rc != 0)
        return rc;
    Listen();
    mReconnected = true;
    return 0;
}

// After a statement: a connection that broke stays broken until the user acts again, and
// notifications that came with the answer are passed on.
int ServerStore::AfterStatement(int rc) {
    if (mSession.IsBroken()) {
        DropSocketWatch();
        mMayReconnect = false;
        // A server that went silent closes no socket the watcher could see.
        if (rc == kServerSilent)
            Deliver(ServerEvent::ConnectionLost, true);
    } else {
        CheckNotifications(true);
        // The first statement the new connection answered: the window may say so.
        if (mReconnected) {
            mReconnected = false;
            Deliver(ServerEvent::Reconnected, true);
        }
    }
    return rc;
}

StoreError ServerStore::Reported(int rc) const {
    return ServerError(rc, mSession.serverWords());
}

StoreResult<QString> ServerStore::ReadChangeMark() {
    // Every call is an action of its own. A connection that broke since the last one (the
    // server restarted) shows only when the statement fails on it; then the mark is read once
    // more on a new connection, so that a reader does not answer "broken" for a connection it
    // can make again at once. Not after a server that did not answer: the reader has waited its
    // time already, and a new connection would make it wait as long again.
    const bool brokenBefore = mSession.IsBroken();
    QString mark;
    int rc = ReadMarkOnce(mark);
    if (rc != 0 && rc != kServerSilent && !brokenBefore && mSession.IsBroken())
        rc = ReadMarkOnce(mark);
    if (rc != 0)
        return Reported(rc);
    return mark;
}

int ServerStore::ReadMarkOnce(QString& mark) {
    mMayReconnect = true;
    if (const int rc = EnsureConnected(); rc != 0)
        return rc;
    return AfterStatement(mChangeCounter.Read(mSession, mReadOnly, mark));
}

std::function<void()> ServerStore::MakeInterrupt() {
    return CancelRequest(mSession.handle());
}

StoreError ServerStore::BeginTransaction() {
    const int rc = mSession.ExecScript(QStringLiteral("BEGIN"));
    mInTransaction = rc == 0;
    return Reported(rc);
}

StoreError ServerStore::CommitTransaction() {
    mInTransaction = false;
    const int rc = mSession.ExecScript(QStringLiteral("COMMIT"));
    // A COMMIT the server refused ends the transaction there. One that never reached it (the
    // call failed on this side, the connection still up) leaves it open, and the next save's
    // statements would run in it and be committed with it: it is rolled back now.
    if (rc != 0 && !mSession.IsBroken())
        mSession.ExecScript(QStringLiteral("ROLLBACK"));
    return Reported(rc);
}

void ServerStore::RollbackTransaction() {
    mInTransaction = false;
    if (!mSession.IsBroken())
        mSession.ExecScript(QStringLiteral("ROLLBACK"));
}

QStringList ServerStore::Describe(const QString& /*filePath*/) const {
    pg_conn* conn = mSession.handle();
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return {QStringLiteral("Katalog: ") + displayName(),
                QStringLiteral("Die Verbindung zum Datenbankserver ist unterbrochen.")};
    const QString host = Text(PQhost(conn));
    // libpq names a Unix socket by its folder, which starts with "/" (or "@" for Linux's
    // abstract name space).
    const bool socket = host.startsWith(QLatin1Char('/')) || host.startsWith(QLatin1Char('@'));
    const QString where =
        socket ? QString(QStringLiteral("über den Socket in ") + host)
               : QString(QStringLiteral("auf ") + host + QLatin1Char(':') + Text(PQport(conn)));
    QStringList lines{QStringLiteral("Katalog: Datenbank „") + Text(PQdb(conn)) +
                      QStringLiteral("“ ") + where + QStringLiteral(", angemeldet als „") +
                      Text(PQuser(conn)) + QStringLiteral("“")};
    return lines + DescribeTls(conn);
}

} // namespace qh
