#pragma once

#include "web/HttpLimits.h"

#include <QObject>
#include <memory>

namespace qh {

class ClientLedger;
class GuardedServer;
class HttpWorker;
class KeptPages;
class SearchPool;
class Site;
class TreeKeeper;
class WebCatalog;

// One worker of the server, living in its own thread: its catalog connection, its pages and
// the HTTP server on its listening socket.
class WebWorker final : public QObject {
    Q_OBJECT
public:
    // `tree` (the tree all workers share), `pages` (the entry pages they share), `searches` (may be
    // null: searches are then answered here) and `ledger` outlive the worker; `outputBudget` is its
    // share of the answers held for clients.
    WebWorker(QString programFolder, QString catalogOption, const HttpLimits& limits,
              TreeKeeper& tree, KeptPages& pages, SearchPool* searches, ClientLedger& ledger,
              qint64 outputBudget);
    ~WebWorker() override;

    // In the worker's thread: opens the catalog and takes over the listening socket.
    bool OpenCatalogAndListen(int listeningSocket, QString* reason, QString* catalog);

private:
    QString mProgramFolder;
    QString mCatalogOption;
    HttpLimits mLimits;
    TreeKeeper& mTree;
    KeptPages& mPages;
    SearchPool* mSearches;
    ClientLedger& mLedger;
    qint64 mOutputBudget;
    std::unique_ptr<WebCatalog> mCatalog;
    std::unique_ptr<Site> mSite;
    HttpWorker* mHttp = nullptr;   // child
    GuardedServer* mTcp = nullptr; // child
};

} // namespace qh
