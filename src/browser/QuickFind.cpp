#include "browser/QuickFind.h"

#include "browser/EntryView.h"
#include "browser/ListSearch.h"
#include "browser/TreeNodes.h"
#include "catalogdb/CatalogColumns.h"
#include "core/AppState.h"
#include "core/VirtualKeys.h"
#include "uikit/MainUi.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace qh {

void QuickFind::Jump() {
    // Nothing but the entry view's own move of the list runs here while it syncs, and nothing
    // at all while the program is busy: in edit mode a jump would put another entry's texts
    // into the boxes being edited.
    if (mView.syncingCombo() || mState.gBusy)
        return;
    const QString typed = mUi.cbSearch->currentText().toLower();
    if (typed.isEmpty())
        return;
    QString category;
    QTreeWidgetItem* target = FindNode(mUi.TV, [&](QTreeWidgetItem* node) {
        if (!node->parent()) {
            category = CategoryOfTable(node->text(0));
            return false;
        }
        return (category + QLatin1Char('.') + node->text(0)).toLower().startsWith(typed);
    });
    mView.ShowNode(target);
}

void QuickFind::TextChanged() {
    const int index = AutoComplete(mUi.cbSearch);
    if (index >= 0 && index != mUi.cbSearch->currentIndex())
        MakeCurrentKeepingText(index);
}

void QuickFind::MakeCurrentKeepingText(int index) {
    // The completed item becomes the list's current one, so Up and Down step from it; the text,
    // the caret and the selected completion stay as typed, and nothing jumps.
    QComboBox* combo = mUi.cbSearch;
    QLineEdit* edit = combo->lineEdit();
    const QString text = edit->text();
    const int selectionStart = edit->selectionStart();
    const int selectionLength = int(edit->selectedText().size());
    const int caret = edit->cursorPosition();
    {
        const QSignalBlocker blockCombo(combo);
        const QSignalBlocker blockEdit(edit);
        combo->setCurrentIndex(index);
        edit->setText(text);
    }
    if (selectionLength > 0)
        edit->setSelection(selectionStart, selectionLength);
    else
        edit->setCursorPosition(caret);
}

void QuickFind::KeyUp(int virtualKey) {
    if (virtualKey != kVkUp && virtualKey != kVkDown)
        return;
    int index = mUi.cbSearch->currentIndex();
    index += virtualKey == kVkUp ? -1 : 1;
    if (index < 0)
        index = 0;
    if (index > mUi.cbSearch->count() - 1)
        index = mUi.cbSearch->count() - 1;
    SetListIndex(index);
}

void QuickFind::SetListIndex(int index) {
    mUi.cbSearch->setCurrentIndex(index);
    Jump();
}

} // namespace qh
