#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace qh {

// Who maintains the program, as the about box names them. The one place these are kept.
struct Maintainer {
    static inline const QString name = QStringLiteral("Matthias Quandt");
    static inline const QString contact = QStringLiteral("hilfe@quandor-software.de");
};

// The about box text for a title and version; the lines about the open catalog follow after an
// empty line.
QString AboutText(const QString& title, const QString& version,
                  const QStringList& catalogLines = {});
// "Über" (and F12): the about box, with the open catalog and how it is reached.
void ShowAboutBox(QWidget* parent, const QString& appTitle, const QString& version,
                  const QStringList& catalogLines);

} // namespace qh
