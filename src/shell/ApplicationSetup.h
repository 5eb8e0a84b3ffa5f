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
// two catalogs may run side by side. It lies in $XDG_RUNTIME_DIR when that is the user's own
// and private, else in a private folder "quandor-hilfe" of the user's cache folder, made when
// missing; empty when there is neither.
QString InstanceLockPath(const QString& programFolder);

} // namespace qh
