#pragma once

#include <QString>
#include <QStringList>

namespace qh {

// The quick-find list's rules on a plain list of captions, for the window's list and for any
// other view of the catalog: the German order, and the look-ups the completion makes in it.

// Sorts captions in the German order the tree uses.
void SortCaptions(QStringList& captions);
// In a list sorted so: the first item equal to text ignoring case, or -1.
int FindCaptionExact(const QStringList& items, const QString& text);
// In a list sorted so: the first item that begins with text ignoring case, or -1.
int FindCaptionPrefix(const QStringList& items, const QString& text);

} // namespace qh
