// The versions of the server catalog: what its saves check before they write, and the reading.
#include "catalogdb/server/ServerTables.h"
#include "catalogdb/server/ServerVersions.h"

namespace qh {

// Does not call EnsureConnected, as ReadVersions does, so the connection must be up before. A
// check that failed keeps its own code; kVersionsNotKept means it ran and answered no.
int ServerStore::VersionsReady(bool askingToWrite) {
    bool ready = false;
    mVersionsRefusal.clear();
    if (const int rc = AfterStatement(ServerVersions(mSession).CheckReady(
            askingToWrite ? ServerVersions::Purpose::AskToWrite : ServerVersions::Purpose::Save,
            ready, mVersionsRefusal));
        rc != 0)
        return rc;
    return ready ? 0 : kVersionsNotKept;
}

// Must come before the next VersionsReady, which clears the reason kept in mVersionsRefusal.
StoreError ServerStore::VersionsRefused(int rc) const {
    if (rc != kVersionsNotKept)
        return Reported(rc);
    StoreError refused(kVersionsNotKept);
    refused.sentence = mVersionsRefusal;
    return refused;
}

StoreResult<VersionHistory> ServerStore::ReadVersions(const QString& table, const QString& name) {
    if (const int rc = EnsureConnected(); rc != 0)
        return Reported(rc);
    VersionHistory history;
    // AfterStatement hands the code back unchanged; on failure whatever was read into `history` is
    // dropped.
    if (const int rc = AfterStatement(ServerVersions(mSession).Read(table, name, history)); rc != 0)
        return Reported(rc);
    return history;
}

} // namespace qh
