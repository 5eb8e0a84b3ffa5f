#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <mutex>

namespace qh {

// The connections of each client address, over all workers of the server, so that one address
// cannot take every place.
class ClientLedger {
public:
    explicit ClientLedger(int perAddress) : mPerAddress(perAddress) {}
    // Taking the lock once more orders the workers' last counts before the ledger ends: their
    // threads' ends are waited for inside Qt, where a race tool does not see the order.
    ~ClientLedger() { const std::lock_guard lock(mMutex); }
    ClientLedger(const ClientLedger&) = delete;
    ClientLedger& operator=(const ClientLedger&) = delete;

    // Counts a new connection from the address, unless it has as many as it may.
    bool TryAdmit(const QHostAddress& address);
    void Leave(const QHostAddress& address);
    bool Full(const QHostAddress& address) const;

private:
    static QByteArray Key(const QHostAddress& address);

    const int mPerAddress;
    mutable std::mutex mMutex;
    QHash<QByteArray, int> mOpen;
};

} // namespace qh
