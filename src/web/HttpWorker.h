#pragma once

#include "web/HttpLimits.h"
#include "web/HttpRequest.h"
#include "web/WebReply.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace qh {

class GuardedServer;
class GuardedSocket;
class SearchPool;
class Site;
class StopSignal;
struct WebRequest;

// The HTTP side of one worker: reads each client's requests with HttpRequestReader, answers GET
// and HEAD from the pages and nothing else, every answer with the headers that keep a browser
// safe (a Content-Security-Policy without inline scripts among them), and 304 for a page that is
// still as the browser has it. Event-driven: a slow client costs a socket, never a thread. The
// clients whose requests came in one turn of the event loop are answered together after it,
// from one look at the catalog, which each of their requests came before. A search goes to the
// search pool (when there is one), and the client's later requests wait for its answer while
// every other client is served.
class HttpWorker final : public QObject {
    Q_OBJECT
public:
    HttpWorker(Site& site, SearchPool* searches, const HttpLimits& limits, QObject* parent);

    // Answers every client the server accepts from now on.
    void Serve(GuardedServer* server);

    // Whether an If-None-Match header names the tag.
    static bool TagMatches(const QByteArray& ifNoneMatch, const QByteArray& tag);

private:
    void Accept(GuardedSocket* socket);
    // The client may have something to answer: it is served with the others after this turn of
    // the event loop.
    void Read(GuardedSocket* socket);
    // Serves the clients that Read put aside, after one look at the catalog.
    void ServeReady();
    // Answers the requests that have come, in order, while the client reads its answers, and
    // sends the answers off.
    void Serve(GuardedSocket* socket);
    // Answers the clients held back for room in the budget, while there is room.
    void GoOnWithHeldBack();
    void AnswerWhatHasCome(GuardedSocket* socket);
    void Answer(GuardedSocket* socket, const HttpRequest& request);
    void Refuse(GuardedSocket* socket, int status, const QString& reason);
    // Hands the search to the pool, or answers 503 when the pool has no room.
    void StartSearch(GuardedSocket* socket, const HttpRequest& request, const WebRequest& web,
                     bool head, bool close);
    // The answers the search threads left in the mailbox, each to its client.
    void TakeFinishedSearches();
    // The search's answer, or what says why there is none; nothing when the client has its
    // answer already.
    void FinishSearch(GuardedSocket* socket, const std::shared_ptr<StopSignal>& stop,
                      const WebReply& reply, const HttpRequest& request, bool head, bool close);
    // `request` is null for a refusal; `close` ends the connection after the answer.
    void Write(GuardedSocket* socket, const WebReply& reply, const HttpRequest* request, bool head,
               bool close);

    Site& mSite;
    SearchPool* mSearches;
    GuardedServer* mServer = nullptr;
    QList<QPointer<GuardedSocket>> mHeldBack;
    std::vector<QPointer<GuardedSocket>> mReady; // to be served after this turn
    bool mServingPosted = false;
    bool mLookedAtCatalog = false; // in this turn's serving
    HttpLimits mLimits;
    // A search's answer on its way from a search thread to this worker's thread.
    struct FinishedSearch {
        QPointer<GuardedSocket> client;
        std::shared_ptr<StopSignal> stop;
        std::optional<WebReply> reply; // none: stopped, or the pool was full
        HttpRequest request;
        bool head = false;
        bool close = false;
    };
    std::mutex mFinishedMutex;
    std::vector<FinishedSearch> mFinished;
    bool mFlushing = false; // a flush of Read's own reports bytesWritten: no Read within Read
};

} // namespace qh
