#include "search/SearchDialog.h"

#include "browser/EntryView.h"
#include "browser/TreeNodes.h"
#include "catalogdb/CatalogAction.h"
#include "catalogdb/CatalogColumns.h"
#include "catalogdb/CatalogDb.h"
#include "catalogdb/EntrySearch.h"
#include "catalogdb/GermanOrder.h"
#include "catalogdb/TableSnapshot.h"
#include "catalogdb/TextMatcher.h"
#include "core/AppState.h"
#include "core/Dialogs.h"
#include "core/EventPump.h"
#include "core/FrameClock.h"
#include "core/PaintThrottle.h"
#include "uikit/MainUi.h"
#include "uikit/ScreenFit.h"
#include "uikit/Twips.h"
#include "uikit/WindowHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <algorithm>

namespace qh {

namespace {

template <typename Widget>
Widget* Make(QWidget* parent, const char* name, int left, int top, int width, int height,
             double points) {
    auto* widget = MakeControl<Widget>(parent, name, left, top, width, height);
    if (points > 0)
        widget->setFont(LayoutFont(kSansSerif, points, true));
    return widget;
}

QLabel* MakeWhiteLabel(QWidget* parent, const char* name, int left, int top, int width,
                       const QString& text, bool centred) {
    auto* label = Make<QLabel>(parent, name, left, top, width, 375, 13.5);
    label->setText(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xFF, 0xFF, 0xFF));
    label->setPalette(palette);
    if (centred)
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

} // namespace

SearchDialog::SearchDialog(MainUi& ui, AppState& state, EntryView& view)
    : mUi(ui), mState(state), mView(view) {
    setObjectName(QStringLiteral("frmSearch"));
    setWindowTitle(QStringLiteral("Suchen"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    BuildLayout();
    // In the middle of the screen, and where the screen is too small for it (a large scale
    // factor), as large as the screen allows with its controls scrolling inside.
    ScreenFit::FitWindow(this);
    qApp->installEventFilter(this);

    // The load: all four boxes ticked, each tick running the Click handling.
    for (QCheckBox* box : chk)
        box->setChecked(true);
    txt->setFocus();
}

SearchDialog::~SearchDialog() {
    qApp->removeEventFilter(this);
}

void SearchDialog::BuildLayout() {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("body"));
    body->setFixedSize(TwipsToPixels(6855), TwipsToPixels(8400));
    Frame1 = Make<QGroupBox>(body, "Frame1", 120, 120, 6615, 1335, 0);
    txt = Make<QLineEdit>(Frame1, "txt", 120, 240, 6375, 375, 8.25);
    txt->setAccessibleName(QStringLiteral("Suchtext"));
    chk[0] = Make<QCheckBox>(Frame1, "chk0", 120, 840, 1455, 375, 8.25);
    chk[3] = Make<QCheckBox>(Frame1, "chk3", 1680, 840, 1575, 375, 8.25);
    chk[1] = Make<QCheckBox>(Frame1, "chk1", 3480, 840, 1695, 375, 8.25);
    chk[2] = Make<QCheckBox>(Frame1, "chk2", 5280, 840, 1695, 375, 8.25);
    chk[0]->setText(QStringLiteral("Funktionen"));
    chk[3]->setText(QStringLiteral("Beschreibung"));
    chk[1]->setText(QStringLiteral("Deklarationen"));
    chk[2]->setText(QStringLiteral("Beispiele"));

    Frame2 = Make<QGroupBox>(body, "Frame2", 120, 1560, 6615, 6015, 8.25);
    Frame2->setTitle(QStringLiteral("Suchergebnis"));
    lb = Make<QListWidget>(Frame2, "lb", 120, 240, 6375, 5340, 9.75);
    lb->setAccessibleName(QStringLiteral("Suchergebnisse"));
    lb->setSelectionMode(QAbstractItemView::SingleSelection);
    lb->setUniformItemSizes(true);
    lb->viewport()->installEventFilter(this);
    lbl = Make<QLabel>(Frame2, "lbl", 120, 5640, 2895, 255, 8.25);
    frameCount = Make<QFrame>(Frame2, "frameCount", 360, 1080, 5895, 1695, 0);
    frameCount->setAutoFillBackground(true);
    QPalette darkBlue = frameCount->palette();
    darkBlue.setColor(QPalette::Window, QColor(0x00, 0x00, 0xC0));
    frameCount->setPalette(darkBlue);
    lblCount = MakeWhiteLabel(frameCount, "lblCount", 120, 360, 1035, QStringLiteral("0"), true);
    lbl1[3] = MakeWhiteLabel(frameCount, "lbl1_3", 1200, 360, 4215,
                             QStringLiteral("Funktionen/Subs  durchsucht"), false);
    lblFound = MakeWhiteLabel(frameCount, "lblFound", 120, 840, 1035, QStringLiteral("0"), true);
    lbl1[0] = MakeWhiteLabel(frameCount, "lbl1_0", 1200, 840, 4455,
                             QStringLiteral("Übereinstimmungen  gefunden"), false);
    frameCount->hide();
    frameCount->raise();

    butSearch = Make<QPushButton>(body, "butSearch", 3000, 7920, 1575, 375, 8.25);
    butSearch->setText(QStringLiteral("Suchen"));
    butCancel = Make<QPushButton>(body, "butCancel", 4920, 7920, 1575, 375, 8.25);
    butCancel->setText(QStringLiteral("Schließen"));
    for (QPushButton* button : {butSearch, butCancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    QWidget* previous = txt;
    for (QWidget* next : std::initializer_list<QWidget*>{chk[0], chk[3], chk[1], chk[2], lb,
                                                         butCancel, butSearch}) {
        setTabOrder(previous, next);
        previous = next;
    }

    for (QCheckBox* box : chk)
        connect(box, &QCheckBox::toggled, this, [this] { CheckBoxClicked(); });
    connect(butSearch, &QPushButton::clicked, this, [this] { Search(); });
    connect(butCancel, &QPushButton::clicked, this, [this] { reject(); });
    PutBodyInScrollArea(this, body);
}

void SearchDialog::CheckBoxClicked() {
    bool anyTicked = false;
    for (const QCheckBox* box : chk)
        anyTicked = anyTicked || box->checkState() != Qt::Unchecked;
    butSearch->setEnabled(anyTicked);
}

// What one search has found so far, and when it next shows it.
struct SearchDialog::Run {
    Run(int searchId, const QString& text, QListWidget* list)
        : id(searchId), matcher(text), listPaint(list) {}

    const int id;
    std::array<bool, 4> tested{};
    // One matcher for the whole search: no lower-case copy of any text is made.
    const TextMatcher matcher;
    int hits = 0;
    int rows = 0;
    StoreError readError;
    // Hits reach the list once per screen frame: the list lays itself out anew after every
    // insertion, which at one line per row would make a search with many hits quadratic.
    QStringList pending;
    FrameClock frameClock;
    PaintThrottle listPaint;
    TableSnapshot snapshot;
    std::vector<int> tableHits;
};

void SearchDialog::Search() {
    const int id = ++mSearchRun; // a search still running from before stops at its next row
    lb->clear();
    mHitRows.clear();
    const QString text = txt->text();
    if (text.isEmpty()) {
        lbl->setText(QString());
        lb->clear();
        EndProgress(); // a search this one cut short leaves its panel to the newest
        return;
    }
    const QScopedValueRollback searching(mSearching, true);
    const CatalogAction action(mState.gConnection);
    frameCount->show();
    Run run(id, text, lb);
    for (size_t i = 0; i < chk.size(); ++i)
        run.tested[i] = chk[i]->checkState() != Qt::Unchecked;

    const QStringList tables = mState.gCategoryTables;
    // The rows are read as the tables hold them (no order): on a server all in one round trip.
    if (mState.gConnection)
        ReadAhead(*mState.gConnection, tables, QString(),
                  {kSearchedColumns.begin(), kSearchedColumns.end()});
    for (const QString& table : tables) {
        if (!mState.gConnection)
            return; // the window is closing
        if (!SearchTable(run, table))
            return; // closed, or a newer search took over
    }
    FlushHits(run);
    EndProgress();
    ShowSearchResult(run.readError);
}

bool SearchDialog::SearchTable(Run& run, const QString& table) {
    // Rows come from a snapshot of the search's own, so a jump that re-opens the shared
    // recordset at a pump point cannot change what is being searched. The loader's listing
    // holds only ordinary tables. The rows are read as the table holds them; only the hits
    // are put in the German order of their names.
    if (const StoreError error =
            run.snapshot.Read(*mState.gConnection, table, QString(),
                              {kSearchedColumns.begin(), kSearchedColumns.end()}, TableKind::Table);
        error.failed()) {
        if (!run.readError.failed() && IsStoreFailure(error))
            run.readError = error;
        return true;
    }
    const QString category = CategoryOfTable(table) + QLatin1Char('.');
    run.tableHits.clear();
    for (int r = 0; r < run.snapshot.rowCount(); ++r) {
        if (SearchHit(run.snapshot, r, run.tested, run.matcher)) {
            run.tableHits.push_back(r);
            ++run.hits;
        }
        ++run.rows;
        if (run.frameClock.Due()) {
            FlushHits(run);
            lblFound->setText(QString::number(run.hits));
            lblCount->setText(QString::number(run.rows));
            run.listPaint.PaintAtNextPump();
        }
        DoEvents();
        if (run.id != mSearchRun || mClosed)
            return false;
        run.listPaint.AfterPump();
    }
    AddTableHits(run, table, category);
    return true;
}

void SearchDialog::AddTableHits(Run& run, const QString& table, const QString& category) {
    const TableSnapshot& snapshot = run.snapshot;
    std::stable_sort(run.tableHits.begin(), run.tableHits.end(), [&](int a, int b) {
        return GermanCompare(snapshot.at(a, 0), snapshot.at(b, 0)) < 0;
    });
    for (const int r : run.tableHits) {
        const QString name = snapshot.at(r, 0).toString();
        run.pending << category + name;
        mHitRows.push_back({table, name});
    }
}

void SearchDialog::FlushHits(Run& run) {
    lb->addItems(run.pending);
    run.pending.clear();
}

void SearchDialog::ShowSearchResult(const StoreError& readError) {
    const int lines = lb->count();
    // A search that missed tables does not give its count as the answer; the words fit the
    // label as the count's do.
    if (readError != 0)
        lbl->setText(QStringLiteral("Nicht vollständig: ") + QString::number(lines) +
                     QStringLiteral(" gefunden"));
    else
        lbl->setText(SearchResultLine(lines));
    if (readError != 0) {
        dialogs().Message(
            this,
            QStringLiteral("Die Suche ist nicht vollständig: nicht jede Tabelle des "
                           "Katalogs ließ sich lesen.\r\n") +
                readError.words() +
                (MayPass(readError) ? QStringLiteral("\r\n\r\n„Suchen“ sucht erneut.") : QString()),
            QStringLiteral("Suchen"), Dialogs::Icon::Warning);
    }
}

void SearchDialog::EndProgress() {
    frameCount->hide();
    lblCount->setText(QStringLiteral("0"));
    lblFound->setText(QStringLiteral("0"));
}

void SearchDialog::JumpToSelectedHit() {
    const QList<QListWidgetItem*> selected = lb->selectedItems();
    if (!selected.isEmpty())
        JumpToHit(lb->row(selected.first()));
}

void SearchDialog::JumpToHit(int row) {
    // The row the hit was found in: its table and name, not the caption taken apart again,
    // which for a category with a "." in its name would point into another table.
    if (row < 0 || size_t(row) >= mHitRows.size())
        return;
    const HitRow& hit = mHitRows[size_t(row)];
    if (mView.ShowEntry(hit.table, hit.name))
        accept();
}

void SearchDialog::done(int result) {
    mClosed = true;
    QDialog::done(result);
}

bool SearchDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lb->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        JumpToSelectedHit();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (widget == txt && enter) {
        Search();
        return true;
    }
    // Enter on the hit the arrow keys went to opens it, as a double-click does.
    if (widget == lb && enter) {
        JumpToHit(lb->currentRow());
        return true;
    }
    return false;
}

void OpenSearchDialog(MainUi& ui, AppState& state, EntryView& view) {
    ui.frameStart->setVisible(false);
    SearchDialog dialog(ui, state, view);
    dialogs().RunModal(dialog);
}

} // namespace qh
