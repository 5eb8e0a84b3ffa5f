/*
 * Holds the program-wide state as globals and returns it to its starting values on request. The
 * connection and recordset are owned here, so a reset destroys both.
 */
#include "core/AppState.h"

namespace qh {

std::unique_ptr<Connection> gConnection;
std::unique_ptr<Recordset> gRecordset;
QString gAppTitle;
QString gVersion;
QString gAppPath;
QString gDatabasePath;
QStringList gCategoryTables;
QString gCurrentCategory;
QString gEntryCaption;
bool gBusy = false;
bool gNewEntry = false;

void ResetAppState() {
    gConnection.reset();
    gRecordset.reset();
    gAppTitle.clear();
    gVersion.clear();
    gAppPath.clear();
    gDatabasePath.clear();
    gCategoryTables.clear();
    gCurrentCategory.clear();
    gEntryCaption.clear();
    gBusy = false;
    gNewEntry = false;
}

// Joins the build's three version macros with dots: 2, 5 and 0 give "2.5.0".
QString VersionText() {
    return QString::number(QH_VERSION_MAJOR) + QLatin1Char('.') +
           QString::number(QH_VERSION_MINOR) + QLatin1Char('.') + QString::number(QH_VERSION_PATCH);
}

} // namespace qh
