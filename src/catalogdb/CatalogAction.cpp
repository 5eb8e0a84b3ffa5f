/*
 * Brackets a command between BeginAction and EndAction; when no connection exists at the start,
 * both are skipped, even if one is made meanwhile.
 */
#include "catalogdb/CatalogAction.h"

#include "catalogdb/Connection.h"

namespace qh {

CatalogAction::CatalogAction(const std::unique_ptr<Connection>& connection, ActionKind kind)
    : mHolder(connection), mConnection(connection.get()) {
    if (mConnection)
        mNotice = mConnection->BeginAction(kind);
}

CatalogAction::~CatalogAction() {
    if (mConnection && mHolder.get() == mConnection)
        mConnection->EndAction();
}

} // namespace qh
