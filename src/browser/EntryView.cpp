#include "browser/EntryView.h"

#include "browser/BoxText.h"
#include "browser/CaptionList.h"
#include "browser/ListSearch.h"
#include "browser/TreeNodes.h"
#include "catalogdb/CatalogDb.h"
#include "core/AppState.h"
#include "core/Dialogs.h"
#include "uikit/Heading.h"
#include "uikit/MainUi.h"
#include "uikit/Pages.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace qh {

void EntryView::ShowSelected() {
    if (!mState.gConnection)
        return; // the window is closing
    QTreeWidgetItem* node = SelectedNode(mUi.TV);
    if (!node)
        return;
    QTreeWidgetItem* category = node->parent();
    if (!category) {
        ForgetShown();
        SetHeading(mUi.lbl[0], kNoEntryHeading, kBlack);
        ClearEntryBoxes(true);
        return;
    }
    mUi.frameStart->setVisible(false);
    ClearEntryBoxes(true);

    const QString name = node->text(0);
    const QString table = category->text(0);
    OpenTable(mState.gConnection.get(), mState.gRecordset, table, QString());

    // A recordset that cannot be read ends the scan as if the row had matched.
    bool found = false;
    while (!found) {
        bool atEnd = false;
        if (!mState.gRecordset || mState.gRecordset->Eof(atEnd) != 0) {
            found = true;
            break;
        }
        if (atEnd)
            break;
        std::optional<QString> value;
        if (mState.gRecordset->Field(kNameColumn, value) != 0 || (value && *value == name))
            found = true;
        else
            mState.gRecordset->MoveNext();
    }
    if (!found)
        return;

    SetHeading(mUi.lbl[0], EntryCaption(table, name), kRed);
    mState.gEntryCaption = HeadingText(mUi.lbl[0]);
    mShown = ShownEntry{table, name, {}, false};
    if (mState.gRecordset && mState.gRecordset->IsOpen() && !mState.gRecordset->AtEnd()) {
        mShown.read = true;
        for (int column = kNameColumn; column <= kStampColumn; ++column)
            mState.gRecordset->Field(column, mShown.column(column));
    }
    for (int box = 0; box < kTextColumnCount; ++box) {
        if (const std::optional<QString>& value = mShown.column(TextColumn(box)))
            SetBoxText(mUi.txt[size_t(box)], *value);
    }
    SelectFirstTab(mUi);

    // Pending events ran while the page changed; take the selection as it is now.
    QTreeWidgetItem* selected = SelectedNode(mUi.TV);
    if (!selected || !selected->parent())
        return;
    const QString caption = EntryCaption(selected->parent()->text(0), selected->text(0));
    // The item of this very node, so that Up and Down step on from it even past entries whose
    // captions are the same.
    const auto* list = qobject_cast<const CaptionList*>(mUi.cbSearch->model());
    int index = list ? list->RowOf(selected, caption) : -1;
    if (index < 0)
        index = FindStringExact(mUi.cbSearch, caption);
    if (index < 0)
        return;
    // Of several items equal ignoring case, the one spelt as the entry is.
    for (int i = index; i < mUi.cbSearch->count() && mUi.cbSearch->itemText(index) != caption &&
                        mUi.cbSearch->itemText(i).compare(caption, Qt::CaseInsensitive) == 0;
         ++i) {
        if (mUi.cbSearch->itemText(i) == caption) {
            index = i;
            break;
        }
    }
    mSyncingCombo = true;
    mUi.cbSearch->setCurrentIndex(index);
    mSyncingCombo = false;
}

void EntryView::ShowNode(QTreeWidgetItem* node) {
    if (!node)
        return;
    SelectNode(mUi.TV, node);
    ShowSelected();
}

bool EntryView::ShowEntry(const QString& table, const QString& name) {
    QTreeWidgetItem* node = FindNode(mUi.TV, [&](QTreeWidgetItem* candidate) {
        return candidate->parent() && candidate->parent()->text(0) == table &&
               candidate->text(0) == name;
    });
    ShowNode(node);
    return node != nullptr;
}

void EntryView::ClearEntryBoxes(bool locked) {
    for (QPlainTextEdit* box : mUi.txt) {
        box->clear();
        box->setReadOnly(locked);
    }
}

void EntryView::CopyDeclaration() {
    dialogs().SetClipboardText(BoxText(mUi.txt[1]));
}

void EntryView::CopyExample() {
    dialogs().SetClipboardText(BoxText(mUi.txt[5]));
}

void EntryView::TextChanged(int index) {
    if (index == 1)
        mUi.butDeclareCopy->setEnabled(!mUi.txt[1]->document()->isEmpty());
    else if (index == 5)
        mUi.butCopy->setEnabled(!mUi.txt[5]->document()->isEmpty());
}

} // namespace qh
