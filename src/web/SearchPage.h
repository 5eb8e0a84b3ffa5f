#pragma once

#include "web/WebRequest.h"
#include "web/WebSearch.h"

#include <QString>

namespace qh {

// The search page: the search dialog's form, and for a sent text the count of all hits on top,
// one page of them, each with its entry's heading and a stretch of its text with the found text
// marked, and links to the pages before and after.
class SearchPage {
public:
    static constexpr int kHitsPerPage = 100;

    // What a request asks of the page.
    struct Asked {
        bool sent = false; // a form was sent (else all four boxes are ticked)
        bool run = false;  // a search is to run: a text was given
        int page = 1;      // "seite", from 1
        SearchQuery query;
    };
    static Asked Read(const WebRequest& request);

    // The address of that page of the search for the query's text in its ticked boxes.
    static QString Href(const SearchQuery& query, int page = 1);
    // The address of the search for a text as the dialog opens: all four boxes ticked.
    static QString HrefInAllBoxes(const QString& text);

    // The page's main part: the form, and the results when a search ran.
    static QString Main(const Asked& asked, const SearchResults* results);
};

} // namespace qh
