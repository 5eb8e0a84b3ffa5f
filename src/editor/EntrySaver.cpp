#include "editor/EntrySaver.h"

#include "browser/BoxText.h"
#include "browser/CatalogLoader.h"
#include "browser/EntryView.h"
#include "browser/TreeNodes.h"
#include "catalogdb/CatalogAction.h"
#include "catalogdb/CatalogColumns.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/Connection.h"
#include "catalogdb/EntryVersion.h"
#include "catalogdb/Recordset.h"
#include "catalogdb/TableSnapshot.h"
#include "core/AppState.h"
#include "core/Dialogs.h"
#include "editor/ChangeStamp.h"
#include "editor/EditMode.h"
#include "uikit/MainUi.h"
#include "uikit/Pages.h"

#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTreeWidget>

namespace qh {

bool IsValidDeclaration(const QString& declaration) {
    // Only the start counts, in any letter case: "Public Sub A()" passes, while "Private Sub A()"
    // or a leading blank fails.
    const QString lower = declaration.toLower();
    return lower.startsWith(QLatin1String("public function")) ||
           lower.startsWith(QLatin1String("public sub"));
}

QString EntrySaver::EntryLines() const {
    return QStringLiteral("Kategorie: ") + mState.gCurrentCategory +
           QStringLiteral("\r\nFunktion/Sub: ") + mEditMode.entryName();
}

void EntrySaver::ReportNotSaved(const StoreError& error) const {
    if (error == kRowChanged) {
        ReportChangedMeanwhile();
        return;
    }
    if (error == kRowGone) {
        ReportNotFound();
        return;
    }
    if (MayHaveLanded(error)) {
        dialogs().Message(mUi.window,
                          QStringLiteral("Ob der Eintrag gespeichert wurde, ist nicht sicher.\r\n"
                                         "\r\n") +
                              EntryLines() + QStringLiteral("\r\n\r\n") + error.words() +
                              QStringLiteral("\r\n\r\nDie Texte bleiben stehen. „Übernehmen“ "
                                             "prüft es beim nächsten Mal und speichert, was "
                                             "noch fehlt."),
                          QStringLiteral("Fehler"), Dialogs::Icon::Error);
        return;
    }
    dialogs().Message(mUi.window,
                      QStringLiteral("Der Eintrag wurde nicht gespeichert.\r\n\r\n") +
                          EntryLines() + QStringLiteral("\r\n\r\n") + error.words() +
                          QStringLiteral("\r\n\r\nDie Texte bleiben stehen; Sie können es erneut "
                                         "versuchen oder sie herauskopieren."),
                      QStringLiteral("Fehler"), Dialogs::Icon::Error);
}

void EntrySaver::ReportChangedMeanwhile() const {
    dialogs().Message(
        mUi.window,
        QStringLiteral("Der Eintrag wurde inzwischen von einem anderen Programm geändert und "
                       "deshalb nicht gespeichert.\r\n\r\n") +
            EntryLines() +
            QStringLiteral("\r\n\r\nIhre Texte bleiben stehen. Kopieren Sie heraus, was Sie "
                           "behalten möchten, wählen Sie „Abbrechen“ und öffnen Sie den Eintrag "
                           "erneut, um die geänderte Fassung zu sehen."),
        QStringLiteral("Fehler"), Dialogs::Icon::Error);
}

void EntrySaver::ReportNotRead() const {
    dialogs().Message(mUi.window,
                      QStringLiteral("Der Eintrag wurde nicht gespeichert: er war beim Anzeigen "
                                     "nicht gelesen worden, und ohne das Gelesene kann das "
                                     "Programm fremde Änderungen nicht erkennen.\r\n\r\n") +
                          EntryLines() +
                          QStringLiteral("\r\n\r\nIhre Texte bleiben stehen. Kopieren Sie sie "
                                         "heraus, wählen Sie „Abbrechen“ und öffnen Sie den "
                                         "Eintrag erneut."),
                      QStringLiteral("Fehler"), Dialogs::Icon::Error);
}

void EntrySaver::ReportNotFound() const {
    // The entry went away since it was shown. Its texts stay, so nothing typed is lost.
    dialogs().Message(mUi.window,
                      EntryLines() +
                          QStringLiteral("\r\n\r\nDie Funktion wurde nicht gefunden !\r\n\r\n"
                                         "Ihre Texte bleiben stehen. Kopieren Sie sie heraus, "
                                         "wählen Sie „Abbrechen“ und legen Sie den Eintrag mit "
                                         "„Neu“ wieder an."),
                      QStringLiteral("Schwerer Fehler "), Dialogs::Icon::Error);
}

bool EntrySaver::Save() {
    if (!IsValidDeclaration(BoxText(mUi.txt[1]))) {
        dialogs().Message(mUi.window, QStringLiteral("Fehler in Deklaration !"),
                          QStringLiteral("Fehler"), Dialogs::Icon::Error);
        return false;
    }
    const CatalogAction action(mState.gConnection);
    // A catalog that became writable since edit mode began is opened for writing here, so the
    // retry the message offers can succeed.
    if (const StoreError refused = mState.gConnection
                                       ? mState.gConnection->PrepareWrite(
                                             mState.gNewEntry ? QString() : mState.gCurrentCategory)
                                       : StoreError();
        refused.failed()) {
        dialogs().Message(mUi.window,
                          QStringLiteral("Der Eintrag wurde nicht gespeichert.\r\n\r\n") +
                              EntryLines() + QStringLiteral("\r\n\r\n") + refused.words() +
                              QStringLiteral("\r\n\r\nDie Texte bleiben stehen."),
                          QStringLiteral("Fehler"), Dialogs::Icon::Error);
        return false;
    }
    if (mUi.txt[4]->document()->isEmpty())
        mUi.txt[4]->setPlainText(QStringLiteral("Keiner"));

    const QString& name = mEditMode.entryName();
    StoreError error = OpenEntryRows(name);
    if (error.failed()) {
        ReportNotSaved(error);
        return false;
    }
    Recordset& rows = *mState.gRecordset;
    // A try after a save whose landing could not be told: that save's row is this copy's own.
    const bool afterUnsure =
        mUnsure && mUnsure->table == mState.gCurrentCategory && mUnsure->name == name;
    if (mState.gNewEntry) {
        while (afterUnsure && !rows.AtEnd() && !HoldsUnsureSave(rows))
            rows.MoveNext();
        // Found: the new entry is there already and gets the texts as they are now.
        if ((!afterUnsure || rows.AtEnd()) && (error = rows.AddNew()).failed()) {
            ReportNotSaved(error);
            return false;
        }
    } else {
        while (!rows.AtEnd() && rows.CellText(kNameColumn) != name)
            rows.MoveNext();
        if (rows.AtEnd()) {
            ReportNotFound();
            return false;
        }
        if (!mEditMode.base().read) {
            ReportNotRead();
            return false;
        }
        if (!StillAsShown(rows) && !(afterUnsure && HoldsUnsureSave(rows))) {
            ReportChangedMeanwhile();
            return false;
        }
    }

    // A new row gets every column; an edited one only those whose text the user changed, so
    // the others keep their stored bytes exactly (texts other tools wrote need not be UTF-8).
    const bool adding = mState.gNewEntry;
    std::vector<std::pair<int, QString>> columns;
    if (adding)
        columns.emplace_back(kNameColumn, name);
    for (int box = 0; box < kTextColumnCount; ++box) {
        const QString text = BoxText(mUi.txt[size_t(box)]);
        if (adding || text != mEditMode.startText(box))
            columns.emplace_back(TextColumn(box), ToStoredText(text));
    }
    columns.emplace_back(kStampColumn, ChangeStamp(mState.gNewEntry));
    for (const auto& [column, text] : columns) {
        if (!error.failed())
            error = rows.SetCell(column, text);
    }
    // One statement writes the whole row: it lands whole or not at all, and its versions with it.
    SaveNote note;
    note.restoredFrom = mRestoring;
    if (!error.failed())
        error = rows.Update(note);
    if (!note.notice.isEmpty())
        dialogs().Message(mUi.window, note.notice, QStringLiteral("Versionen"),
                          Dialogs::Icon::Warning);
    if (MayHaveLanded(error))
        mUnsure = UnsureSave{mState.gCurrentCategory, name, columns};
    if (error.failed()) {
        ReportNotSaved(error);
        return false;
    }
    mUnsure.reset();
    CloseEditing();
    return true;
}

StoreError EntrySaver::OpenEntryRows(const QString& name) {
    // Only the rows the database finds under the name are read, as when the entry was shown.
    // For an edit whose row is not among them (the database cannot pick them out, or stores the
    // name in another form) the whole table is: the row is the first whose name reads so.
    const Connection* connection = mState.gConnection.get();
    const QString& table = mState.gCurrentCategory;
    StoreError error = OpenNamedRows(connection, mState.gRecordset, table, name);
    if (IsStoreFailure(error))
        return error;
    if (!error.failed()) {
        Recordset& rows = *mState.gRecordset;
        bool found = mState.gNewEntry;
        for (; !found && !rows.AtEnd(); rows.MoveNext())
            found = rows.CellText(kNameColumn) == name;
        rows.MoveFirst();
        if (found)
            return {};
    }
    return OpenTable(connection, mState.gRecordset, table, QString());
}

bool EntrySaver::RestoreVersion(const EntryVersion& version) {
    for (int box = 0; box < kTextColumnCount; ++box) {
        const qsizetype length = version.row.text(TextColumn(box)).size();
        if (length <= kLongestShownText)
            continue;
        dialogs().Message(
            mUi.window,
            QStringLiteral("Diese Version kann hier nicht wiederhergestellt werden: "
                           "ihr Text „%1“ ist %2 Zeichen lang, das Fenster zeigt "
                           "nur die ersten %3. Beim Speichern ginge der Rest "
                           "verloren.")
                .arg(TextHeading(box), QString::number(length), QString::number(kLongestShownText)),
            QStringLiteral("Versionen"), Dialogs::Icon::Warning);
        return false;
    }
    mEditMode.EditClicked();
    if (!mState.gBusy || mState.gNewEntry)
        return false;
    for (int box = 0; box < kTextColumnCount; ++box)
        SetBoxText(mUi.txt[size_t(box)], version.row.text(TextColumn(box)));
    mRestoring = version.number;
    const bool saved = Save();
    mRestoring = 0;
    return saved;
}

bool EntrySaver::HoldsUnsureSave(const Recordset& rows) const {
    if (!mUnsure)
        return false;
    for (const auto& [column, text] : mUnsure->columns) {
        const StoreResult<std::optional<QString>> now = rows.Cell(column);
        if (!now || *now != text)
            return false;
    }
    return true;
}

bool EntrySaver::StillAsShown(const Recordset& rows) const {
    const ShownEntry& base = mEditMode.base();
    for (int column = kNameColumn; column <= kStampColumn; ++column) {
        // A cell that cannot be read reads as null.
        if (rows.Cell(column).value() != base.column(column))
            return false;
    }
    return true;
}

void EntrySaver::CloseEditing() {
    mEditMode.Leave();
    // The entry is shown again after the load: a server catalog reads its row with the listing.
    if (mState.gConnection)
        PlanEntryRead(*mState.gConnection, mState.gCurrentCategory, mEditMode.entryName());
    mLoader.LoadCatalog(LoadCause::AfterSave);
    SelectFirstTab(mUi);
    for (int c = 0; c < mUi.TV->topLevelItemCount(); ++c) {
        QTreeWidgetItem* category = mUi.TV->topLevelItem(c);
        if (category->text(0) == mState.gCurrentCategory)
            category->setExpanded(true);
    }
    // The entry just saved is shown again, new or edited: its own node, also where another entry
    // differs from it only in letter case. Showing it moves the quick-find list along.
    mView.ShowEntry(mState.gCurrentCategory, mEditMode.entryName());
}

} // namespace qh
