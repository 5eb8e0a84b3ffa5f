/*
 * Builds a modal list of categories and keeps the text of the one the user takes. The constructor
 * lays out the controls but only stores the names; the list stays empty until the first show fills
 * it. The button, a double-click and Enter all end in Choose, while cancelling closes the dialog
 * with the result still empty.
 */
#include "editor/CategoryChooser.h"

#include "core/AppState.h"
#include "core/Dialogs.h"
#include "uikit/ScreenFit.h"
#include "uikit/Twips.h"
#include "uikit/WindowHelpers.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>

namespace qh {

namespace {

template <typename Widget>
Widget* Make(QWidget* parent, const char* name, int left, int top, int width, int height) {
    auto* widget = MakeControl<Widget>(parent, name, left, top, width, height);
    widget->setFont(LayoutFont(kSansSerif, 8.25, true));
    return widget;
}

} // namespace

CategoryChooser::CategoryChooser(QStringList categories) : mCategories(std::move(categories)) {
    setObjectName(QStringLiteral("frmSelect"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint); // no border, not in the task bar
    setModal(true);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("body"));
    body->setFixedSize(TwipsToPixels(3285), TwipsToPixels(6165));
    lb = Make<QListWidget>(body, "lb", 120, 120, 3015, 5325);
    lb->setAccessibleName(QStringLiteral("Kategorien"));
    lb->setSelectionMode(QAbstractItemView::SingleSelection);
    butOK = Make<QPushButton>(body, "butOK", 240, 5640, 1215, 375);
    butOK->setText(QStringLiteral("Übernehmen"));
    butCancel = Make<QPushButton>(body, "butCancel", 1800, 5640, 1215, 375);
    butCancel->setText(QStringLiteral("Abbrechen"));
    // Without this, QDialog would make one of the buttons its default, and Enter with no current
    // row would press it.
    for (QPushButton* button : {butOK, butCancel})
        button->setAutoDefault(false);
    connect(butOK, &QPushButton::clicked, this, [this] { Choose(); });
    connect(lb, &QListWidget::itemDoubleClicked, this, [this] { Choose(); });
    connect(butCancel, &QPushButton::clicked, this, [this] { reject(); });
    // In the middle of the screen; on a screen too small for it the list and the buttons
    // scroll inside.
    PutBodyInScrollArea(this, body);
    ScreenFit::FitWindow(this);
}

void CategoryChooser::keyPressEvent(QKeyEvent* event) {
    // Enter on the category the arrow keys went to takes it, as a double-click does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && lb->hasFocus() &&
        lb->currentItem()) {
        // A row can be current without being selected, and Choose reads only the selection.
        lb->currentItem()->setSelected(true);
        Choose();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CategoryChooser::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can be shown more than once; filling it again would list every category twice.
    if (mLoaded)
        return;
    mLoaded = true;
    SetTopMost(this, false);
    lb->addItems(mCategories);
    lb->setCurrentRow(-1);
    lb->clearSelection();
    dialogs().Beep();
}

// Accepts even with nothing selected, so callers must test chosen() for empty rather than rely on
// the dialog's result code.
void CategoryChooser::Choose() {
    const QList<QListWidgetItem*> selected = lb->selectedItems();
    mChosen = selected.isEmpty() ? QString() : selected.first()->text();
    accept();
}

} // namespace qh
