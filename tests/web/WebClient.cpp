/*
 * Blocking HTTP client over raw sockets, plus helpers that pull hit headings and preformatted text
 * out of returned pages with regular expressions. A request is sent as literal bytes; the reader
 * then collects input in a buffer that belongs to the connection and cuts one answer at a time off
 * its front. Bytes past that answer stay for the next read, so several requests may go out at once
 * and their answers be read in order. Waits for input are bounded one by one, not as a total.
 */
#include "WebClient.h"

#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qh::test {

namespace {

// A bound for a server that misbehaves, not a time anything waits for when it works.
constexpr int kBoundMs = 20000;

} // namespace

RawConnection::RawConnection(quint16 port, const char* from, int receiveBuffer)
    : mFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    // Set before connecting, since TCP agrees on window scaling during the handshake.
    if (mFd >= 0 && receiveBuffer > 0)
        ::setsockopt(mFd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in own{};
    own.sin_family = AF_INET;
    // Port 0 stays in the address, so the kernel picks a free local port.
    if (mFd >= 0 && from && ::inet_pton(AF_INET, from, &own.sin_addr) == 1 &&
        ::bind(mFd, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0) {
        ::close(mFd);
        mFd = -1;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (mFd >= 0 && ::connect(mFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(mFd);
        mFd = -1;
    }
}

RawConnection::~RawConnection() {
    if (mFd >= 0)
        ::close(mFd);
}

// One call may take only part of the bytes, so the loop goes on from what was sent. MSG_NOSIGNAL
// turns a connection closed by the peer into a false result instead of a SIGPIPE that would end
// the test process.
bool RawConnection::Send(const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n =
            ::send(mFd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

void RawConnection::LimitSendBuffer(int bytes) {
    ::setsockopt(mFd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

bool RawConnection::SomethingCame() {
    pollfd p{mFd, POLLIN, 0};
    // A hangup or an error also makes poll return a positive count, so a closed connection counts
    // too.
    return ::poll(&p, 1, kBoundMs) > 0;
}

void RawConnection::EndSending() {
    ::shutdown(mFd, SHUT_WR);
}

bool RawConnection::Read(HttpAnswer& answer, bool head) {
    answer = HttpAnswer{};
    qsizetype headEnd = -1;
    qsizetype length = -1;
    for (;;) {
        // The head is parsed once, when its blank line has arrived; later rounds only wait for the
        // rest of the body.
        if (headEnd < 0 && (headEnd = mPending.indexOf("\r\n\r\n")) >= 0) {
            const QList<QByteArray> lines = mPending.left(headEnd).split('\n');
            const QList<QByteArray> status = lines.value(0).split(' ');
            answer.status = status.value(1).toInt();
            for (int i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines.at(i).trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon > 0)
                    answer.headers.insert(line.left(colon).trimmed().toLower(),
                                          line.mid(colon + 1).trimmed());
            }
            // HEAD and 304 answers may name a length without sending a body; waiting for those
            // bytes would run into the bound. A missing Content-Length reads as 0.
            length =
                head || answer.status == 304 ? 0 : answer.header("content-length").toLongLong();
        }
        // With headEnd 40 and length 5, 49 bytes are needed: the body starts at 44, and byte 49 on
        // belongs to the next answer.
        if (headEnd >= 0 && mPending.size() >= headEnd + 4 + length) {
            answer.body = mPending.mid(headEnd + 4, length);
            mPending.remove(0, headEnd + 4 + length);
            return true;
        }
        pollfd p{mFd, POLLIN, 0};
        if (::poll(&p, 1, kBoundMs) <= 0)
            return false;
        char buffer[65536];
        const ssize_t n = ::recv(mFd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        mPending.append(buffer, n);
    }
}

bool RawConnection::ClosedByServer(QByteArray* received) {
    // Starts with what earlier reads left over.
    if (received)
        *received = mPending;
    for (;;) {
        pollfd p{mFd, POLLIN, 0};
        if (::poll(&p, 1, kBoundMs) <= 0)
            return false;
        char buffer[65536];
        const ssize_t n = ::recv(mFd, buffer, sizeof buffer, 0);
        // Zero is an orderly close, a negative value an error such as a reset; both count as
        // closed.
        if (n <= 0)
            return true;
        if (received)
            received->append(buffer, n);
    }
}

HttpAnswer Request(quint16 port, const QByteArray& method, const QByteArray& path,
                   const QByteArray& extraHeaders) {
    RawConnection connection(port);
    HttpAnswer answer;
    if (!connection.Send(method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders +
                         "Connection: close\r\n\r\n"))
        return answer;
    // If this fails before a complete head, the status stays 0; after it, status and headers are
    // set but the body is empty.
    connection.Read(answer, method == "HEAD");
    return answer;
}

HttpAnswer Get(quint16 port, const QByteArray& path, const QByteArray& extraHeaders) {
    return Request(port, "GET", path, extraHeaders);
}

QStringList HitsOf(const QString& body, bool withMarks) {
    QStringList hits;
    const QRegularExpression link(
        QStringLiteral("<h3 class=\"treffer-titel\"><a href=\"[^\"]*\">(.*?)</a></h3>"));
    for (auto it = link.globalMatch(body); it.hasNext();) {
        QString hit = it.next().captured(1);
        if (!withMarks)
            hit.remove(QStringLiteral("<mark>")).remove(QStringLiteral("</mark>"));
        hits << hit;
    }
    return hits;
}

QStringList PreTexts(const QString& body) {
    QStringList texts;
    static const QRegularExpression pre(QStringLiteral("<pre[^>]*>(.*?)</pre>"),
                                        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]+>"));
    for (auto it = pre.globalMatch(body); it.hasNext();) {
        QString text = it.next().captured(1);
        if (text.startsWith(QLatin1Char('\n')))
            text.remove(0, 1);
        // Tags go before decoding, or a decoded "&lt;b&gt;" would be removed as a tag. "&amp;"
        // comes last, so "&amp;lt;" gives "&lt;" and not "<".
        text.remove(tags)
            .replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&#39;"), QLatin1String("'"))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        texts << text;
    }
    return texts;
}

} // namespace qh::test
