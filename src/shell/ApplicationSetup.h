#pragma once

#include <QIcon>
#include <QString>

class QApplication;
class QCoreApplication;

namespace qh {

// Everything the application gets before its first window: its names, Qt's own German texts
// and the program's icon.
void SetUpApplication(QApplication& app);

// Loads Qt's German translations (qtbase_de: standard buttons, input boxes, the text boxes'
// context menus) from Qt's translations folder; false when they are not installed.
bool InstallQtTranslations(QCoreApplication& app);

// The program's icon in the sizes the build drew from its SVG, built into the program.
QIcon ProgramIcon();

// The name of the single-copy lock file: one per user and program folder, so two folders with
// two catalogs may run side by side.
QString InstanceLockPath(const QString& programFolder);

} // namespace qh
