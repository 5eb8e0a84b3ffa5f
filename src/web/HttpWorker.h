#pragma once

#include <QAbstractHttpServer>

namespace qh {

class Site;
struct WebReply;

// The HTTP side of one worker: GET and HEAD only, every answer with the headers that keep a
// browser safe (a Content-Security-Policy without inline scripts among them), and 304 for a
// page that is still as the browser has it.
class HttpWorker final : public QAbstractHttpServer {
    Q_OBJECT
public:
    HttpWorker(Site& site, QObject* parent);

    // Whether an If-None-Match header names the tag.
    static bool TagMatches(const QByteArray& ifNoneMatch, const QByteArray& tag);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    void Write(const QHttpServerRequest& request, QTcpSocket* socket, const WebReply& reply,
               bool head);

    Site& mSite;
};

} // namespace qh
