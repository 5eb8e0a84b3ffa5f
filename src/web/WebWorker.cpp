#include "web/WebWorker.h"

#include "web/GuardedServer.h"
#include "web/HttpWorker.h"
#include "web/Site.h"
#include "web/WebCatalog.h"

namespace qh {

WebWorker::WebWorker(QString programFolder, QString catalogOption, const HttpLimits& limits,
                     TreeKeeper& tree, KeptPages& pages, SearchPool* searches, ClientLedger& ledger,
                     qint64 outputBudget)
    : mProgramFolder(std::move(programFolder)), mCatalogOption(std::move(catalogOption)),
      mLimits(limits), mTree(tree), mPages(pages), mSearches(searches), mLedger(ledger),
      mOutputBudget(outputBudget) {}

WebWorker::~WebWorker() {
    // The servers go first: they use the pages, which use the catalog.
    delete mTcp;
    delete mHttp;
}

bool WebWorker::OpenCatalogAndListen(int listeningSocket, QString* reason, QString* catalog) {
    mCatalog = std::make_unique<WebCatalog>(mProgramFolder, mCatalogOption, &mTree);
    if (!mCatalog->Open(reason))
        return false;
    // Read once now, so that a catalog that cannot be read is told at the start.
    if (mCatalog->Refresh().failed()) {
        if (reason)
            *reason = QStringLiteral("Der Katalog konnte nicht gelesen werden.");
        return false;
    }
    if (catalog)
        *catalog = mCatalog->Describe();
    mSite = std::make_unique<Site>(*mCatalog, SearchFunction(), &mPages);
    mHttp = new HttpWorker(*mSite, mSearches, mLimits, this);
    mTcp = new GuardedServer(mLimits, mLedger, mOutputBudget, this);
    if (!mTcp->setSocketDescriptor(listeningSocket)) {
        if (reason)
            *reason = mTcp->errorString();
        return false;
    }
    mHttp->Serve(mTcp);
    return true;
}

} // namespace qh
