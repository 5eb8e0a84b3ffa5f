#include "web/HttpWorker.h"

#include "web/GuardedSocket.h"
#include "web/Site.h"
#include "web/WebReply.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QUrl>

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
    case 404: return QByteArrayLiteral("Not Found");
    case 405: return QByteArrayLiteral("Method Not Allowed");
    case 503: return QByteArrayLiteral("Service Unavailable");
    default: return QByteArrayLiteral("Status");
    }
}

} // namespace

HttpWorker::HttpWorker(Site& site, QObject* parent) : QAbstractHttpServer(parent), mSite(site) {}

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

bool HttpWorker::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    const QHttpServerRequest::Method method = request.method();
    const bool head = method == QHttpServerRequest::Method::Head;
    if (method != QHttpServerRequest::Method::Get && !head) {
        WebReply reply;
        reply.status = 405;
        reply.revalidate = false;
        reply.body = QByteArrayLiteral(
            "<!DOCTYPE html>\n<html lang=\"de\"><head><meta charset=\"utf-8\"><title>Nicht "
            "erlaubt</title></head><body><p>Diese Seiten lassen sich nur lesen (GET, "
            "HEAD).</p></body></html>\n");
        Write(request, socket, reply, false);
        return true;
    }
    const QUrl url = request.url();
    WebRequest web;
    web.path = url.path(QUrl::FullyEncoded).toUtf8();
    web.query = WebRequest::ParseQuery(url.query(QUrl::FullyEncoded).toUtf8());
    Write(request, socket, mSite.Handle(web), head);
    return true;
}

void HttpWorker::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    WebReply reply;
    reply.status = 404;
    Write(request, socket, reply, false);
}

void HttpWorker::Write(const QHttpServerRequest& request, QTcpSocket* socket, const WebReply& reply,
                       bool head) {
    auto* guarded = qobject_cast<GuardedSocket*>(socket);
    const bool close = (guarded && guarded->closeAfterAnswer()) ||
                       request.value("connection").toLower().contains("close");
    int status = reply.status;
    QByteArray tag;
    if (reply.revalidate && status == 200) {
        tag = reply.etag.isEmpty() ? EntityTagOf(reply.body) : reply.etag;
        const QByteArray ifNoneMatch = request.value("if-none-match");
        if (!ifNoneMatch.isEmpty() && TagMatches(ifNoneMatch, tag))
            status = 304;
    }
    const bool withBody = !head && status != 304;

    QByteArray out;
    out.reserve(reply.body.size() + 1024);
    out += "HTTP/1.1 " + QByteArray::number(status) + ' ' + ReasonOf(status) + "\r\n";
    const auto header = [&out](const QByteArray& name, const QByteArray& value) {
        out += name + ": " + value + "\r\n";
    };
    if (status != 304) {
        header("Content-Type", reply.contentType);
        header("Content-Length", QByteArray::number(reply.body.size()));
    }
    if (!tag.isEmpty()) {
        header("ETag", tag);
        // Kept, but asked again every time: a change of the catalog shows at the next load.
        header("Cache-Control", "no-cache");
    } else {
        header("Cache-Control", "no-store");
    }
    if (!reply.location.isEmpty())
        header("Location", reply.location);
    if (reply.status == 405)
        header("Allow", "GET, HEAD");
    header("Content-Security-Policy", kSecurityPolicy);
    header("X-Content-Type-Options", "nosniff");
    header("X-Frame-Options", "DENY");
    header("Referrer-Policy", "same-origin");
    if (close)
        header("Connection", "close");
    out += "\r\n";
    if (withBody)
        out += reply.body;
    socket->write(out);
    if (guarded)
        guarded->Answered();
    if (close)
        socket->disconnectFromHost();
}

} // namespace qh
