/*
 * Sorts the program's arguments into a request and builds the texts that answer --help and
 * --version. Both texts end with the lines DescribeCatalogChoice returns for the given folder, so
 * they show which catalog a start would open at that moment. Nothing here prints or exits: the
 * caller gets an enum value or a string and acts on it.
 */
#include "shell/CommandLine.h"

#include "catalogdb/CatalogDescription.h"
#include "core/VersionText.h"

namespace qh {

CommandLineRequest RequestOf(const QStringList& arguments) {
    // With any other count the two words are not looked at: "--help work" gives Start, and so does
    // an empty list. The comparisons below are exact, so "--HELP" gives Start as well.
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
               "               öffnet für diesen Lauf den Katalog auf einem PostgreSQL-Server,\n"
               "               etwa --katalog=\"host=katalogserver dbname=quandor\" oder\n"
               "               --katalog=postgresql://katalogserver/quandor (ohne Passwort)\n"
               "  --help       zeigt diese Hilfe und endet\n"
               "  --version    zeigt die Version und endet\n"
               "\n"
               "Alle übrigen Argumente, durch Leerzeichen verbunden, bilden die Befehlszeile.\n"
               "Ohne --katalog= öffnet das Programm den Server, den Katalog.conf im\n"
               "Programmordner mit einer Zeile postgresql=VERBINDUNG nennt, sonst Data.mdb.\n") +
           DescribeCatalogChoice(catalogFolder).join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString VersionLine(const QString& catalogFolder) {
    // join puts line breaks between the catalog lines but none after the last, so the closing one
    // is added by hand.
    return QStringLiteral("quandor-hilfe (QuandorDLL Hilfesystem) ") + VersionText() +
           QLatin1Char('\n') + DescribeCatalogChoice(catalogFolder).join(QLatin1Char('\n')) +
           QLatin1Char('\n');
}

} // namespace qh
