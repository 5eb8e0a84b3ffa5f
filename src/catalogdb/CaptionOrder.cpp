#include "catalogdb/CaptionOrder.h"

#include "catalogdb/GermanOrder.h"

#include <algorithm>

namespace qh {

namespace {

// The first item not before text when accents and case are ignored.
int LowerBound(const QStringList& items, const QString& text) {
    const auto it = std::lower_bound(
        items.begin(), items.end(), text,
        [](const QString& item, const QString& t) { return GermanComparePrimary(item, t) < 0; });
    return int(it - items.begin());
}

} // namespace

void SortCaptions(QStringList& captions) {
    std::sort(captions.begin(), captions.end(),
              [](const QString& a, const QString& b) { return GermanCompare(a, b) < 0; });
}

// Items that match ignoring case lie among those that match ignoring accents as well: the
// search starts where those begin and takes the first that matches letter for letter, as a
// plain scan of the list would.
int FindCaptionExact(const QStringList& items, const QString& text) {
    for (int row = LowerBound(items, text);
         row < int(items.size()) && GermanComparePrimary(items.at(row), text) == 0; ++row) {
        if (QString::compare(items.at(row), text, Qt::CaseInsensitive) == 0)
            return row;
    }
    return -1;
}

int FindCaptionPrefix(const QStringList& items, const QString& text) {
    const QString lower = text.toLower();
    for (int row = LowerBound(items, text);
         row < int(items.size()) && GermanPrimaryStartsWith(items.at(row), text); ++row) {
        if (items.at(row).toLower().startsWith(lower))
            return row;
    }
    return -1;
}

} // namespace qh
