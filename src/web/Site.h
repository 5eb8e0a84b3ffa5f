#pragma once

#include "web/WebReply.h"
#include "web/WebRequest.h"
#include "web/WebSearch.h"

#include "catalogdb/StoreError.h"

#include <QHash>
#include <QString>
#include <array>
#include <memory>

namespace qh {

class KeptPages;
class StopSignal;
class WebCatalog;
struct TreePlace;

// The pages of the web view: start page, categories, entries, help pages, the search, the quick
// find and the random entry, each rendered from the catalog as it is at the request. German,
// readable without scripts; every text from the catalog goes through HtmlEscape.
class Site {
public:
    // `search` stands in for the catalog's own search when given (the tests' seam). `pages`
    // (which outlives the site) is the store of entry pages it shares with the server's other
    // sites; without, it keeps its own.
    explicit Site(WebCatalog& catalog, SearchFunction search = {}, KeptPages* pages = nullptr);
    ~Site();
    Site(const Site&) = delete;
    Site& operator=(const Site&) = delete;

    // Looks at the catalog: the answers made from now on show it as it is now (the tree read
    // again when it changed, and with it no page kept from before). A server looks once for all the
    // requests that have come, each of them before the look.
    void Refresh();
    // The answer to a request, from the catalog as the last Refresh found it; a search ends
    // early, unanswered, once `stop` (when given) says that nobody waits for it.
    WebReply Answer(const WebRequest& request, StopSignal* stop = nullptr);
    // Both: the answer from the catalog as it is now.
    WebReply ReplyTo(const WebRequest& request, StopSignal* stop = nullptr) {
        Refresh();
        return Answer(request, stop);
    }
    // Whether the request runs a search, which may take long: the server answers it apart
    // from the other pages.
    static bool RunsASearch(const WebRequest& request);
    // How many entry pages this process has made (rather than sent as kept), for the tests.
    static int EntryPagesMade();

private:
    WebReply StartPage();
    WebReply CategoryPage(const QString& name);
    WebReply EntryPage(const QString& caption);
    WebReply ShowEntry(TreePlace place);
    WebReply HelpPage(bool second);
    WebReply Search(const WebRequest& request, StopSignal* stop);
    WebReply Jump(const WebRequest& request);
    WebReply CompletionList(const WebRequest& request);
    WebReply RandomEntry();
    // /<caption>/versionen: the entry's versions and the chosen one (?nr=) beside today's
    // texts (VersionsPage.cpp).
    WebReply VersionsPage(const QString& caption, const WebRequest& request);
    WebReply Asset(const QByteArray& name);
    WebReply Favicon();
    WebReply NotFound(const QString& text);
    WebReply StoreFailure(const StoreError& error);

    // The whole page around `main` (PageFrame): head, the quick find and the links of the menus.
    QString WholePage(const QString& title, const QString& main, const QString& typed = QString());

    WebCatalog& mCatalog;
    SearchFunction mSearch;
    std::unique_ptr<KeptPages> mOwnPages; // when the site keeps its own
    KeptPages& mPages;
    StoreError mFresh = StoreError(kStoreMisuse); // what the last Refresh found; none yet
};

} // namespace qh
