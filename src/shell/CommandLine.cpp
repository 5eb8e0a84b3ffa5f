#include "shell/CommandLine.h"

#include "core/AppState.h"

namespace qh {

CommandLineRequest RequestOf(const QStringList& arguments) {
    if (arguments.size() != 1)
        return CommandLineRequest::Start;
    if (arguments[0] == QLatin1String("--help"))
        return CommandLineRequest::Help;
    if (arguments[0] == QLatin1String("--version"))
        return CommandLineRequest::Version;
    return CommandLineRequest::Start;
}

QString HelpText(const QString& catalogFolder) {
    return QStringLiteral(
               "Aufruf: quandor-hilfe [--katalog=VERBINDUNG] [work | ZIEL]\n"
               "        quandor-hilfe --help | --version\n"
               "\n"
               "Nachschlagewerk für die Routinen der QuandorDLL.\n"
               "\n"
               "  work         zeigt die Menüpunkte \"Neu\" und \"Bearbeiten\" zum Pflegen des\n"
               "               Katalogs (auch WORK oder Work)\n"
               "  ZIEL         zeigt nach dem Start diesen Eintrag: Kategorie.Eintrag, etwa\n"
               "               Strings.Left, oder nur der Eintrag, etwa Left; Groß- und\n"
               "               Kleinschreibung zählen nicht\n"
               "  --katalog=VERBINDUNG\n"
               "               nimmt für diesen Lauf den Katalog auf einem PostgreSQL-Server,\n"
               "               etwa \"host=katalogserver dbname=quandor\" (ohne Passwort), statt\n"
               "               Data.mdb und Katalog.conf\n"
               "  --help       zeigt diese Hilfe und endet\n"
               "  --version    zeigt die Version und endet\n"
               "\n"
               "Alle Argumente, durch Leerzeichen verbunden, bilden die Befehlszeile.\n"
               "Katalog: ") +
           catalogFolder + QStringLiteral("/Data.mdb\n");
}

QString VersionLine() {
    return QStringLiteral("quandor-hilfe (QuandorDLL Hilfesystem) ") + VersionText() +
           QLatin1Char('\n');
}

} // namespace qh
