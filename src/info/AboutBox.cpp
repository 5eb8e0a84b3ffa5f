/*
 * Builds the text of the about box and shows it as an information message. AboutText() joins
 * title, version and the maintainer's details; ShowAboutBox() hands the result to the shared
 * dialogs.
 */
#include "info/AboutBox.h"

#include "core/AppState.h"
#include "core/Dialogs.h"

namespace qh {

QString AboutText(const QString& title, const QString& version, const QStringList& catalogLines) {
    const QString crlf = QStringLiteral("\r\n");
    QString text = title + QLatin1Char(' ') + version + crlf + crlf +
                   QStringLiteral(" Geschrieben von") + crlf + Maintainer::name + crlf + crlf +
                   QStringLiteral("   ") + Maintainer::contact + QStringLiteral("   ");
    // Without catalog lines the text ends after the contact, with no empty lines behind it.
    if (!catalogLines.isEmpty())
        text += crlf + crlf + catalogLines.join(crlf);
    return text;
}

void ShowAboutBox(QWidget* parent, const QString& appTitle, const QString& version,
                  const QStringList& catalogLines) {
    dialogs().Message(parent, AboutText(appTitle, version, catalogLines), QStringLiteral("Über"),
                      Dialogs::Icon::Information);
}

} // namespace qh
