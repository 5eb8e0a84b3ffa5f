#pragma once

#include "catalogdb/SearchIndexFormat.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <sys/types.h>

namespace qh {

class SearchIndexImage;

// What building the search's index of a catalog file needs.
struct IndexBuildRequest {
    QString catalogPath;
    // Where the index may go (whole paths), the first place that takes it; an empty path stands
    // for a file without a name in the system's temporary folder, which lives only as long as
    // it is open.
    QStringList targets;
    mode_t mode = 0600;
    const std::atomic<bool>* stop = nullptr; // asked between tables and within large ones
    int threads = 1;
};

enum class IndexBuildEnd {
    Built,
    Changed, // the catalog changed while it was read: what was read does not hold together
    Stopped,
    Failed,
};

// Reads every table of the catalog (each table in a short read of its own, so that no save
// waits for the build) with `threads` connections of its own, writes the index file and puts it
// in place; `image` is then the file, opened. The catalog's header count must be the same before
// and after the reads, which it is only when nothing was written meanwhile; a catalog in WAL
// mode, whose count says nothing, is not indexed.
IndexBuildEnd BuildSearchIndex(const IndexBuildRequest& request,
                               std::shared_ptr<const SearchIndexImage>& image, QString* why);

} // namespace qh
