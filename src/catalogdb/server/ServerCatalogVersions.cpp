// The versions of the server catalog: what its saves check before they write, and the reading.
#include "catalogdb/server/ServerCatalog.h"
#include "catalogdb/server/ServerVersions.h"

namespace qh {

int ServerCatalog::VersionsReady(bool askingToWrite) {
    bool ready = false;
    mVersionsRefusal.clear();
    if (const int rc = AfterStatement(ServerVersions(mSession).CheckReady(
            askingToWrite ? ServerVersions::Purpose::AskToWrite : ServerVersions::Purpose::Save,
            ready, mVersionsRefusal));
        rc != 0)
        return rc;
    return ready ? 0 : kVersionsNotKept;
}

StoreError ServerCatalog::ReadVersions(const QString& table, const QString& name,
                                       VersionHistory& history) {
    if (const int rc = EnsureConnected(); rc != 0)
        return Reported(rc);
    return Reported(AfterStatement(ServerVersions(mSession).Read(table, name, history)));
}

} // namespace qh
