#include "browser/CatalogLoader.h"

#include "browser/CaptionList.h"
#include "browser/TreeNodes.h"
#include "catalogdb/CatalogAction.h"
#include "catalogdb/CatalogColumns.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/TableSnapshot.h"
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
// The tree lays out and draws all its nodes again whenever it is given new ones; ten times a
// second it still fills before the eyes, at every frame it would cost more than the reading.
constexpr qint64 kTreeFillMs = 100;

// Category nodes are bold and red.
QTreeWidgetItem* MakeCategoryNode(const QString& table, const QFont& bold, const QBrush& red) {
    auto* node = new QTreeWidgetItem(QStringList{table});
    node->setFont(0, bold);
    node->setForeground(0, red);
    return node;
}

// Category nodes read since the tree was last given new ones. They go in together: after every
// insertion at the top level the tree lays out all its nodes anew at the next pump, which for a
// catalog of many small categories would make the load quadratic.
class PendingNodes {
public:
    PendingNodes() = default;
    PendingNodes(const PendingNodes&) = delete;
    PendingNodes& operator=(const PendingNodes&) = delete;
    ~PendingNodes() { qDeleteAll(mNodes); }

    void Add(QTreeWidgetItem* node) { mNodes.append(node); }
    void MoveInto(QTreeWidget* tree) {
        if (mNodes.isEmpty())
            return;
        tree->addTopLevelItems(mNodes);
        mNodes.clear();
    }

private:
    QList<QTreeWidgetItem*> mNodes;
};

CaptionList* CaptionListOf(QComboBox* combo) {
    return qobject_cast<CaptionList*>(combo->model());
}

void SetCaptionList(QComboBox* combo, QStringList captions, QTreeWidget* tree,
                    std::vector<int> starts, const std::vector<bool>& sortedRuns) {
    // Filling the list is no edit of the text: the box stays as the user left it.
    const QString text = combo->currentText();
    const QSignalBlocker block(combo);
    CaptionList* list = CaptionListOf(combo);
    if (!list) {
        list = new CaptionList(combo);
        combo->setModel(list);
    }
    list->SetCaptions(std::move(captions), tree, std::move(starts), sortedRuns);
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}

} // namespace

// What one load has read so far, and when it next draws it.
struct CatalogLoader::Run {
    int categoryCount = 0;
    int entryCount = 0;
    int pumpCount = 0;
    // The captions in tree order, one run per category node (starting at starts[c]), each in
    // the German order the table was read in.
    QStringList captions;
    std::vector<int> starts;
    // The runs the snapshot put in the German order itself: one prefix before each name keeps
    // that order, so the caption list need not look through them again.
    std::vector<bool> sortedRuns;
    FrameClock counterClock;
    FrameClock treeClock{kTreeFillMs};
    PendingNodes pending;
    QFont bold;
    QBrush red;
    bool firstPump = true;
    StoreError readError;
};

void CatalogLoader::LoadCatalog(LoadCause cause) {
    if (sLoading || !mState.gConnection)
        return; // a load is running, or the window is closing
    const CatalogAction action(mState.gConnection, ActionKind::Reload);
    sLoading = true;

    Run run;
    run.red = CategoryBrush(mUi.TV);
    mEntriesRead = 0;
    ShowLoadStarting();

    // The names of every category are read with the listing where the catalog can do that.
    PlanPass(*mState.gConnection, kFunctionColumn, {kNameColumn});
    const StoreResult<QStringList> listing = GetCategoryTables(mState.gConnection.get());
    mState.gCategoryTables = listing.value();
    run.readError = IsStoreFailure(listing.error()) ? listing.error() : StoreError();
    StartEmptyTree(run);

    // The rows are read through a snapshot of the loader's own, so handlers that run at the
    // pump points and move the shared recordset cannot slip another table's rows in here.
    const QStringList tables = mState.gCategoryTables;
    TableSnapshot rows;
    if (mState.gConnection)
        ReadAhead(*mState.gConnection, tables, kFunctionColumn, {kNameColumn});
    for (const QString& table : tables) {
        if (!ReadCategory(run, rows, table))
            break;
    }
    run.pending.MoveInto(mUi.TV);

    // The list is built anew at every load, so an entry saved or added since the start can be
    // found like any other.
    run.starts.push_back(int(run.captions.size()));
    SetCaptionList(mUi.cbSearch, std::move(run.captions), mUi.TV, std::move(run.starts),
                   run.sortedRuns);

    ShowLoadDone(run);
    sLoading = false;
    if (!action.notice().isEmpty())
        dialogs().Message(mUi.window, action.notice(), QStringLiteral("Hinweis"),
                          Dialogs::Icon::Information);
    WarnIfIncomplete(run.readError, cause);
}

void CatalogLoader::ShowLoadStarting() {
    SetHeading(mUi.lbl[0], kNoEntryHeading, kBlack);

    mUi.frameCount->setVisible(true);
    mUi.frameCount->raise();
    mUi.window->repaint();
    DoEvents();
}

void CatalogLoader::StartEmptyTree(Run& run) {
    // The quick find must not reach the nodes of the old tree through the list.
    if (CaptionList* list = CaptionListOf(mUi.cbSearch))
        list->ForgetNodes();
    mUi.TV->clear();
    // Drawn empty at once, so that the old catalog does not stay on screen while the first
    // tables are read; from then on the tree is drawn as it fills. (Repainting the tree itself
    // would leave its viewport, where the nodes are, as it was.)
    mUi.TV->viewport()->repaint();
    // The tree's fill interval counts from the moment it is drawn empty.
    run.treeClock = FrameClock(kTreeFillMs);
    run.bold = mUi.TV->font();
    run.bold.setBold(true);
}

bool CatalogLoader::ReadCategory(Run& run, TableSnapshot& rows, const QString& table) {
    QTreeWidgetItem* category = MakeCategoryNode(table, run.bold, run.red);
    run.pending.Add(category);
    run.starts.push_back(int(run.captions.size()));
    run.sortedRuns.push_back(false);
    ++run.categoryCount;
    ShowCountsIfDue(run);
    if (!mState.gConnection)
        return false;
    // Every name of the listing is an ordinary table; looking each one up in the schema
    // again would make the load quadratic in the number of tables. Only the names are
    // read: the tree shows nothing else.
    if (const StoreError error =
            rows.Read(*mState.gConnection, table, kFunctionColumn, {kNameColumn}, TableKind::Table);
        error.failed()) {
        if (!run.readError.failed() && IsStoreFailure(error))
            run.readError = error;
        return true; // the category stays, without entries
    }
    run.sortedRuns.back() = rows.sortedByText();
    AddEntries(run, rows, category, table);
    return true;
}

void CatalogLoader::AddEntries(Run& run, const TableSnapshot& rows, QTreeWidgetItem* category,
                               const QString& table) {
    const QString prefix = CategoryOfTable(table) + QLatin1Char('.');
    QList<QTreeWidgetItem*> entries;
    entries.reserve(rows.rowCount());
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString name = rows.at(r, 0).toString();
        entries.append(new QTreeWidgetItem(QStringList{name}));
        run.captions.append(prefix + name);
        mEntriesRead = ++run.entryCount;
        if (++run.pumpCount >= kPumpEvery) {
            run.pumpCount = 0;
            PumpWhileLoading(run);
        }
    }
    // A category's entries go in at once: one insertion for the view instead of one per row.
    category->addChildren(entries);
}

void CatalogLoader::ShowCountsIfDue(Run& run) {
    // Both counters at once, once per frame, wherever the frame falls due: a counter set alone
    // would use up the frame of the other. For a catalog of many small categories, setting them
    // at every category costs more than reading it.
    if (!run.counterClock.Due())
        return;
    mUi.lblCount[0]->setText(QString::number(run.categoryCount));
    mUi.lblCount[1]->setText(QString::number(run.entryCount));
}

void CatalogLoader::PumpWhileLoading(Run& run) {
    // The counter and the tree can only be drawn while events run; drawing them more often
    // than the screen shows them would cost more than the load itself. The first pump shows
    // the tree with what has been read so far.
    ShowCountsIfDue(run);
    if (run.treeClock.Due() || run.firstPump)
        run.pending.MoveInto(mUi.TV);
    run.firstPump = false;
    DoEvents();
}

void CatalogLoader::ShowLoadDone(const Run& run) {
    mUi.frameCount->setVisible(false);
    mUi.lblCount[0]->setText(QStringLiteral("0"));
    mUi.lblCount[1]->setText(QStringLiteral("0"));
    mUi.lblOver->setText(QString::number(run.entryCount) + QStringLiteral(" Funktionen/subs in ") +
                         QString::number(run.categoryCount) + QStringLiteral(" Kategorien"));
}

void CatalogLoader::WarnIfIncomplete(const StoreError& readError, LoadCause cause) {
    // A catalog that is locked or damaged must not pass for an empty one; after a save, the
    // entry landed all the same.
    if (readError != 0) {
        dialogs().Message(
            mUi.window,
            (cause == LoadCause::AfterSave
                 ? QStringLiteral("Der Eintrag wurde gespeichert; der Katalog konnte danach nicht "
                                  "vollständig gelesen werden.\r\n")
                 : QStringLiteral("Der Katalog konnte nicht vollständig gelesen werden.\r\n")) +
                readError.words() +
                QStringLiteral("\r\n\r\nMit F5 (Datenbank neu einlesen) lässt er "
                               "sich später erneut laden."),
            QStringLiteral("Hinweis"), Dialogs::Icon::Warning);
    }
}

} // namespace qh
