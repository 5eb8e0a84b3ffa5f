#pragma once

#include "catalogdb/CatalogStore.h"

#include <QString>
#include <memory>

namespace qh {

class Connection;

// One command of the user on the catalog, however it came: a key, a click, a menu shortcut or a
// screen reader's action. Each operation of the window that reads or writes the catalog (a
// show, the load, the search, a save, the history, the help texts, the check before editing)
// runs as one; an operation that runs inside another (the load after a save, a show that the
// pump of a load lets through) belongs to the outer one. For the action as a whole:
// - a server connection that broke is made again once, at its first call, never within it;
// - a lock another program holds is waited for at most once the bound, not once per table;
// - a catalog file that another file replaced, or that is gone, is noticed at its start; only
//   a Reload opens the file now at the catalog's path.
// The connection may go while the action runs (the window closing at a pump point): the holder
// is looked at again at the end.
class CatalogAction {
public:
    explicit CatalogAction(const std::unique_ptr<Connection>& connection,
                           ActionKind kind = ActionKind::Use);
    ~CatalogAction();
    CatalogAction(const CatalogAction&) = delete;
    CatalogAction& operator=(const CatalogAction&) = delete;

    // What the start did that the user should know of (the new file opened), or empty.
    const QString& notice() const { return mNotice; }

private:
    const std::unique_ptr<Connection>& mHolder;
    Connection* mConnection;
    QString mNotice;
};

} // namespace qh
