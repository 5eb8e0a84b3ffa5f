#include "web/GuardedSocket.h"

#include <atomic>

namespace qh {

namespace {

std::atomic<int> gCutOff{0};

// Whether a request line ends in HTTP/1.0: such a client expects the connection to end with
// the answer unless it asks to keep it.
bool IsHttp10(const QByteArray& head) {
    const qsizetype end = head.indexOf("\r\n");
    return end > 0 && head.left(end).endsWith("HTTP/1.0");
}

} // namespace

GuardedSocket::GuardedSocket(const HttpLimits& limits, QObject* parent)
    : QTcpSocket(parent), mLimits(limits) {
    // The socket itself never holds more than a request may be.
    setReadBufferSize(mLimits.maxRequestBytes + 1);
    mDeadline.setSingleShot(true);
    mDeadline.setInterval(mLimits.requestTimeoutMs);
    connect(&mDeadline, &QTimer::timeout, this, &GuardedSocket::CutOff);
    // Connected first, so it sees every byte before the HTTP server reads it.
    connect(this, &QIODevice::readyRead, this, &GuardedSocket::Arrived);
    // A client that reads a long answer has its time for as long as it keeps reading.
    connect(this, &QIODevice::bytesWritten, this, [this] {
        if (bytesToWrite() > 0)
            mDeadline.start();
    });
    mDeadline.start();
}

int GuardedSocket::CutOffCount() {
    return gCutOff.load();
}

void GuardedSocket::Arrived() {
    if (mUnanswered == 0) {
        const QByteArray head = peek(512);
        mCloseAfterAnswer = IsHttp10(head) && !head.toLower().contains("keep-alive");
    }
    mUnanswered += bytesAvailable();
    if (mUnanswered > mLimits.maxRequestBytes || bytesToWrite() > mLimits.maxUnreadBytes)
        CutOff();
}

void GuardedSocket::Answered() {
    // A long answer is no fault of the client's; asking for more while it lies unread is.
    mUnanswered = 0;
    mDeadline.start();
}

void GuardedSocket::CutOff() {
    ++gCutOff;
    mDeadline.stop();
    // Nothing more is read from this client; what it sent is dropped unanswered.
    disconnect(this, &QIODevice::readyRead, nullptr, nullptr);
    abort(); // the HTTP server lets go of it when it hears of the disconnection
}

} // namespace qh
