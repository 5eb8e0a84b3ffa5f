#pragma once

#include "catalogdb/Connection.h"
#include "catalogdb/Recordset.h"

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
    QString gEntryCaption;
    bool gBusy = false;
    bool gNewEntry = false;
};

// "major.minor.patch" of this build.
QString VersionText();

} // namespace qh
