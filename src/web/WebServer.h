#pragma once

#include "web/HttpLimits.h"
#include "web/WebSearch.h"

#include <QHostAddress>
#include <QString>
#include <memory>
#include <vector>

class QThread;

namespace qh {

class ClientLedger;
class KeptPages;
class SearchPool;
class TreeKeeper;
class WebWorker;

// quandor-web's server: a few workers, each in a thread of its own with its own read-only
// connection to the catalog, its own pages and its own listening socket on the one address
// (the kernel spreads the clients over them). The catalog's tree is read once for all of them
// and the searches (TreeKeeper), and they keep the entry pages they made in one store.
class WebServer {
public:
    struct Options {
        QString programFolder; // where Data.mdb or Katalog.conf lie
        QString catalogOption; // --katalog=, null when not given
        HttpLimits limits;
        int workers = 0; // 0: as many as the machine has cores, at most eight
        // Searches at once, each in a thread of its own (0: a quarter of the cores, one to
        // four), and how many may wait besides (negative: four for each thread).
        int searchThreads = 0;
        int searchesWaiting = -1;
        SearchFunction search; // empty: the catalog's own (a test's seam)
    };

    explicit WebServer(Options options);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Opens the catalog and starts listening. False with a German reason.
    bool Start(const QHostAddress& address, quint16 port, QString* reason);
    quint16 port() const { return mPort; }
    // After a failed Start: whether the address was the cause (else the catalog).
    bool addressFailed() const { return mAddressFailed; }
    // The catalog, for the start line.
    const QString& catalog() const { return mCatalog; }
    // The searches' pool, while the server runs.
    const SearchPool* searches() const { return mSearches.get(); }

private:
    void Stop();

    Options mOptions;
    quint16 mPort = 0;
    QString mCatalog;
    std::unique_ptr<ClientLedger> mLedger;
    std::unique_ptr<TreeKeeper> mTree;
    std::unique_ptr<KeptPages> mPages; // the entry pages of all workers
    std::unique_ptr<SearchPool> mSearches;
    std::vector<std::unique_ptr<QThread>> mThreads;
    std::vector<WebWorker*> mWorkers; // each lives in its thread and is deleted there
    bool mAddressFailed = false;
};

} // namespace qh
