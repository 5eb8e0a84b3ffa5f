#include "info/HistoryReport.h"

#include "catalogdb/CatalogAction.h"
#include "catalogdb/CatalogColumns.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/TableSnapshot.h"
#include "core/AppState.h"
#include "core/Dialogs.h"
#include "core/EventPump.h"
#include "core/FrameClock.h"
#include "info/DeferredBoxText.h"
#include "info/ReportText.h"
#include "uikit/MainUi.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopedValueRollback>

namespace qh {

QString HistoryReport::ReportPath() const {
    return mState.gAppPath + QStringLiteral("History.txt");
}

void HistoryReport::ShowWaitingMode(bool on) {
    for (QLabel* label : {mUi.Label2, mUi.Label3, mUi.lblCount[0], mUi.lblCount[1]})
        label->setVisible(!on);
    mUi.Label7->setVisible(on);
    mUi.lblFcount->setVisible(on);
    mUi.frameCount->setVisible(on);
    if (on)
        mUi.frameCount->raise();
}

void HistoryReport::Run() {
    if (!mState.gConnection)
        return;             // the window is closing
    const int run = ++mRun; // a report started while this one counts down takes over
    const QScopedValueRollback running(mRunning, true);
    const CatalogAction action(mState.gConnection);
    ShowWaitingMode(true);
    if (!mReportBox)
        mReportBox = new DeferredBoxText(mUi.txtHistory);
    mReportBox->Clear();

    QStringList lines;
    const StoreResult<QStringList> listing = GetCategoryTables(mState.gConnection.get());
    const QStringList& tables = listing.value();
    // A table that could not be read is left out, and the report says it is not complete.
    // Without the listing nothing is known of the tables: any failure to read it counts.
    StoreError readError = listing.error();
    TableSnapshot rows;
    for (const QString& table : tables) {
        // The lines are sorted afterwards, so the tables are read in their own order. The
        // listing holds only ordinary tables.
        if (const StoreError error = rows.Read(*mState.gConnection, table, QString(),
                                               {kNameColumn, kStampColumn}, TableKind::Table);
            error.failed()) {
            if (!readError.failed() && IsStoreFailure(error))
                readError = error;
            continue;
        }
        const QString prefix = CategoryOfTable(table) + QLatin1Char('.');
        for (int r = 0; r < rows.rowCount(); ++r)
            lines << ReportLine(prefix + rows.at(r, 0), rows.at(r, 1).toString());
    }
    SortStrings(lines);

    // The report text is gathered in a buffer: appending to a text box line by line would make
    // a large report quadratic.
    QString text;
    qsizetype length = 0;
    for (const QString& line : lines)
        length += line.size() + 2;
    text.reserve(length);
    const qsizetype last = lines.size() - 1;
    FrameClock paintClock;
    for (qsizetype i = 0; i <= last; ++i) {
        // The count-down is drawn at once, but no more often than the screen shows it: a caption
        // set between two frames would never be seen. Its first and its last figure are drawn.
        if (i == 0 || i == last || paintClock.Due()) {
            mUi.lblFcount->setText(QStringLiteral("Noch ") + QString::number(last - i) +
                                   QStringLiteral(" Datensätze zu bearbeiten"));
            mUi.lblFcount->repaint();
        }
        DoEvents();
        if (run != mRun || !mState.gConnection)
            return; // superseded, or the window is closing
        text += lines.at(i);
        text += QStringLiteral("\r\n");
    }
    ShowWaitingMode(false);
    lines = QStringList();

    // The hidden box takes the report from the file when it is shown; its text is not kept
    // twice in memory. Only a report that could not be written waits in memory for it.
    const QString path = ReportPath();
    if (!ReplaceReportFile(path, text)) {
        mReportBox->SetText(text);
        return;
    }
    mReportBox->SetFile(path);
    if (readError != 0) {
        dialogs().Message(
            mUi.window,
            QStringLiteral("Die History ist nicht vollständig: nicht jede Tabelle des Katalogs "
                           "ließ sich lesen.\r\n") +
                readError.words() +
                QStringLiteral("\r\n\r\nHistory.txt enthält nur die gelesenen Einträge."),
            QStringLiteral("History"), Dialogs::Icon::Warning);
    }
    // Where no viewer shows the report, the user learns where it is.
    dialogs().OpenTextViewer(path, [window = QPointer<QMainWindow>(mUi.window),
                                    path](const QString& reason) {
        if (!window)
            return;
        dialogs().Message(window,
                          QStringLiteral("Die History ist geschrieben, aber kein Textbetrachter "
                                         "zeigt sie:\r\n") +
                              QDir::toNativeSeparators(path) + QStringLiteral("\r\n\r\n") + reason +
                              QStringLiteral("\r\n\r\nDie Datei lässt sich mit jedem Texteditor "
                                             "öffnen."),
                          QStringLiteral("History"), Dialogs::Icon::Warning);
    });
}

bool HistoryReport::ReplaceReportFile(const QString& path, const QString& text) {
    QString reason;
    if (WriteTextFile(path, text, &reason) == 0)
        return true;
    dialogs().Message(mUi.window,
                      QStringLiteral("Die History konnte nicht geschrieben werden:\r\n") +
                          QDir::toNativeSeparators(path) + QStringLiteral("\r\n\r\n") + reason,
                      QStringLiteral("History"), Dialogs::Icon::Error);
    return false;
}

} // namespace qh
