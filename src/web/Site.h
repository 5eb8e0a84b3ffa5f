#pragma once

#include "web/WebReply.h"
#include "web/WebRequest.h"

#include <QHash>
#include <QString>
#include <array>

namespace qh {

class WebCatalog;
struct StoreError;
struct TreePlace;

// The pages of the web view: start page, categories, entries, help pages, the search, the quick
// find and the random entry, each rendered from the catalog as it is at the request. German,
// readable without scripts; every text from the catalog goes through HtmlEscape.
class Site {
public:
    explicit Site(WebCatalog& catalog) : mCatalog(catalog) {}

    WebReply ReplyTo(const WebRequest& request);

private:
    WebReply StartPage();
    WebReply CategoryPage(const QString& name);
    WebReply EntryPage(const QString& caption);
    WebReply ShowEntry(TreePlace place);
    WebReply HelpPage(bool second);
    WebReply SearchPage(const WebRequest& request);
    WebReply Jump(const WebRequest& request);
    WebReply CompletionList(const WebRequest& request);
    WebReply RandomEntry();
    // /<caption>/versionen: the entry's versions and the chosen one (?nr=) beside today's
    // texts (VersionsPage.cpp).
    WebReply VersionsPage(const QString& caption, const WebRequest& request);
    WebReply Asset(const QByteArray& name);
    WebReply NotFound(const QString& text);
    WebReply StoreFailure(const StoreError& error);

    // The whole page around `main`: head, the quick find and the links of the menus.
    QString WholePage(const QString& title, const QString& main, const QString& typed = QString());
    static WebReply Html(const QString& page, int status = 200);
    static WebReply Redirect(const QString& location);

    WebCatalog& mCatalog;
    // Entry pages as last sent, while the catalog is unchanged since; a bounded number of them.
    QHash<QString, WebReply> mEntryPages;
    quint64 mPagesGeneration = 0;
};

} // namespace qh
