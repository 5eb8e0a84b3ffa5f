#pragma once

#include <QString>

namespace qh {

// What the window is started with.
struct StartupOptions {
    QString appDir;              // the program folder; the catalog and History.txt lie here
    QString commandLine;         // the program's arguments as one text
    QString catalog = QString(); // --katalog=<connection string>; null when not given

    // Started with "work" (any letter case): new entries, edits and restores.
    bool work() const { return commandLine.toLower() == QLatin1String("work"); }
};

} // namespace qh
