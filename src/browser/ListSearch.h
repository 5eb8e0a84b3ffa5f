#pragma once

#include <QString>

class QComboBox;
class QListWidget;

namespace qh {

struct AppState;
class KeyTracker;

// The index of the first item that holds the text: anywhere (position < 0), at that 1-based
// position (position >= 0; 1 means it begins with the text, 0 that it does not hold it).
// -1 when none matches.
int FindInList(const QComboBox* list, const QString& text, int position, bool caseSensitive);
int FindInList(const QListWidget* list, const QString& text, int position, bool caseSensitive);

// The first item equal to the text ignoring case, or -1.
int FindStringExact(const QComboBox* list, const QString& text);

// Completes the combo box's text to the first item it begins with and selects the completed
// part. Returns that item's index, or -1. Nothing happens after Backspace or Delete, or while
// `state.gInAutoComplete` says the completion is already under way.
int AutoComplete(QComboBox* combo, AppState& state);

// The virtual-key code of the first key pressed since it was last asked about and still down.
int GetPressedKey(KeyTracker& keys);

} // namespace qh
