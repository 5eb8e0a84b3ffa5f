/*
 * Keeps one count of open connections per address under a mutex; a TryAdmit that returned true
 * needs one Leave to match.
 */
#include "web/ClientLedger.h"

namespace qh {

QByteArray ClientLedger::Key(const QHostAddress& address) {
    const Q_IPV6ADDR bytes = address.toIPv6Address(); // IPv4 as mapped: one key per client
    return QByteArray(reinterpret_cast<const char*>(bytes.c), sizeof bytes.c);
}

bool ClientLedger::TryAdmit(const QHostAddress& address) {
    const std::lock_guard lock(mMutex);
    int& open = mOpen[Key(address)];
    if (open >= mPerAddress)
        return false;
    ++open;
    return true;
}

void ClientLedger::Leave(const QHostAddress& address) {
    const std::lock_guard lock(mMutex);
    const auto found = mOpen.find(Key(address));
    if (found == mOpen.end())
        return;
    // The entry goes with the last connection, so addresses that have left take no room.
    if (--found.value() <= 0)
        mOpen.erase(found);
}

bool ClientLedger::Full(const QHostAddress& address) const {
    const std::lock_guard lock(mMutex);
    // Only a snapshot: the count may change once the lock is released, so TryAdmit decides.
    return mOpen.value(Key(address)) >= mPerAddress;
}

} // namespace qh
