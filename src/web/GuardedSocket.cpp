#include "web/GuardedSocket.h"

#include "catalogdb/StopSignal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <sys/socket.h>
#include <sys/uio.h>

namespace qh {

namespace {

std::atomic<int> gCutOff{0};
std::atomic<int> gHeldBack{0};
// The order of the events that make a connection useful; one thread's sockets only compare
// among themselves, so a shared count serves all.
std::atomic<quint64> gUseful{0};

// What a closing connection takes in from a client before it gives up on a clean end, and how
// long it waits for the client's next bytes or its close.
constexpr qint64 kLongestDrain = qint64{1} * 1024 * 1024;
constexpr int kDrainMs = 2000;

} // namespace

GuardedSocket::GuardedSocket(const HttpLimits& limits, QObject* parent)
    : QTcpSocket(parent), mLimits(limits), mReader(limits.maxRequestBytes), mUsefulAt(++gUseful) {
    // The socket itself never holds more than a request may be: a client that sends while its
    // answers lie unread is held back by TCP, not by memory of ours.
    setReadBufferSize(mLimits.maxRequestBytes + 1);
    mDeadline.setSingleShot(true);
    mDeadline.setInterval(mLimits.requestTimeoutMs);
    connect(&mDeadline, &QTimer::timeout, this, &GuardedSocket::CutOff);
    // A client that reads a long answer has its time for as long as it keeps reading.
    connect(this, &QIODevice::bytesWritten, this, [this] {
        if (bytesToWrite() > 0)
            mDeadline.start();
        else if (mClosing)
            Linger();
    });
    mDeadline.start();
    // A client that goes away stops what it waits for.
    connect(this, &QAbstractSocket::disconnected, this, [this] {
        if (mAwaited)
            mAwaited->Stop();
    });
}

GuardedSocket::~GuardedSocket() {
    if (mAwaited)
        mAwaited->Stop();
}

void GuardedSocket::Send(QByteArrayView head, QByteArrayView body) {
    qint64 sent = 0;
    // Nearly every answer fits into the connection at once: it goes without arming the socket's
    // write notifier and disarming it again, each a call into the event dispatcher, and head and
    // body go together without being copied into one.
    if (bytesToWrite() == 0 && state() == QAbstractSocket::ConnectedState) {
        std::array<iovec, 2> parts{{{const_cast<char*>(head.data()), size_t(head.size())},
                                    {const_cast<char*>(body.data()), size_t(body.size())}}};
        msghdr message{};
        message.msg_iov = parts.data();
        message.msg_iovlen = body.isEmpty() ? 1 : 2;
        const ssize_t written =
            ::sendmsg(int(socketDescriptor()), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written > 0)
            sent = written;
    }
    // The rest, or all when the connection failed: the socket then finds the failure itself.
    if (sent < head.size())
        write(head.data() + sent, head.size() - sent);
    const qint64 bodySent = std::max<qint64>(0, sent - head.size());
    if (bodySent < body.size())
        write(body.data() + bodySent, body.size() - bodySent);
}

void GuardedSocket::Await(std::shared_ptr<StopSignal> stop) {
    mAwaited = std::move(stop);
    mDeadline.stop();
}

void GuardedSocket::HoldBack() {
    ++gHeldBack;
    mHeldBack = true;
    mDeadline.stop();
}

void GuardedSocket::GoOn() {
    mHeldBack = false;
    mDeadline.start();
}

int GuardedSocket::CutOffCount() {
    return gCutOff.load();
}

int GuardedSocket::HeldBackCount() {
    return gHeldBack.load();
}

void GuardedSocket::Answered() {
    mAnsweredOnce = true;
    mUsefulAt = ++gUseful;
    mDeadline.start();
}

void GuardedSocket::Refused() {
    if (!mCounted)
        ++gCutOff;
    mCounted = true;
}

bool GuardedSocket::Idle() const {
    if (state() != QAbstractSocket::ConnectedState || bytesToWrite() != 0)
        return false;
    // Closing with its answer out: what the client still sends is only taken in.
    return mClosing || (!mAwaited && !mHeldBack);
}

void GuardedSocket::CutOff() {
    Refused();
    mDeadline.stop();
    // Nothing more is read from this client; what it sent is dropped unanswered.
    disconnect(this, &QIODevice::readyRead, nullptr, nullptr);
    abort(); // emits disconnected, at which the socket is deleted
}

void GuardedSocket::CloseAfterAnswer() {
    if (mClosing)
        return;
    mClosing = true;
    // No further request is answered: what comes is only taken in.
    disconnect(this, &QIODevice::readyRead, nullptr, nullptr);
    if (bytesToWrite() == 0)
        Linger();
}

void GuardedSocket::Linger() {
    if (state() != QAbstractSocket::ConnectedState)
        return;
    // Closed with unread bytes, the connection would end with a reset, and a client that is
    // still sending its (too large) request might lose the answer. So the sending side ends
    // first, and the client's bytes are taken in until it closes its side, within bounds.
    ::shutdown(int(socketDescriptor()), SHUT_WR);
    mDeadline.stop();
    mDeadline.disconnect();
    connect(&mDeadline, &QTimer::timeout, this, [this] { abort(); });
    mDeadline.start(kDrainMs);
    const auto drain = [this] {
        const qint64 taken = readAll().size();
        mDrained += taken;
        if (mDrained > kLongestDrain)
            abort();
        else if (taken > 0)
            mDeadline.start(kDrainMs); // a client still sending has its time from its last bytes
    };
    connect(this, &QIODevice::readyRead, this, drain);
    drain();
}

} // namespace qh
