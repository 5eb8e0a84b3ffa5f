/*
 * Reads the program's arguments before a window exists and builds the texts that --help and
 * --version print. One function only looks at the list, another takes its own option out of it, so
 * that what remains can be read by others. Both texts end with the same description of the catalog
 * choice, worked out at the time of the call.
 */
#include "shell/CommandLine.h"

#include "catalogdb/CatalogDescription.h"
#include "core/VersionText.h"

#include <QFileInfo>

namespace qh {

// Compares whole arguments, case-sensitively and in their order: "work --version --help" gives
// Version, "--Help" gives Start. The list stays as it is.
CommandLineRequest RequestOf(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--help"))
            return CommandLineRequest::Help;
        if (argument == QLatin1String("--version"))
            return CommandLineRequest::Version;
    }
    return CommandLineRequest::Start;
}

// `folder` has to come in null, since null is what tells "not given" from "given but empty". On
// failure the options are already out of `arguments`, and `folder` holds the text as typed.
bool TakeFolderOption(QStringList& arguments, QString& folder, QString& error) {
    static const QString kOption = QStringLiteral("--ordner=");
    // The index moves on only past arguments that stay, because takeAt shifts the next one into
    // the place of the one removed. With "--ordner=a --ordner=b work", i stays 0 twice, `folder`
    // ends as "b", and "work" is left.
    for (qsizetype i = 0; i < arguments.size();) {
        if (!arguments.at(i).startsWith(kOption)) {
            ++i;
            continue;
        }
        // For a bare "--ordner=" mid gives an empty string that is not null, so the check below
        // reports it instead of taking the option as absent.
        folder = arguments.takeAt(i).mid(kOption.size());
    }
    if (folder.isNull())
        return true;
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir()) {
        error = folder.isEmpty()
                    ? QStringLiteral("--ordner= braucht einen Ordner.")
                    : QStringLiteral("--ordner=") + folder + QStringLiteral(": kein Ordner.");
        return false;
    }
    // Made absolute against the working directory of this moment, so a later change of that
    // directory does not move the folder.
    folder = info.absoluteFilePath();
    return true;
}

// The option names and exit statuses are written out here by hand: 1 and 2 have to agree with
// kNoWindowStatus and kWrongArgumentsStatus, --ordner= with TakeFolderOption.
QString HelpText(const QString& catalogFolder, const QString& catalogOption) {
    return QStringLiteral(
               "Aufruf: quandor-hilfe [--katalog=VERBINDUNG] [--ordner=ORDNER] [work | ZIEL]\n"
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
               "  --ordner=ORDNER\n"
               "               nimmt Data.mdb, Katalog.conf und History.txt für diesen Lauf aus\n"
               "               ORDNER statt aus dem Programmordner\n"
               "  --help       zeigt diese Hilfe und endet\n"
               "  --version    zeigt die Version und endet\n"
               "\n"
               "Alle übrigen Argumente, durch Leerzeichen verbunden, bilden die Befehlszeile.\n"
               "Ohne --katalog= öffnet das Programm den Server, den Katalog.conf im\n"
               "Programmordner mit einer Zeile postgresql=VERBINDUNG nennt, sonst Data.mdb.\n"
               "\n"
               "Exit-Status: 0 nach dem Schließen des Fensters, 1 wenn kein Fenster erscheinen\n"
               "kann (kein Bildschirm, eine Kopie läuft schon für denselben Ordner), 2 bei\n"
               "falschen Argumenten.\n") +
           DescribeCatalogChoice(catalogFolder, catalogOption).join(QLatin1Char('\n')) +
           QLatin1Char('\n');
}

QString VersionLine(const QString& catalogFolder, const QString& catalogOption) {
    return QStringLiteral("quandor-hilfe (QuandorDLL Hilfesystem) ") + VersionText() +
           QLatin1Char('\n') +
           DescribeCatalogChoice(catalogFolder, catalogOption).join(QLatin1Char('\n')) +
           QLatin1Char('\n');
}

} // namespace qh
