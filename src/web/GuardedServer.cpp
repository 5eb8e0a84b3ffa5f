/*
 * Limits open connections to maxConnections and wraps each accepted descriptor in a GuardedSocket.
 */
#include "web/GuardedServer.h"

#include "web/GuardedSocket.h"

#include <unistd.h>

namespace qh {

GuardedServer::GuardedServer(const HttpLimits& limits, QObject* parent)
    : QTcpServer(parent), mLimits(limits) {}

void GuardedServer::incomingConnection(qintptr descriptor) {
    if (mOpen >= mLimits.maxConnections) {
        ::close(int(descriptor));
        return;
    }
    auto* socket = new GuardedSocket(mLimits, this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(int(descriptor));
        return;
    }
    ++mOpen;
    // The place is freed when the socket object is destroyed, not at disconnect, so sockets must
    // be deleted for new connections to get in.
    connect(socket, &QObject::destroyed, this, [this] { --mOpen; });
    addPendingConnection(socket);
}

} // namespace qh
