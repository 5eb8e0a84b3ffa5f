#pragma once

#include <QString>
#include <QStringList>

namespace qh {

// One line of the change history: date text, three blanks, "Added " or "Edited", a blank and
// the entry caption. An empty stamp counts as added on 30.06.2007. Line breaks inside the
// caption or the stamp show as blanks, so the line stays one line.
QString ReportLine(const QString& caption, const QString& stamp);

// Sorts whole lines by their character codes, upper case before lower case. The exchange sort
// below gives the same order, but its passes make it quadratic: with 100 000 lines it would
// hold the window for minutes, so the report sorts with std::sort.
int SortStrings(QStringList& lines);
// The exchange sort that shortens each pass to the last exchange of the one before.
bool BubbleSort(QStringList& lines);

// Writes the text and a final CR LF to the file, replacing it whole (see ReplaceFile: never
// through a link, the old file kept until the new one is complete). 0, or the error number
// with a German reason.
int WriteTextFile(const QString& path, const QString& text, QString* reason = nullptr);

} // namespace qh
