#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace qh::test {

// One answer of the web view as a client reads it off the wire.
struct HttpAnswer {
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QByteArray header(const char* name) const { return headers.value(QByteArray(name)); }
};

// A plain TCP connection to the server on 127.0.0.1, blocking, with a bound on every wait so
// that a server that stays silent fails the test instead of hanging it.
class RawConnection {
public:
    // From the loopback address `from` (another than 127.0.0.1 plays another client machine),
    // with a receive buffer of that size when given (a client that takes little at a time).
    explicit RawConnection(quint16 port, const char* from = nullptr, int receiveBuffer = 0);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return mFd >= 0; }
    bool Send(const QByteArray& bytes);
    // A small send buffer: a long request then goes only as fast as the server takes it in.
    void LimitSendBuffer(int bytes);
    // Waits, within the bound, until the server has sent something (or closed).
    bool SomethingCame();
    // Ends the client's side of the connection, as a client with nothing more to ask may.
    void EndSending();
    // Reads one answer; `head` says it has no body whatever its Content-Length says. False when
    // the connection ends first or nothing complete comes within the bound.
    bool Read(HttpAnswer& answer, bool head = false);
    // Whether the server closes (or resets) the connection, waiting for it within the bound;
    // what came before is dropped, or kept in `received`.
    bool ClosedByServer(QByteArray* received = nullptr);

private:
    int mFd = -1;
    QByteArray mPending;
};

// The headings of a search page's hits, as they stand (the found text marked) or as they read.
QStringList HitsOf(const QString& body, bool withMarks = false);

// The text of each <pre> of a page as a browser reads it: a line break right after the start
// tag belongs to the markup, not to the text; tags go, character references are decoded.
QStringList PreTexts(const QString& body);

// GET (or another method) on a fresh connection.
HttpAnswer Request(quint16 port, const QByteArray& method, const QByteArray& path,
                   const QByteArray& extraHeaders = QByteArray());
HttpAnswer Get(quint16 port, const QByteArray& path, const QByteArray& extraHeaders = QByteArray());

} // namespace qh::test
