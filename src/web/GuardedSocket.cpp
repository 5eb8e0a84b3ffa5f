#include "web/GuardedSocket.h"

#include "catalogdb/StopSignal.h"

#include <atomic>

namespace qh {

namespace {

std::atomic<int> gCutOff{0};

} // namespace

GuardedSocket::GuardedSocket(const HttpLimits& limits, QObject* parent)
    : QTcpSocket(parent), mLimits(limits), mReader(limits.maxRequestBytes) {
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

void GuardedSocket::Await(std::shared_ptr<StopSignal> stop) {
    mAwaited = std::move(stop);
    mDeadline.stop();
}

int GuardedSocket::CutOffCount() {
    return gCutOff.load();
}

void GuardedSocket::Answered() {
    mDeadline.start();
}

void GuardedSocket::Refused() {
    if (!mCounted)
        ++gCutOff;
    mCounted = true;
}

void GuardedSocket::CutOff() {
    Refused();
    mDeadline.stop();
    // Nothing more is read from this client; what it sent is dropped unanswered.
    disconnect(this, &QIODevice::readyRead, nullptr, nullptr);
    abort(); // emits disconnected, at which the socket is deleted
}

} // namespace qh
