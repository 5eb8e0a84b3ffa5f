#pragma once

#include <QString>

class QWidget;

namespace qh {

// Who maintains the program, as the about box names them. The one place these are kept.
struct AuthorSettings {
    static inline const QString name = QStringLiteral("Matthias Quandt");
    static inline const QString contact = QStringLiteral("hilfe@quandor-software.de");
};

// The about box text for a title and version.
QString AboutText(const QString& title, const QString& version);
// "Über" (and F12): the about box.
void ShowAboutBox(QWidget* parent, const QString& appTitle, const QString& version);

} // namespace qh
