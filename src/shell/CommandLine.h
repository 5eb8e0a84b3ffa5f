#pragma once

#include <QString>
#include <QStringList>

namespace qh {

// What the program's arguments ask for before any window exists. Only "--help" or "--version"
// as the one argument is answered on standard output; every other command line goes to the
// window as it is ("work", a jump target).
enum class CommandLineRequest { Start, Help, Version };

// `arguments` without the program's name.
CommandLineRequest RequestOf(const QStringList& arguments);

// The usage text of --help; `catalogFolder` is where the program looks for Data.mdb and
// Katalog.conf. Its end names the catalog a start would open.
QString HelpText(const QString& catalogFolder);

// What --version prints: the version, then the catalog a start would open.
QString VersionLine(const QString& catalogFolder);

} // namespace qh
