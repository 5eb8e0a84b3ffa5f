#pragma once

#include "catalogdb/StoreError.h"

#include <QString>
#include <array>
#include <functional>
#include <vector>

namespace qh {

class StopSignal;
class WebCatalog;

// One search of the web view: the search dialog's text and boxes, and which page of the hits.
struct SearchQuery {
    QString text;                 // as typed; found ignoring case
    std::array<bool, 4> tested{}; // the boxes, in the order of kSearchedColumns
    int first = 0;                // the page's first hit, counted from 0
    int count = 100;              // hits on a page
};

// A stretch of a text around what was found in it, for showing: the part before, the found
// part (empty when it shows only the text's beginning) and the part after, each on one line;
// `cutBefore` and `cutAfter` say that the text goes on there.
struct Snippet {
    QString before;
    QString found;
    QString after;
    bool cutBefore = false;
    bool cutAfter = false;
};

// One hit: the entry, and where it was found (the caption, marked there, or a text box).
struct FoundEntry {
    QString caption;
    bool inCaption = false; // the name holds the text: `captionParts` marks it
    Snippet captionParts;
    int box = -1; // the text shown, an index of kSearchedColumns; -1: none (the entry is empty)
    Snippet text;
};

// What a search found: how many entries in all, how many rows it looked at, and the hits of the
// page asked for, in tree order.
struct SearchResults {
    int total = 0;
    int rowsSearched = 0;
    std::vector<FoundEntry> page;
};

// How the pages search: WebCatalog::Search, or what a test puts in its place.
using SearchFunction =
    std::function<StoreError(WebCatalog&, const SearchQuery&, StopSignal&, SearchResults&)>;

} // namespace qh
