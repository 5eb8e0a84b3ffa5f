#pragma once

#include "web/HttpRequest.h"

#include <QByteArray>
#include <QString>

namespace qh {

// Reads HTTP/1.1 requests from the bytes a client sends, as they come, strictly: the request
// line "METHOD SP /origin-form SP HTTP/1.x", then "name: value" lines (no folded lines), ended
// by an empty line; CR LF or a bare LF ends a line. Anything else is refused with the status
// to answer, and the reader takes nothing more from that connection. A head longer than the
// bound is refused as soon as the byte beyond it arrives, so a client never makes it hold more.
class HttpRequestReader {
public:
    enum class Result {
        NeedMore,   // no complete request yet
        GotRequest, // `request` holds the next request
        Refused,    // the request is faulty; answer refusalStatus() and close
        Ended,      // the last request was read (Connection: close, HTTP/1.0, a body)
    };

    explicit HttpRequestReader(qsizetype maxHeadBytes) : mMaxHeadBytes(maxHeadBytes) {}

    // Appends what came from the client. Ignored once the reader has refused or ended.
    void Feed(const QByteArray& bytes);
    // Takes the next request off what has come, if it is complete. Requests sent one after the
    // other without waiting (pipelined) come out one per call, in order.
    Result Next(HttpRequest& request);

    // After Refused: 400, 414 (request line too long), 431 (head too long) or 505.
    int refusalStatus() const { return mRefusalStatus; }
    // After Refused: why, in German, for the answer's page.
    const QString& refusalReason() const { return mRefusalReason; }
    // Bytes received and not yet taken as a request.
    qsizetype buffered() const { return mBuffer.size(); }

private:
    Result Refuse(int status, const QString& reason);
    // One line of the head without its line end; false when it refused.
    bool TakeRequestLine(const QByteArray& line);
    bool TakeHeaderLine(const QByteArray& line);
    // Once the empty line is there: the checks that need the whole head.
    bool CheckWholeHead();

    qsizetype mMaxHeadBytes;
    QByteArray mBuffer;
    qsizetype mScanned = 0;   // bytes of mBuffer looked at
    qsizetype mLineStart = 0; // where the line being read begins
    bool mInHead = false;     // the request line has been read
    HttpRequest mRequest;
    Result mFinal = Result::NeedMore; // Refused or Ended once the reader is done
    int mRefusalStatus = 0;
    QString mRefusalReason;
};

} // namespace qh
