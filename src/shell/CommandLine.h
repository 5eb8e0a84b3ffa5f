#pragma once

#include <QString>
#include <QStringList>

namespace qh {

// What the program's arguments ask for before any window exists. "--help" or "--version" is
// answered on standard output whatever else is given (the first of them, where both are);
// every other command line goes to the window as it is ("work", a jump target).
enum class CommandLineRequest { Start, Help, Version };

// `arguments` without the program's name.
CommandLineRequest RequestOf(const QStringList& arguments);

// --ordner=ORDNER: the folder of Data.mdb, Katalog.conf and History.txt for this run, in place
// of the program's own. Taken out of `arguments` (the last one counts); `folder` stays null
// without it. False, with a German reason, when it names no folder that is there.
bool TakeFolderOption(QStringList& arguments, QString& folder, QString& error);

// The usage text of --help; `catalogFolder` is where the program looks for Data.mdb and
// Katalog.conf, `catalogOption` what --katalog= gives (null without it). Its end names the
// catalog a start would open.
QString HelpText(const QString& catalogFolder, const QString& catalogOption = QString());

// What --version prints: the version, then the catalog a start would open.
QString VersionLine(const QString& catalogFolder, const QString& catalogOption = QString());

} // namespace qh
