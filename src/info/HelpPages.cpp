#include "info/HelpPages.h"

#include "browser/BoxText.h"
#include "browser/EntryView.h"
#include "browser/TreeNodes.h"
#include "catalogdb/CatalogAction.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/Recordset.h"
#include "core/AppState.h"
#include "core/Dialogs.h"
#include "uikit/MainUi.h"

#include <QFrame>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <memory>

namespace qh {

void HelpPages::OpenDeclarationHelp() {
    mUi.frameStart->setVisible(false);
    for (int i = 1; i <= 3; ++i)
        mUi.frame[size_t(i)]->setVisible(false);
    mUi.frameLog->setVisible(false);
    mUi.frame[3]->setVisible(true);
    mUi.frame[3]->raise();

    // A missing "_Log_", one without rows or with empty columns leaves the boxes empty. The
    // help texts are read with a recordset of their own: the shared one stays on the entry.
    auto log = std::make_unique<Recordset>();
    const CatalogAction action(mState.gConnection);
    const StoreError error = mState.gConnection
                                 ? OpenTable(mState.gConnection.get(), log, kLogTable, QString())
                                 : StoreError();
    const bool read = mState.gConnection && !error.failed();
    for (int i = 0; i < 4; ++i) {
        QPlainTextEdit* box = mUi.txtOver[size_t(i)];
        SetBoxText(box, read ? log->CellText(i) : QString());
        QTextCursor caret = box->textCursor();
        caret.setPosition(std::min(1, box->document()->characterCount() - 1));
        box->setTextCursor(caret);
    }
    // A catalog without help texts shows empty pages; one that could not be read says so.
    if (IsStoreFailure(error)) {
        dialogs().Message(
            mUi.window,
            QStringLiteral("Die Hilfetexte konnten nicht gelesen werden.\r\n") + error.words() +
                (MayPass(error) ? QStringLiteral("\r\n\r\nF1 liest sie erneut.") : QString()),
            QStringLiteral("Hinweis"), Dialogs::Icon::Warning);
    }
}

void HelpPages::OpenDebugHelp() {
    mUi.frameStart->setVisible(false);
    OpenDeclarationHelp();
    LoggingClicked();
}

void HelpPages::LoggingClicked() {
    mUi.frameLog->setVisible(true);
    mUi.frameLog->raise();
}

void HelpPages::BackClicked() {
    mUi.frameLog->setVisible(false);
}

void HelpPages::CopyDeclaration(int index) {
    dialogs().SetClipboardText(BoxText(mUi.txtOver[size_t(index)]));
}

void HelpPages::TextDoubleClicked(int index) {
    if (index != 2)
        return;
    QTreeWidgetItem* target = FindNode(mUi.TV, [](QTreeWidgetItem* node) {
        return node->text(0) == QLatin1String("SetDebugInfo");
    });
    mView.ShowNode(target);
}

} // namespace qh
