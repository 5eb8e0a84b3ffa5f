#include "catalogdb/server/ServerWatch.h"

#include <QTimer>
#include <libpq-fe.h>

namespace qh {

void ServerStore::DropSocketWatch() {
    delete mWatcher->notifier.data();
    mWatcher->notifier = nullptr; // said here too, so that no path reads a deleted one
}

void ServerStore::Listen() {
    mSession.ExecScript(QStringLiteral("LISTEN ") + mSession.Quote(QString::fromLatin1(kChannel)));
    WatchSocket();
}

void ServerStore::WatchSocket() {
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

void ServerStore::Watch(QObject* context, std::function<void(ServerEvent)> handler) {
    mWatcher->context = context;
    mWatcher->handler = std::move(handler);
    WatchSocket();
}

void ServerStore::Deliver(ServerEvent event, bool deferred) {
    if (!mWatcher->handler || !mWatcher->context)
        return;
    if (deferred) {
        // Found in the middle of a statement of some caller: told once that caller is done.
        QTimer::singleShot(0, mWatcher.get(), [this, event] { Deliver(event, false); });
        return;
    }
    if (event == ServerEvent::ChangedElsewhere && !ChangedSinceSeen())
        return;
    mWatcher->handler(event);
    // The notices of the time without a connection are lost; the counter tells what they said.
    if (event == ServerEvent::Reconnected && mChangeCounter.counting() && ChangedSinceSeen())
        mWatcher->handler(ServerEvent::ChangedElsewhere);
}

bool ServerStore::ChangedSinceSeen() {
    if (mSeenMark.isEmpty() || mSession.IsBroken())
        return true;
    QString now;
    if (AfterStatement(mChangeCounter.Read(mSession, mReadOnly, now)) != 0)
        return true;
    return now != mSeenMark;
}

void ServerStore::CheckNotifications(bool deferred) {
    pg_conn* conn = mSession.handle();
    if (!conn)
        return;
    bool elsewhere = false;
    while (PGnotify* notify = PQnotifies(conn)) {
        elsewhere = elsewhere || notify->be_pid != PQbackendPID(conn);
        PQfreemem(notify);
    }
    if (elsewhere)
        Deliver(ServerEvent::ChangedElsewhere, deferred);
}

void ServerStore::SocketReadable() {
    pg_conn* conn = mSession.handle();
    if (!conn)
        return;
    if (PQconsumeInput(conn) == 0 || mSession.IsBroken()) {
        // The socket is closed now; its number may soon belong to something else.
        mWatcher->notifier->setEnabled(false);
        mWatcher->notifier->deleteLater();
        mMayReconnect = false;
        Deliver(ServerEvent::ConnectionLost, false);
        return;
    }
    CheckNotifications(false);
}

} // namespace qh
