#pragma once

#include <QString>

namespace qh {

// A text of an entry or of the help pages, as a page shows it: with its line breaks (CR LF as
// one), shortened with a note when it is longer than a reader is shown (kLongestShownText),
// escaped. Under a heading of its own with a link to it ("#" beside the heading), and with
// „Kopieren“ for the declaration and the example, which copies the text with the line breaks
// it has in the catalog (CR LF where it has CR LF).
struct TextSection {
    QString id;      // of the text; "h-" and the id is the heading's
    QString heading; // empty: the text stands without one (the entry's description)
    QString text;    // as stored
    bool code = false;
    QString copyLabel; // empty: no copy button

    QString Html() const;
};

// A link to the heading with that id, shown beside it.
QString HeadingLink(const QString& headingId, const QString& heading);

} // namespace qh
