#include "info/AboutBox.h"

#include "core/AppState.h"
#include "core/Dialogs.h"

namespace qh {

QString AboutText(const QString& title, const QString& version) {
    const QString crlf = QStringLiteral("\r\n");
    return title + QLatin1Char(' ') + version + crlf + crlf + QStringLiteral(" Geschrieben von") +
           crlf + AuthorSettings::name + crlf + crlf + QStringLiteral("   ") +
           AuthorSettings::contact + QStringLiteral("   ");
}

void ShowAboutBox(QWidget* parent, const QString& appTitle, const QString& version) {
    dialogs().Message(parent, AboutText(appTitle, version), QStringLiteral("Über"),
                      Dialogs::Icon::Information);
}

} // namespace qh
