#pragma once

#include "catalogdb/Connection.h"
#include "catalogdb/Recordset.h"
#include "core/KeyTracker.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace qh {

// The state the parts of the program share: the window owns one and hands it to each part, as
// it hands them its controls.
struct AppState {
    std::unique_ptr<Connection> gConnection;
    std::unique_ptr<Recordset> gRecordset;
    QString gAppTitle;
    QString gVersion;
    QString gAppPath; // the program folder, always ending in "/"
    QString gDatabasePath;
    QStringList gCategoryTables;
    QString gCurrentCategory;
    bool gBusy = false;
    bool gNewEntry = false;
    // True while the quick find completes its own text, so the change that causes does not
    // complete again.
    bool gInAutoComplete = false;
    // The keyboard as the window's key preview sees it.
    KeyTracker keys;
};

} // namespace qh
