#pragma once

#include <QString>

namespace qh {

// What the window is started with.
struct StartupOptions {
    QString appDir;              // the program folder; the catalog and History.txt lie here
    QString commandLine;         // the program's arguments as one text
    QString catalog = QString(); // --katalog=<connection string>; null when not given
};

} // namespace qh
