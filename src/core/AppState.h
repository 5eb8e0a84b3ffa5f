#pragma once

#include "catalogdb/Connection.h"
#include "catalogdb/Recordset.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace qh {

// The state all parts of the program share, one instance for the whole run.
extern std::unique_ptr<Connection> gConnection;
extern std::unique_ptr<Recordset> gRecordset;
extern QString gAppTitle;
extern QString gVersion;
extern QString gAppPath; // the program folder, always ending in "/"
extern QString gDatabasePath;
extern QStringList gCategoryTables;
extern QString gCurrentCategory;
extern QString gEntryCaption;
extern bool gBusy;
extern bool gNewEntry;

// Back to the state of a fresh start (used when a window is built again, as the tests do).
void ResetAppState();

// "major.minor.patch" of this build.
QString VersionText();

} // namespace qh
