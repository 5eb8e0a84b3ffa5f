#pragma once

#include "web/WebReply.h"

#include <QHash>
#include <QString>
#include <mutex>
#include <optional>

namespace qh {

// Entry pages as made, sent again for as long as the catalog's tree they were made under is the
// newest one: one store for all workers of a server, so that a page is made once for the server,
// not once in every worker, and the pages take the same memory whatever the number of workers.
// Bounded: pages of up to a tenth of the store's bytes each, the store starting afresh when
// full; of the larger ones, up to the store's size, the last one only. Safe from any thread.
class KeptPages {
public:
    // The largest page kept; a larger one is made anew each time.
    static qsizetype LargestKept();

    // The page kept for the caption under the tree of this reading (CatalogTree::reading());
    // none when none is, or when the store holds the pages of a newer tree.
    std::optional<WebReply> Find(quint64 tree, const QString& caption) const;
    // Keeps the page, made under the tree of this reading (with its compressed form and tag).
    // A newer tree's page makes the store forget the older tree's; an older tree's page is not
    // kept.
    void Keep(quint64 tree, const QString& caption, const WebReply& page);

private:
    void ForgetLocked();

    mutable std::mutex mMutex;
    quint64 mTree = 0;
    QHash<QString, WebReply> mPages;
    qsizetype mBytes = 0;
    struct LargePage {
        QString caption;
        WebReply page;
    };
    std::optional<LargePage> mLarge;
};

} // namespace qh
