#pragma once

#include <QObject>

namespace qh {

class GuardedServer;
class GuardedSocket;
class Site;
struct HttpRequest;
struct WebReply;

// The HTTP side of one worker: reads each client's requests with HttpRequestReader, answers GET
// and HEAD from the pages and nothing else, every answer with the headers that keep a browser
// safe (a Content-Security-Policy without inline scripts among them), and 304 for a page that is
// still as the browser has it. Event-driven: a slow client costs a socket, never a thread.
class HttpWorker final : public QObject {
    Q_OBJECT
public:
    HttpWorker(Site& site, QObject* parent);

    // Answers every client the server accepts from now on.
    void Serve(GuardedServer* server);

    // Whether an If-None-Match header names the tag.
    static bool TagMatches(const QByteArray& ifNoneMatch, const QByteArray& tag);

private:
    void Accept(GuardedSocket* socket);
    // Answers the requests that have come, in order, while the client reads its answers, and
    // sends the answers off.
    void Read(GuardedSocket* socket);
    void AnswerWhatHasCome(GuardedSocket* socket);
    void Answer(GuardedSocket* socket, const HttpRequest& request);
    void Refuse(GuardedSocket* socket, int status, const QString& reason);
    // `request` is null for a refusal; `close` ends the connection after the answer.
    void Write(GuardedSocket* socket, const WebReply& reply, const HttpRequest* request, bool head,
               bool close);

    Site& mSite;
    bool mFlushing = false; // a flush of Read's own reports bytesWritten: no Read within Read
};

} // namespace qh
