#include "editor/EditMode.h"

#include "browser/BoxText.h"
#include "catalogdb/CatalogAction.h"
#include "catalogdb/CatalogColumns.h"
#include "catalogdb/Connection.h"
#include "core/AppState.h"
#include "core/Dialogs.h"
#include "editor/CategoryChooser.h"
#include "uikit/Heading.h"
#include "uikit/MainUi.h"
#include "uikit/Pages.h"
#include "uikit/WindowHelpers.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTreeWidget>

namespace qh {

// Leaving clears the boxes whatever clearBoxes says; the flag counts only on entry, where an edit
// passes false to keep the texts on display.
void EditMode::SetEditMode(bool on, bool clearBoxes) {
    if (on) {
        mState.gBusy = true;
        if (clearBoxes)
            mView.ClearEntryBoxes(false);
    } else {
        mState.gBusy = false;
        mView.ClearEntryBoxes(true);
    }
    mUi.TV->setEnabled(!on);
    for (QMenu* menu : {mUi.mnuFile, mUi.mnuHelp, mUi.mnuSearch})
        menu->menuAction()->setEnabled(!on);
    mUi.butCancel->setVisible(on);
    mUi.butOK->setVisible(on);
    // On a screen too small for the whole window, the two buttons are scrolled into sight.
    if (on) {
        RevealInWindow(mUi.butOK);
        RevealInWindow(mUi.butCancel);
    }
    if (on) {
        mUi.butOK->setEnabled(false);
        mUi.cbSearch->setEnabled(false);
        mUi.cbSearch->setEditText(QString());
        SelectFirstTab(mUi);
    } else {
        mUi.cbSearch->setEnabled(true);
    }
}

bool EditMode::CatalogWritable(const QString& table) const {
    if (!mState.gConnection)
        return true;
    const CatalogAction action(mState.gConnection);
    const StoreError refused = mState.gConnection->CheckWritable(table);
    if (!refused.failed())
        return true;
    dialogs().Message(mUi.window, refused.words(), QStringLiteral("Hinweis"),
                      Dialogs::Icon::Warning);
    return false;
}

void EditMode::NewClicked() {
    mUi.frameStart->setVisible(false);
    // Said before anything is chosen or typed, not after the texts were written for nothing.
    if (!CatalogWritable(QString()))
        return;
    {
        CategoryChooser chooser(mState.gCategoryTables);
        dialogs().RunModal(chooser);
        // Overwritten on a cancel as well, then with an empty text, which ends the attempt just
        // below.
        mState.gCurrentCategory = chooser.chosen();
    }
    if (mState.gCurrentCategory.isEmpty())
        return;
    mEntryName = dialogs().InputBox(mUi.window, QStringLiteral("Bitte Funktionsnamen eingeben"),
                                    QStringLiteral("Eingabe erforderlich"));
    if (mEntryName.isEmpty())
        return;
    SetHeading(mUi.lbl[0], EntryCaption(mState.gCurrentCategory, mEntryName), kRed);
    mState.gNewEntry = true;
    // The false marks a base that was not read: a new entry has no stored row to compare with.
    mBase = ShownEntry{mState.gCurrentCategory, mEntryName, {}, false};
    SetEditMode(true, true);
    BeginTyping();
}

void EditMode::EditClicked() {
    mUi.cbSearch->setCurrentIndex(-1);
    mUi.frameStart->setVisible(false);
    mState.gNewEntry = false;
    const QString caption = HeadingText(mUi.lbl[0]);
    const ShownEntry& shown = mView.shown();
    // Only an entry whose row was read in the show on display can be edited: its table (a
    // category whose name holds a "." cannot be told from the caption) and its texts as read.
    // The item may still be enabled from when the menu was last open (a screen reader presses
    // it without opening the menu): it says why it does nothing.
    if (!shown.read || caption != EntryCaption(shown.table, shown.name)) {
        const QString why =
            !mView.whyNothingShown().isEmpty()
                ? mView.whyNothingShown()
                : QStringLiteral("Es ist kein Eintrag angezeigt, den „Bearbeiten“ öffnen könnte. "
                                 "Wählen Sie zuerst einen im Baum oder in der Schnellsuche.");
        dialogs().Message(mUi.window, why, QStringLiteral("Bearbeiten"),
                          Dialogs::Icon::Information);
        return;
    }
    if (!CatalogWritable(shown.table))
        return;
    mState.gCurrentCategory = shown.table;
    mEntryName = shown.name;
    mBase = shown;
    if (mEntryName.isEmpty())
        return;
    // A text the window shows shortened would be saved shortened: such an entry is not edited
    // here, and its texts stay whole in the catalog.
    for (int box = 0; box < kTextColumnCount; ++box) {
        const std::optional<QString>& text = mBase.column(TextColumn(box));
        if (text && text->size() > kLongestShownText) {
            const QLocale german(QLocale::German);
            dialogs().Message(mUi.window,
                              QStringLiteral("Der Eintrag „%1“ kann hier nicht bearbeitet "
                                             "werden: einer seiner Texte ist %2 Zeichen lang, "
                                             "das Fenster zeigt nur die ersten %3. Beim "
                                             "Speichern ginge der Rest verloren.")
                                  .arg(EntryCaption(mState.gCurrentCategory, mEntryName),
                                       german.toString(qlonglong(text->size())),
                                       german.toString(qlonglong(kLongestShownText))),
                              QStringLiteral("Bearbeiten"), Dialogs::Icon::Warning);
            return;
        }
    }
    SetEditMode(true, false);
    for (QPlainTextEdit* box : mUi.txt)
        box->setReadOnly(false);
    TextChanged(0);
    BeginTyping();
}

void EditMode::BeginTyping() {
    mStartTexts.clear();
    for (const QPlainTextEdit* box : mUi.txt)
        mStartTexts << BoxText(box);
    QPlainTextEdit* first = mUi.txt[0];
    QTextCursor caret = first->textCursor();
    caret.movePosition(QTextCursor::End);
    first->setTextCursor(caret);
    first->setFocus(Qt::OtherFocusReason);
}

bool EditMode::TextsChanged() const {
    for (size_t i = 0; i < mUi.txt.size(); ++i) {
        // Compared with the start texts, so a change that was typed and then taken back counts as
        // none.
        if (BoxText(mUi.txt[i]) != mStartTexts.value(qsizetype(i)))
            return true;
    }
    return false;
}

void EditMode::CancelClicked() {
    // Answering No, the default, stays in edit mode with the texts kept.
    if (mState.gBusy && TextsChanged() &&
        !dialogs().Question(mUi.window, QStringLiteral("Sollen die Änderungen verworfen werden?"),
                            QStringLiteral("Abbrechen"), Dialogs::Default::No))
        return;
    Leave();
}

void EditMode::Leave() {
    SetEditMode(false, true);
    mState.gNewEntry = false;
    // FileMenuOpened() tests for this same heading, so mnuEdit stays disabled until another
    // heading is set.
    SetHeading(mUi.lbl[0], kNoEntryHeading, kBlack);
}

void EditMode::FileMenuOpened() {
    const bool shown = HeadingText(mUi.lbl[0]) != kNoEntryHeading;
    mUi.mnuEdit->setEnabled(shown);
    mUi.mnuVersions->setEnabled(shown);
}

void EditMode::TextChanged(int /*index*/) {
    bool complete = true;
    // Box 4 may stay empty because EntrySaver::Save() fills it in. Blanks or a line break count as
    // content here.
    for (int needed : {0, 1, 2, 3, 5})
        complete = complete && !mUi.txt[size_t(needed)]->document()->isEmpty();
    mUi.butOK->setEnabled(complete);
}

} // namespace qh
