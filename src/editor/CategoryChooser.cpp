/*
 * Builds a fixed-size modal list of category names with one button to take the choice and one to
 * cancel. The constructor only keeps the names and creates the controls; the list is filled when
 * the dialog is first shown. Taking a choice, by button or by double click, goes through Choose(),
 * which stores the text before it closes the dialog, so the caller reads chosen() after the modal
 * run.
 */
#include "editor/CategoryChooser.h"

#include "core/AppState.h"
#include "core/Dialogs.h"
#include "uikit/Twips.h"
#include "uikit/WindowHelpers.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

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
    setFixedSize(TwipsToPixels(3285), TwipsToPixels(6165));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    lb = Make<QListWidget>(this, "lb", 120, 120, 3015, 5325);
    lb->setAccessibleName(QStringLiteral("Kategorien"));
    lb->setSelectionMode(QAbstractItemView::SingleSelection);
    butOK = Make<QPushButton>(this, "butOK", 240, 5640, 1215, 375);
    butOK->setText(QStringLiteral("Übernehmen"));
    butCancel = Make<QPushButton>(this, "butCancel", 1800, 5640, 1215, 375);
    butCancel->setText(QStringLiteral("Abbrechen"));
    // Otherwise Return in the dialog could press one of the buttons.
    for (QPushButton* button : {butOK, butCancel})
        button->setAutoDefault(false);
    connect(butOK, &QPushButton::clicked, this, [this] { Choose(); });
    connect(lb, &QListWidget::itemDoubleClicked, this, [this] { Choose(); });
    connect(butCancel, &QPushButton::clicked, this, [this] { reject(); });
}

void CategoryChooser::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog shown a second time would otherwise list the categories twice.
    if (mLoaded)
        return;
    mLoaded = true;
    SetTopMost(this, false);
    lb->addItems(mCategories);
    lb->setCurrentRow(-1);
    lb->clearSelection();
    dialogs().Beep();
}

// An empty selection is accepted too and leaves an empty text, which a caller reading only
// chosen() cannot tell from a cancel.
void CategoryChooser::Choose() {
    const QList<QListWidgetItem*> selected = lb->selectedItems();
    mChosen = selected.isEmpty() ? QString() : selected.first()->text();
    accept();
}

} // namespace qh
