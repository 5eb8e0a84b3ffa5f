#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace qh {

// One search over the entry texts, as the search dialog runs it.
struct IndexQuery {
    QString typed;                // the text as typed; the search lowers it (TextMatcher)
    std::array<bool, 4> tested{}; // per column of kSearchedColumns, whether it is looked into
    QStringList tables;           // the tables searched, in the order their hits are listed
};

// What an index answered for one table of a search.
struct IndexAnswer {
    bool answered = false; // else the table is read and its rows tested one by one
    QStringList names;     // the names of the hits, in list order
    int looked = 0;        // the rows whose texts were looked at
};

// What the store tells the window about the search's index.
struct IndexNotice {
    // For the status line; empty when there is nothing to tell, or (from a watch) when the
    // index is ready and a word told before is over.
    QString sentence;
    // The index found was damaged or belonged elsewhere: always worth telling. Otherwise it is
    // only being made, which a large catalog's user notices and a small one's does not.
    bool fault = false;
};

} // namespace qh
