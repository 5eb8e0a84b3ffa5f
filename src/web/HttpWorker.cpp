#include "web/HttpWorker.h"

#include "catalogdb/StopSignal.h"
#include "web/GuardedServer.h"
#include "web/GuardedSocket.h"
#include "web/Gzip.h"
#include "web/HtmlText.h"
#include "web/HttpRequestReader.h"
#include "web/PageFrame.h"
#include "web/SearchPool.h"
#include "web/Site.h"
#include "web/WebReply.h"
#include "web/WebRequest.h"

#include <QPointer>
#include <QTimer>
#include <optional>

namespace qh {

namespace {

// Scripts and styles come from the program's own files only; nothing may frame the pages.
const QByteArray kSecurityPolicy = QByteArrayLiteral(
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'");

QByteArray ReasonOf(int status) {
    switch (status) {
    case 200: return QByteArrayLiteral("OK");
    case 302: return QByteArrayLiteral("Found");
    case 304: return QByteArrayLiteral("Not Modified");
    case 400: return QByteArrayLiteral("Bad Request");
    case 404: return QByteArrayLiteral("Not Found");
    case 405: return QByteArrayLiteral("Method Not Allowed");
    case 413: return QByteArrayLiteral("Content Too Large");
    case 414: return QByteArrayLiteral("URI Too Long");
    case 431: return QByteArrayLiteral("Request Header Fields Too Large");
    case 503: return QByteArrayLiteral("Service Unavailable");
    case 505: return QByteArrayLiteral("HTTP Version Not Supported");
    default: return QByteArrayLiteral("Status");
    }
}

// Bodies shorter than this go as they are: gzip's frame would eat what it saves.
constexpr qsizetype kSmallestCompressed = 256;

// A short page for an answer of the HTTP layer's own; never revalidated.
WebReply Notice(int status, const QString& title, const QString& text) {
    return BarePage(status, title, text);
}

// The tag of a body's compressed form: another representation, another tag.
QByteArray CompressedTag(const QByteArray& tag) {
    if (tag.endsWith('"'))
        return tag.left(tag.size() - 1) + "-gz\"";
    return tag + "-gz";
}

// The search pool has no room: as many searches run and wait as it takes.
WebReply TooManySearches(int retryAfter) {
    WebReply reply = Notice(503, QStringLiteral("Zu viele Suchen"),
                            QStringLiteral("Gerade laufen so viele Suchen, wie der Server auf "
                                           "einmal annimmt. Bitte in %1 Sekunden noch einmal "
                                           "suchen.")
                                .arg(retryAfter));
    reply.retryAfter = retryAfter;
    return reply;
}

WebReply SearchTookTooLong(int limitMs) {
    const int seconds = (limitMs + 999) / 1000;
    return Notice(503, QStringLiteral("Suche abgebrochen"),
                  QStringLiteral("Die Suche hat länger als %1 gedauert und wurde abgebrochen. Ein "
                                 "längerer Suchtext oder weniger Felder finden schneller.")
                      .arg(seconds == 1 ? QStringLiteral("eine Sekunde")
                                        : QStringLiteral("%1 Sekunden").arg(seconds)));
}

} // namespace

HttpWorker::HttpWorker(Site& site, SearchPool* searches, const HttpLimits& limits, QObject* parent)
    : QObject(parent), mSite(site), mSearches(searches), mLimits(limits) {}

bool HttpWorker::TagMatches(const QByteArray& ifNoneMatch, const QByteArray& tag) {
    for (QByteArray candidate : ifNoneMatch.split(',')) {
        candidate = candidate.trimmed();
        if (candidate == "*")
            return true;
        if (candidate.startsWith("W/"))
            candidate = candidate.mid(2); // a weak comparison is what If-None-Match asks for
        if (candidate == tag)
            return true;
    }
    return false;
}

void HttpWorker::Serve(GuardedServer* server) {
    mServer = server;
    connect(server, &QTcpServer::newConnection, this, [this, server] {
        while (server->hasPendingConnections())
            Accept(static_cast<GuardedSocket*>(server->nextPendingConnection()));
    });
}

void HttpWorker::Accept(GuardedSocket* socket) {
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QIODevice::readyRead, this, [this, socket] { Read(socket); });
    // Answers held back for a client that did not read go on once it has; and what a client
    // read, or a client gone, may leave room in the budget for the clients held back.
    connect(socket, &QIODevice::bytesWritten, this, [this, socket] {
        if (mFlushing)
            return;
        if (!socket->Backlogged())
            Read(socket);
        GoOnWithHeldBack();
    });
    connect(socket, &QAbstractSocket::disconnected, this, [this] {
        QMetaObject::invokeMethod(this, &HttpWorker::GoOnWithHeldBack, Qt::QueuedConnection);
    });
    Read(socket);
}

void HttpWorker::GoOnWithHeldBack() {
    while (!mHeldBack.isEmpty() && !mServer->OverBudget()) {
        const QPointer<GuardedSocket> socket = mHeldBack.takeFirst();
        if (!socket)
            continue;
        socket->GoOn();
        Read(socket);
    }
}

void HttpWorker::Read(GuardedSocket* socket) {
    if (socket->ready())
        return;
    socket->SetReady(true);
    mReady.emplace_back(socket);
    // Posted rather than timed: the posted call comes before the next look at the sockets with
    // any event dispatcher, so a client that closed after its request still finds its socket
    // open for the answer.
    if (!mServingPosted) {
        mServingPosted = true;
        QMetaObject::invokeMethod(this, &HttpWorker::ServeReady, Qt::QueuedConnection);
    }
}

void HttpWorker::ServeReady() {
    mServingPosted = false;
    std::vector<QPointer<GuardedSocket>> ready;
    ready.swap(mReady);
    // The catalog is looked at with the first request answered, once for all: every request
    // answered now was read before that, as no socket reads while they are served.
    mLookedAtCatalog = false;
    for (const QPointer<GuardedSocket>& socket : ready) {
        if (!socket)
            continue;
        socket->SetReady(false);
        Serve(socket);
    }
}

void HttpWorker::Serve(GuardedSocket* socket) {
    for (;;) {
        AnswerWhatHasCome(socket);
        if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() == 0)
            return;
        // Out at once, not at the next turn of the event loop: a client that ends its side of
        // the connection after its request would otherwise lose the answer, as the socket
        // closes when it sees that end.
        const qint64 before = socket->bytesToWrite();
        mFlushing = true;
        socket->flush();
        mFlushing = false;
        if (socket->bytesToWrite() == before || socket->Backlogged())
            return; // the next bytesWritten goes on
    }
}

void HttpWorker::AnswerWhatHasCome(GuardedSocket* socket) {
    HttpRequestReader& reader = socket->reader();
    while (socket->state() == QAbstractSocket::ConnectedState && !socket->Backlogged() &&
           !socket->awaited() && !socket->heldBack() && !socket->closing()) {
        // The answers held for clients fill the budget: this client's request waits for room.
        if (mServer && mServer->OverBudget() &&
            (reader.buffered() > 0 || socket->bytesAvailable() > 0)) {
            socket->HoldBack();
            mHeldBack.push_back(socket);
            return;
        }
        HttpRequest request;
        switch (reader.Next(request)) {
        case HttpRequestReader::Result::NeedMore:
            if (socket->bytesAvailable() <= 0)
                return;
            reader.Feed(socket->readAll());
            break;
        case HttpRequestReader::Result::GotRequest: Answer(socket, request); break;
        case HttpRequestReader::Result::Refused:
            Refuse(socket, reader.refusalStatus(), reader.refusalReason());
            return;
        case HttpRequestReader::Result::Ended: return;
        }
    }
}

void HttpWorker::Answer(GuardedSocket* socket, const HttpRequest& request) {
    const bool head = request.method == "HEAD";
    // A body is never read, so the connection cannot carry another request after it.
    const bool close = !request.keepAlive || request.bodyFollows;
    if (request.method != "GET" && !head) {
        Write(socket,
              Notice(405, QStringLiteral("Nicht erlaubt"),
                     QStringLiteral("Diese Seiten lassen sich nur lesen (GET, HEAD).")),
              &request, false, close);
        return;
    }
    if (request.bodyFollows) {
        socket->Refused();
        Write(socket,
              Notice(413, QStringLiteral("Anfrage abgelehnt"),
                     QStringLiteral("Anfragen mit Inhalt werden nicht angenommen.")),
              &request, false, true);
        return;
    }
    WebRequest web;
    web.path = request.path;
    web.query = WebRequest::ParseQuery(request.query);
    if (mSearches && Site::RunsASearch(web)) {
        StartSearch(socket, request, web, head, close);
        return;
    }
    if (!mLookedAtCatalog) {
        mSite.Refresh();
        mLookedAtCatalog = true;
    }
    Write(socket, mSite.Answer(web), &request, head, close);
}

void HttpWorker::StartSearch(GuardedSocket* socket, const HttpRequest& request,
                             const WebRequest& web, bool head, bool close) {
    auto stop = std::make_shared<StopSignal>();
    const QPointer<GuardedSocket> client(socket);
    const bool queued = mSearches->Submit(
        web, stop, [this, client, stop, request, head, close](std::optional<WebReply> reply) {
            // From a search thread: the answer waits in the mailbox, and this worker's thread
            // takes it from there. The queued call carries nothing but the worker, so that no
            // part of the answer is handed over through the event queue's own bookkeeping.
            {
                const std::lock_guard lock(mFinishedMutex);
                mFinished.push_back({client, stop, std::move(reply), request, head, close});
            }
            QMetaObject::invokeMethod(
                this, [this] { TakeFinishedSearches(); }, Qt::QueuedConnection);
        });
    if (!queued) {
        Write(socket, TooManySearches(mLimits.retryAfterSeconds), &request, head, close);
        return;
    }
    socket->Await(stop);
    QTimer::singleShot(mLimits.searchTimeLimitMs, socket,
                       [this, socket, stop, request, head, close] {
                           if (socket->awaited() != stop)
                               return;
                           stop->Stop();
                           FinishSearch(socket, stop, SearchTookTooLong(mLimits.searchTimeLimitMs),
                                        request, head, close);
                       });
}

void HttpWorker::TakeFinishedSearches() {
    std::vector<FinishedSearch> finished;
    {
        const std::lock_guard lock(mFinishedMutex);
        finished.swap(mFinished);
    }
    for (FinishedSearch& search : finished) {
        if (search.client)
            FinishSearch(search.client, search.stop,
                         search.reply ? *search.reply : TooManySearches(mLimits.retryAfterSeconds),
                         search.request, search.head, search.close);
    }
}

void HttpWorker::FinishSearch(GuardedSocket* socket, const std::shared_ptr<StopSignal>& stop,
                              const WebReply& reply, const HttpRequest& request, bool head,
                              bool close) {
    if (socket->awaited() != stop)
        return; // answered already, at its time limit
    socket->AwaitedCame();
    Write(socket, reply, &request, head, close);
    Read(socket); // the requests that came meanwhile
}

void HttpWorker::Refuse(GuardedSocket* socket, int status, const QString& reason) {
    socket->Refused();
    Write(socket, Notice(status, QStringLiteral("Anfrage abgelehnt"), reason), nullptr, false,
          true);
}

void HttpWorker::Write(GuardedSocket* socket, const WebReply& reply, const HttpRequest* request,
                       bool head, bool close) {
    // Compressed where the client takes gzip and it is worth it.
    const bool compressible =
        IsCompressible(reply.contentType) && reply.body.size() >= kSmallestCompressed;
    QByteArray gzipped;
    if (compressible && request && AcceptsGzip(request->Header("accept-encoding")))
        gzipped = reply.gzipBody.isEmpty() ? Gzip(reply.body) : reply.gzipBody;
    const bool zipped = !gzipped.isEmpty() && gzipped.size() < reply.body.size();
    const QByteArray& body = zipped ? gzipped : reply.body;

    int status = reply.status;
    QByteArray tag;
    if (reply.revalidate && status == 200) {
        tag = reply.etag.isEmpty() ? EntityTagOf(reply.body) : reply.etag;
        if (zipped)
            tag = CompressedTag(tag);
        const QByteArray ifNoneMatch = request ? request->Header("if-none-match") : QByteArray();
        if (!ifNoneMatch.isEmpty() && TagMatches(ifNoneMatch, tag))
            status = 304;
    }
    const bool withBody = !head && status != 304;

    QByteArray out;
    out.reserve(1024);
    out += "HTTP/1.1 " + QByteArray::number(status) + ' ' + ReasonOf(status) + "\r\n";
    const auto header = [&out](QByteArrayView name, QByteArrayView value) {
        out.append(name).append(": ").append(value).append("\r\n");
    };
    if (status != 304) {
        header("Content-Type", reply.contentType);
        header("Content-Length", QByteArray::number(body.size()));
        if (zipped)
            header("Content-Encoding", "gzip");
    }
    if (compressible)
        header("Vary", "Accept-Encoding");
    if (!tag.isEmpty())
        header("ETag", tag);
    if (reply.maxAgeSeconds > 0) {
        header("Cache-Control",
               QByteArray("public, max-age=" + QByteArray::number(reply.maxAgeSeconds) +
                          (reply.immutable ? ", immutable" : "")));
    } else if (!tag.isEmpty()) {
        // Kept, but asked again every time: a change of the catalog shows at the next load.
        header("Cache-Control", "no-cache");
    } else {
        header("Cache-Control", "no-store");
    }
    if (!reply.location.isEmpty())
        header("Location", reply.location);
    if (reply.status == 405)
        header("Allow", "GET, HEAD");
    if (reply.retryAfter > 0)
        header("Retry-After", QByteArray::number(reply.retryAfter));
    header("Content-Security-Policy", kSecurityPolicy);
    header("X-Content-Type-Options", "nosniff");
    header("X-Frame-Options", "DENY");
    header("Referrer-Policy", "same-origin");
    if (close)
        header("Connection", "close");
    else if (request && request->minorVersion == 0)
        header("Connection", "keep-alive"); // an HTTP/1.0 client asked to keep it
    out += "\r\n";
    socket->Send(out, withBody ? QByteArrayView(body) : QByteArrayView());
    socket->Answered();
    if (close)
        socket->CloseAfterAnswer();
}

} // namespace qh
