/*
 * Finds text in the items of combo boxes and list widgets, and completes typed text from what it
 * finds. A combo box whose model is a CaptionList passes prefix and exact look-ups to that model;
 * other look-ups scan the items from the top. AutoComplete builds on the prefix look-up and holds
 * state.gInAutoComplete while it edits the box, so a change handler that runs meanwhile returns at
 * once.
 */
#include "browser/ListSearch.h"

#include "browser/CaptionList.h"
#include "core/AppState.h"
#include "core/KeyTracker.h"
#include "core/VirtualKeys.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

namespace qh {

namespace {

// The 1-based place of the first occurrence, 0 when it does not occur.
int PositionIn(const QString& item, const QString& text) {
    return int(item.indexOf(text)) + 1;
}

template <typename ItemText>
int FindInItems(int count, ItemText itemText, const QString& text, int position,
                bool caseSensitive) {
    // Both sides are lower-cased when case is ignored; the wanted text once, before the loop, the
    // items one by one.
    const QString wanted = caseSensitive ? text : text.toLower();
    for (int i = 0; i < count; ++i) {
        const QString item = caseSensitive ? itemText(i) : itemText(i).toLower();
        const int p = PositionIn(item, wanted);
        // Only the first occurrence counts: "b" in "abcb" gives p = 2, so position 2 matches and
        // position 4 does not. Position 0 equals p when the text is absent.
        if (position < 0 ? p > 0 : p == position)
            return i;
    }
    return -1;
}

const CaptionList* CaptionsOf(const QComboBox* combo) {
    return qobject_cast<const CaptionList*>(combo->model());
}

} // namespace

int FindInList(const QComboBox* list, const QString& text, int position, bool caseSensitive) {
    if (!list)
        return -1;
    // The quick-find list is sorted by its case-folded text, so "begins with" is a binary search.
    if (const CaptionList* captions = CaptionsOf(list);
        captions && position == 1 && !caseSensitive) {
        return captions->FindPrefix(text);
    }
    return FindInItems(
        list->count(), [list](int i) { return list->itemText(i); }, text, position, caseSensitive);
}

int FindInList(const QListWidget* list, const QString& text, int position, bool caseSensitive) {
    if (!list)
        return -1;
    return FindInItems(
        list->count(), [list](int i) { return list->item(i)->text(); }, text, position,
        caseSensitive);
}

int FindStringExact(const QComboBox* list, const QString& text) {
    if (!list)
        return -1;
    if (const CaptionList* captions = CaptionsOf(list))
        return captions->FindExact(text);
    // MatchFixedString without MatchCaseSensitive compares whole items and ignores case, which
    // keeps both branches to the same rule.
    return list->findText(text, Qt::MatchFixedString);
}

int AutoComplete(QComboBox* combo, AppState& state) {
    const int key = GetPressedKey(state.keys);
    // Completing after Backspace or Delete would put back the characters the user has just
    // removed.
    if (key == kVkBackspace || key == kVkDelete || state.gInAutoComplete || !combo)
        return -1;
    state.gInAutoComplete = true;
    const QString typed = combo->currentText();
    const int index = FindInList(combo, typed, 1, false);
    if (index >= 0) {
        const QString item = combo->itemText(index);
        if (item.toLower() != typed.toLower()) {
            combo->setEditText(item);
            // With "Str" typed and "Strings.Left" found, the selection starts at 3 and covers 12 -
            // 3 = 9 characters, so the next key typed replaces the completed part.
            if (QLineEdit* edit = combo->lineEdit())
                edit->setSelection(int(typed.size()), int(item.size() - typed.size()));
        }
    }
    state.gInAutoComplete = false;
    return index;
}

int GetPressedKey(KeyTracker& keys) {
    for (int k = 0; k < 256; ++k) {
        // Both bits must be set: 0x8000 for down now and 0x0001 for pressed since the last query.
        // When several keys qualify, the lowest code wins.
        if (keys.AsyncKeyState(k) == 0x8001)
            return k;
    }
    return 0;
}

} // namespace qh
