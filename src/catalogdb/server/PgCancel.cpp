/*
 * Wraps libpq's cancel object in a copyable function whose copies share it; the last one destroyed
 * frees it.
 */
#include "catalogdb/server/PgCancel.h"

#include <libpq-fe.h>
#include <memory>

namespace qh {

std::function<void()> CancelRequest(pg_conn* conn) {
    PGcancel* made = conn ? PQgetCancel(conn) : nullptr;
    if (!made)
        return {};
    const std::shared_ptr<PGcancel> cancel(made, PQfreeCancel);
    return [cancel] {
        char error[256];
        PQcancel(cancel.get(), error, int(sizeof error));
    };
}

} // namespace qh
