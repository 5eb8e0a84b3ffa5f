/*
 * Wraps incoming connections in GuardedSockets and keeps them within a limit per address and one
 * for this server. Where a limit is reached, MakeRoom cuts off an idle socket to free a place. An
 * entry in mSockets stands for one count in the ledger, which Gone or the destructor gives back,
 * so the ledger must outlive the server.
 */
#include "web/GuardedServer.h"

#include "web/ClientLedger.h"
#include "web/GuardedSocket.h"

#include <algorithm>
#include <unistd.h>

namespace qh {

GuardedServer::GuardedServer(const HttpLimits& limits, ClientLedger& ledger, qint64 outputBudget,
                             QObject* parent)
    : QTcpServer(parent), mLimits(limits), mLedger(ledger), mOutputBudget(outputBudget) {}

GuardedServer::~GuardedServer() {
    for (const Open& open : mSockets)
        mLedger.Leave(open.address);
}

bool GuardedServer::OverBudget() const {
    qint64 held = 0;
    for (const Open& open : mSockets)
        held += open.socket->bytesToWrite();
    return held >= mOutputBudget;
}

// With an address, only its own idle sockets may go; with null, those of any address. The lowest
// uselessOrder goes first.
bool GuardedServer::MakeRoom(const QHostAddress* address) {
    GuardedSocket* least = nullptr;
    for (const Open& open : mSockets) {
        if ((address && open.address != *address) || !open.socket->Idle())
            continue;
        if (!least || open.socket->uselessOrder() < least->uselessOrder())
            least = open.socket;
    }
    if (!least)
        return false;
    least->CutOff(); // gone from the list at once: its disconnect is told synchronously
    return true;
}

// Runs on disconnect and again on destruction. The second call finds no entry, so the count is
// given back once.
void GuardedServer::Gone(GuardedSocket* socket) {
    const auto found = std::find_if(mSockets.begin(), mSockets.end(),
                                    [socket](const Open& open) { return open.socket == socket; });
    if (found == mSockets.end())
        return;
    mLedger.Leave(found->address);
    mSockets.erase(found);
}

void GuardedServer::incomingConnection(qintptr descriptor) {
    auto* socket = new GuardedSocket(mLimits, this);
    if (!socket->setSocketDescriptor(descriptor)) {
        // The socket did not take the descriptor over, so it is closed by hand.
        delete socket;
        ::close(int(descriptor));
        return;
    }
    const QHostAddress address = socket->peerAddress();
    // TryAdmit comes last because it counts: a refusal by the earlier tests leaves nothing to
    // undo. It can still refuse if another user of the ledger took the freed place.
    const bool room = (!mLedger.Full(address) || MakeRoom(&address)) &&
                      (int(mSockets.size()) < mLimits.maxConnections || MakeRoom(nullptr)) &&
                      mLedger.TryAdmit(address);
    if (!room) {
        socket->Refused();
        socket->abort();
        delete socket;
        return;
    }
    mSockets.push_back({socket, address});
    connect(socket, &QAbstractSocket::disconnected, this, [this, socket] { Gone(socket); });
    // Covers a socket deleted without a disconnect; Gone only compares the pointer and does not
    // follow it.
    connect(socket, &QObject::destroyed, this,
            [this, socket] { Gone(static_cast<GuardedSocket*>(socket)); });
    addPendingConnection(socket);
}

} // namespace qh
