#include "browser/CatalogLoader.h"

#include "browser/CaptionList.h"
#include "catalogdb/CatalogColumns.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/TableReader.h"
#include "core/AppState.h"
#include "core/Dialogs.h"
#include "core/EventPump.h"
#include "core/FrameClock.h"
#include "uikit/Heading.h"
#include "uikit/MainUi.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace qh {

namespace {

constexpr int kPumpEvery = 16;

QTreeWidgetItem* AddCategoryNode(QTreeWidget* tree, const QString& table) {
    auto* node = new QTreeWidgetItem(QStringList{table});
    QFont bold = tree->font();
    bold.setBold(true);
    node->setFont(0, bold);
    node->setForeground(0, QColor(0xFF, 0x00, 0x00));
    tree->addTopLevelItem(node);
    return node;
}

void SetCaptionList(QComboBox* combo, QStringList captions) {
    // Filling the list is no edit of the text: the box stays as the user left it.
    const QString text = combo->currentText();
    const QSignalBlocker block(combo);
    auto* list = qobject_cast<CaptionList*>(combo->model());
    if (!list) {
        list = new CaptionList(combo);
        combo->setModel(list);
    }
    list->SetCaptions(std::move(captions));
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

} // namespace

void CatalogLoader::LoadCatalog() {
    if (sLoading || !mState.gConnection)
        return; // a load is running, or the window is closing
    sLoading = true;

    int categoryCount = 0;
    int entryCount = 0;
    int pumpCount = 0;
    QStringList captions;
    FrameClock counterClock;
    mEntriesRead = 0;

    SetHeading(mUi.lbl[0], kNoEntryHeading, kBlack);

    mUi.frameCount->setVisible(true);
    mUi.frameCount->raise();
    mUi.window->repaint();
    DoEvents();

    int listingError = 0;
    mState.gCategoryTables = GetCategoryTables(mState.gConnection.get(), &listingError);
    int readError = IsStoreFailure(listingError) ? listingError : 0;
    mUi.TV->clear();
    // The tree lies beside the overlay; repainting it for every category would cost more than
    // reading the catalog. It is drawn once, filled, at the end.
    mUi.TV->setUpdatesEnabled(false);

    // The rows are read through a snapshot of the loader's own, so handlers that run at the
    // pump points and move the shared recordset cannot slip another table's rows in here.
    const QStringList tables = mState.gCategoryTables;
    TableSnapshot rows;
    for (const QString& table : tables) {
        QTreeWidgetItem* category = AddCategoryNode(mUi.TV, table);
        ++categoryCount;
        mUi.lblCount[0]->setText(QString::number(categoryCount));
        if (!mState.gConnection)
            break;
        if (const int rc = rows.Read(*mState.gConnection, table, kFunctionColumn, {kNameColumn});
            rc != 0) {
            if (readError == 0 && IsStoreFailure(rc))
                readError = rc;
            continue; // the category stays, without entries
        }

        const QString prefix = CategoryOfTable(table) + QLatin1Char('.');
        QList<QTreeWidgetItem*> entries;
        entries.reserve(rows.rowCount());
        for (int r = 0; r < rows.rowCount(); ++r) {
            const QString& name = rows.at(r, 0);
            entries.append(new QTreeWidgetItem(QStringList{name}));
            captions.append(prefix + name);
            mEntriesRead = ++entryCount;
            if (++pumpCount >= kPumpEvery) {
                pumpCount = 0;
                // The counter can only be drawn while events run; drawing it more often than the
                // screen shows it would cost more than the load itself.
                if (counterClock.Due())
                    mUi.lblCount[1]->setText(QString::number(entryCount));
                DoEvents();
            }
        }
        mUi.lblCount[1]->setText(QString::number(entryCount));
        // A category's entries go in at once: one insertion for the view instead of one per row.
        category->addChildren(entries);
    }

    // The list is built anew at every load, so an entry saved or added since the start can be
    // found like any other.
    SetCaptionList(mUi.cbSearch, std::move(captions));

    mUi.TV->setUpdatesEnabled(true);
    mUi.frameCount->setVisible(false);
    mUi.lblCount[0]->setText(QStringLiteral("0"));
    mUi.lblCount[1]->setText(QStringLiteral("0"));
    mUi.lblOver->setText(QString::number(entryCount) + QStringLiteral(" Funktionen/subs in ") +
                         QString::number(categoryCount) + QStringLiteral(" Kategorien"));
    sLoading = false;

    // A catalog that is locked or damaged must not pass for an empty one.
    if (readError != 0) {
        dialogs().Message(
            mUi.window,
            QStringLiteral("Der Katalog konnte nicht vollständig gelesen werden.\r\n") +
                DescribeStoreError(readError) +
                QStringLiteral("\r\n\r\nMit F5 (Datenbank neu einlesen) lässt er "
                               "sich später erneut laden."),
            QStringLiteral("Hinweis"), Dialogs::Icon::Warning);
    }
}

} // namespace qh
