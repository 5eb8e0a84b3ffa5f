#include "browser/EntryView.h"

#include "browser/BoxText.h"
#include "browser/CaptionList.h"
#include "browser/ListSearch.h"
#include "browser/TreeNodes.h"
#include "catalogdb/CatalogAction.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/Recordset.h"
#include "core/AppState.h"
#include "core/Dialogs.h"
#include "uikit/Heading.h"
#include "uikit/MainUi.h"
#include "uikit/Pages.h"
#include "uikit/TextBoxLock.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QMainWindow>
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
    const QString caption = EntryCaption(table, name);
    const CatalogAction action(mState.gConnection);
    // Nothing counts as shown until its row was read whole: a save must never take a row it
    // did not read (or the previous entry's) as its base.
    DropShown();
    // Only the rows the database finds under that name are read. Where none of them reads as
    // the name (the database cannot pick them out, or stores the name in another form), the
    // whole table is: the entry is the first row in table order whose name reads so.
    bool found = false;
    StoreError error = SeekEntry(table, name, true, found);
    if (!found && !IsStoreFailure(error))
        error = SeekEntry(table, name, false, found);
    if (error.failed()) {
        ReportNotRead(caption, error);
        return;
    }
    if (!found) {
        ReportGone(caption);
        return;
    }
    Recordset& rows = *mState.gRecordset;
    ShownEntry shown{table, name, {}, true};
    for (int column = kNameColumn; column <= kStampColumn; ++column) {
        // A table narrower than the catalog's layout reads as empty in the missing columns.
        if (column < rows.ColumnCount()) {
            StoreResult<std::optional<QString>> value = rows.Cell(column);
            if (!value) {
                ReportNotRead(caption, value.error());
                return;
            }
            shown.column(column) = std::move(value).value();
        }
    }
    mShown = std::move(shown);
    SetHeading(mUi.lbl[0], caption, kRed);
    for (int box = 0; box < kTextColumnCount; ++box) {
        if (const std::optional<QString>& value = mShown.column(TextColumn(box)))
            SetBoxText(mUi.txt[size_t(box)], *value);
    }
    SelectFirstTab(mUi);

    // Pending events ran while the page changed; take the selection as it is now.
    QTreeWidgetItem* selected = SelectedNode(mUi.TV);
    if (!selected || !selected->parent())
        return;
    const QString listed = EntryCaption(selected->parent()->text(0), selected->text(0));
    // The item of this very node, so that Up and Down step on from it even past entries whose
    // captions are the same.
    const auto* list = qobject_cast<const CaptionList*>(mUi.cbSearch->model());
    int index = list ? list->RowOf(selected, listed) : -1;
    if (index < 0)
        index = FindStringExact(mUi.cbSearch, listed);
    if (index < 0)
        return;
    // Of several items equal ignoring case, the one spelt as the entry is.
    for (int i = index; i < mUi.cbSearch->count() && mUi.cbSearch->itemText(index) != listed &&
                        mUi.cbSearch->itemText(i).compare(listed, Qt::CaseInsensitive) == 0;
         ++i) {
        if (mUi.cbSearch->itemText(i) == listed) {
            index = i;
            break;
        }
    }
    mSyncingCombo = true;
    mUi.cbSearch->setCurrentIndex(index);
    mSyncingCombo = false;
}

StoreError EntryView::SeekEntry(const QString& table, const QString& name, bool namedOnly,
                                bool& found) {
    found = false;
    const Connection* connection = mState.gConnection.get();
    if (StoreError error = namedOnly ? OpenNamedRows(connection, mState.gRecordset, table, name)
                                     : OpenTable(connection, mState.gRecordset, table, QString());
        error.failed())
        return error;
    Recordset& rows = *mState.gRecordset;
    for (; !rows.AtEnd(); rows.MoveNext()) {
        const StoreResult<std::optional<QString>> value = rows.Cell(kNameColumn);
        if (!value)
            return value.error();
        if (*value == name) {
            found = true;
            return {};
        }
    }
    return {};
}

void EntryView::DropShown() {
    ForgetShown();
    SetHeading(mUi.lbl[0], kNoEntryHeading, kBlack);
}

void EntryView::ReportNotRead(const QString& caption, const StoreError& error) {
    // A click helps only where the failure passes (a lock, a connection); the words of one that
    // does not (a table gone, a file replaced or damaged) say what helps, if anything does.
    const bool again = MayPass(error);
    dialogs().Message(mUi.window,
                      QStringLiteral("Der Eintrag „") + caption +
                          QStringLiteral("“ konnte nicht gelesen werden.\r\n") + error.words() +
                          (again ? QStringLiteral("\r\n\r\nEin Klick auf den Eintrag liest ihn "
                                                  "erneut.")
                                 : QString()),
                      QStringLiteral("Hinweis"), Dialogs::Icon::Warning);
    mWhyNothingShown = QStringLiteral("„") + caption +
                       QStringLiteral("“ lässt sich nicht bearbeiten: der Eintrag konnte beim "
                                      "Anzeigen nicht gelesen werden, und ohne das Gelesene kann "
                                      "das Programm fremde Änderungen nicht erkennen.\r\n") +
                       error.words() +
                       (again ? QStringLiteral("\r\n\r\nEin Klick auf den Eintrag liest ihn "
                                               "erneut; danach lässt er sich bearbeiten.")
                              : QString());
}

void EntryView::ReportGone(const QString& caption) {
    const QString gone = QStringLiteral("ist nicht mehr im Katalog; ein anderes Programm hat ihn "
                                        "entfernt oder umbenannt.\r\n\r\nMit F5 (Datenbank neu "
                                        "einlesen) zeigt der Baum wieder, was der Katalog "
                                        "enthält.");
    dialogs().Message(mUi.window,
                      QStringLiteral("Der Eintrag „") + caption + QStringLiteral("“ ") + gone,
                      QStringLiteral("Hinweis"), Dialogs::Icon::Warning);
    mWhyNothingShown = QStringLiteral("„") + caption +
                       QStringLiteral("“ lässt sich nicht bearbeiten: der Eintrag ") + gone;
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
        LockTextBox(box, locked);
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
