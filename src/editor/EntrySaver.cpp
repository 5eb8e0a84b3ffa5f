#include "EntrySaver.h"

#include "AppState.h"
#include "BoxText.h"
#include "CatalogDb.h"
#include "CatalogLoader.h"
#include "ChangeStamp.h"
#include "Dialogs.h"
#include "EditMode.h"
#include "ListSearch.h"
#include "MainUi.h"
#include "Pages.h"
#include "QuickFind.h"

#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <sqlite3.h>

namespace qh {

bool IsValidDeclaration(const QString& declaration) {
    const QString lower = declaration.toLower();
    return lower.startsWith(QLatin1String("public function")) ||
           lower.startsWith(QLatin1String("public sub"));
}

void EntrySaver::ReportNotSaved(int error) const {
    dialogs().Message(
        mUi.window,
        QStringLiteral("Der Eintrag wurde nicht gespeichert.\r\n\r\nKategorie: ") +
            gCurrentCategory + QStringLiteral("\r\nFunktion/Sub: ") + mEditMode.entryName() +
            QStringLiteral("\r\n\r\n") +
            DescribeStoreError(error, gConnection && gConnection->IsOpen()
                                          ? QString::fromUtf8(sqlite3_errmsg(gConnection->handle()))
                                          : QString()) +
            QStringLiteral("\r\n\r\nDie Texte bleiben stehen; Sie können es erneut "
                           "versuchen oder sie herauskopieren."),
        QStringLiteral("Fehler"), Dialogs::Icon::Error);
}

bool EntrySaver::Save() {
    if (!IsValidDeclaration(BoxText(mUi.txt[1]))) {
        dialogs().Message(mUi.window, QStringLiteral("Fehler in Deklaration !"),
                          QStringLiteral("Fehler"), Dialogs::Icon::Error);
        return false;
    }
    if (mUi.txt[4]->document()->isEmpty())
        mUi.txt[4]->setPlainText(QStringLiteral("Keiner"));

    if (const int rc = OpenTable(gConnection.get(), gRecordset, gCurrentCategory, QString());
        rc != 0) {
        ReportNotSaved(rc);
        return false;
    }
    const QString& name = mEditMode.entryName();
    Recordset& rows = *gRecordset;
    if (gNewEntry) {
        if (const int rc = rows.AddNew(); rc != 0) {
            ReportNotSaved(rc);
            return false;
        }
    } else {
        while (!rows.AtEnd() && rows.FieldText(1) != name)
            rows.MoveNext();
        if (rows.AtEnd()) {
            // The entry went away since it was shown. Its texts stay, so nothing typed is lost.
            dialogs().Message(mUi.window,
                              QStringLiteral("Kategorie: ") + gCurrentCategory +
                                  QStringLiteral("\r\nFunktion/Sub: ") + name +
                                  QStringLiteral("\r\n\r\nDie Funktion wurde nicht gefunden !"),
                              QStringLiteral("Schwerer Fehler "), Dialogs::Icon::Error);
            return false;
        }
    }

    int rc = rows.SetField(1, name);
    for (int k = 0; k < 6 && rc == 0; ++k)
        rc = rows.SetField(k + 2, ToStoredText(BoxText(mUi.txt[size_t(k)])));
    if (rc == 0)
        rc = rows.SetField(8, ChangeStamp(gNewEntry));
    // One statement writes the whole row: it lands whole or not at all.
    if (rc == 0)
        rc = rows.Update();
    if (rc != 0) {
        ReportNotSaved(rc);
        return false;
    }
    CloseEditing();
    return true;
}

void EntrySaver::CloseEditing() {
    mEditMode.CancelClicked();
    mLoader.LoadCatalog();
    SelectFirstTab(mUi);
    for (int c = 0; c < mUi.TV->topLevelItemCount(); ++c) {
        QTreeWidgetItem* category = mUi.TV->topLevelItem(c);
        if (category->text(0) == gCurrentCategory)
            category->setExpanded(true);
    }
    const int index = FindStringExact(mUi.cbSearch, gEntryCaption);
    if (index > -1)
        mQuickFind.SetListIndex(index);
}

} // namespace qh
