#include "EditMode.h"

#include "AppState.h"
#include "CategoryChooser.h"
#include "Dialogs.h"
#include "EntryView.h"
#include "Heading.h"
#include "MainUi.h"
#include "Pages.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace qh {

void EditMode::SetEditMode(bool on, bool clearBoxes) {
    if (on) {
        gBusy = true;
        if (clearBoxes)
            mView.ClearEntryBoxes(false);
    } else {
        gBusy = false;
        mView.ClearEntryBoxes(true);
    }
    mUi.TV->setEnabled(!on);
    for (QMenu* menu : {mUi.mnuFile, mUi.mnuHelp, mUi.mnuSearch})
        menu->menuAction()->setEnabled(!on);
    mUi.butCancel->setVisible(on);
    mUi.butOK->setVisible(on);
    if (on) {
        mUi.butOK->setEnabled(false);
        mUi.cbSearch->setEnabled(false);
        mUi.cbSearch->setEditText(QString());
        SelectFirstTab(mUi);
    } else {
        mUi.cbSearch->setEnabled(true);
    }
}

void EditMode::NewClicked() {
    mUi.frameStart->setVisible(false);
    gCurrentCategory.clear();
    {
        CategoryChooser chooser;
        dialogs().RunModal(chooser);
    }
    if (gCurrentCategory.isEmpty())
        return;
    mEntryName = dialogs().InputBox(mUi.window, QStringLiteral("Bitte Funktionsnamen eingeben"),
                                    QStringLiteral("Eingabe erforderlich"));
    if (mEntryName.isEmpty())
        return;
    SetHeading(mUi.lbl[0], gCurrentCategory.mid(1) + QLatin1Char('.') + mEntryName, kRed);
    gNewEntry = true;
    SetEditMode(true, true);
}

void EditMode::EditClicked() {
    mUi.cbSearch->setCurrentIndex(-1);
    mUi.frameStart->setVisible(false);
    gNewEntry = false;
    const QString caption = HeadingText(mUi.lbl[0]);
    const qsizetype dot = caption.indexOf(QLatin1Char('.'));
    gCurrentCategory = QLatin1Char('_') + (dot < 0 ? caption : caption.left(dot));
    mEntryName = dot < 0 ? QString() : caption.mid(dot + 1);
    if (mEntryName.isEmpty())
        return;
    SetEditMode(true, false);
    for (QPlainTextEdit* box : mUi.txt)
        box->setReadOnly(false);
    TextChanged(0);
}

void EditMode::CancelClicked() {
    SetEditMode(false, true);
    gNewEntry = false;
    SetHeading(mUi.lbl[0], kNoEntryHeading, kBlack);
}

void EditMode::FileMenuOpened() {
    mUi.mnuEdit->setEnabled(HeadingText(mUi.lbl[0]) != kNoEntryHeading);
}

void EditMode::TextChanged(int /*index*/) {
    bool complete = true;
    for (int needed : {0, 1, 2, 3, 5})
        complete = complete && !mUi.txt[size_t(needed)]->document()->isEmpty();
    mUi.butOK->setEnabled(complete);
}

} // namespace qh
