#include "browser/QuickFind.h"

#include "browser/CaptionList.h"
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

namespace {

const CaptionList* CaptionsOf(const QComboBox* combo) {
    return qobject_cast<const CaptionList*>(combo->model());
}

} // namespace

void QuickFind::Jump() {
    // Nothing but the entry view's own move of the list runs here while it syncs, and nothing
    // at all while the program is busy: in edit mode a jump would put another entry's texts
    // into the boxes being edited.
    if (mView.syncingCombo() || mState.gBusy)
        return;
    const QString text = mUi.cbSearch->currentText();
    if (text.isEmpty())
        return;
    // The list knows the node of every caption: no walk through the tree.
    if (const CaptionList* list = CaptionsOf(mUi.cbSearch); list && list->HasNodes()) {
        mView.ShowNode(list->FirstNodeWithPrefix(text));
        return;
    }
    // While a load fills the tree, the list still holds the old catalog.
    const QString typed = text.toLower();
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

void QuickFind::JumpToItem(int index) {
    if (mView.syncingCombo() || mState.gBusy)
        return;
    // A pick means that item: of entries whose captions differ only in letter case, the one
    // picked, not the first that begins so. (The box itself reports the first item equal to
    // its text ignoring case as the one picked.)
    if (const CaptionList* list = CaptionsOf(mUi.cbSearch)) {
        if (QTreeWidgetItem* node =
                list->NodeOf(list->SpeltAs(mUi.cbSearch->currentText(), index))) {
            mView.ShowNode(node);
            return;
        }
    }
    Jump();
}

void QuickFind::TextChanged() {
    const int index = AutoComplete(mUi.cbSearch, mState);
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
    JumpToItem(mUi.cbSearch->currentIndex());
}

} // namespace qh
