#include "uikit/WindowHelpers.h"

#include "core/EventPump.h"

#include <QApplication>
#include <QMainWindow>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace qh {

namespace {
constexpr int kInvalidArgument = 5; // as the platform reports an invalid procedure call

// The frame's corner: in the middle of what is left, never above or left of the area, so the
// title bar and the menus are always on the screen.
void PlaceInMiddle(QWidget* window, const QRect& available, const QMargins& frame) {
    const QSize outer = window->size().grownBy(frame);
    window->move(available.x() + std::max(0, (available.width() - outer.width()) / 2),
                 available.y() + std::max(0, (available.height() - outer.height()) / 2));
}

} // namespace

bool SetTopMost(QWidget* window, bool on) {
    if (!window)
        return false;
    Qt::WindowFlags flags = window->windowFlags();
    if (flags.testFlag(Qt::WindowStaysOnTopHint) == on)
        return true;
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    // QWidget::setWindowFlags would destroy the native window and make a new one (a flicker, and
    // the task bar entry taken away and added again); the window system can change the state of
    // the existing window instead.
    window->overrideWindowFlags(flags);
    if (QWindow* handle = window->windowHandle())
        handle->setFlags(flags);
    return true;
}

int AnimateSize(QWidget* window, int from, int to, int dimension, int step) {
    if (step <= 0)
        return kInvalidArgument;
    const int signedStep = to >= from ? step : -step;
    const QPointer<QWidget> target(window);
    for (long long value = from; to >= from ? value <= to : value >= to; value += signedStep) {
        if (!target)
            return kInvalidArgument;
        const int pixels = TwipsToPixels(int(value));
        if (dimension == 0)
            target->setFixedWidth(pixels);
        else if (dimension == 1)
            target->setFixedHeight(pixels);
        target->repaint();
        DoEvents();
    }
    return 0;
}

void BringToFront(QWidget* window) {
    if (!window || !window->isVisible())
        return;
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
    window->activateWindow();
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window) {
        modal->raise();
        modal->activateWindow();
    }
}

void RemoveSizingBorder(QWidget* window) {
    if (window)
        window->setFixedSize(window->size());
}

bool FitWindowInto(QMainWindow* window, const QRect& available, const QMargins& frame) {
    if (!window || !window->centralWidget())
        return false;
    auto* scroll = qobject_cast<QScrollArea*>(window->centralWidget());
    if (scroll && scroll->objectName() != QLatin1String("clientScroll"))
        scroll = nullptr; // a central widget of its own that happens to scroll
    QWidget* client = scroll ? scroll->widget() : window->centralWidget();
    const int menu = window->menuWidget() ? window->menuWidget()->sizeHint().height() : 0;
    const QSize need(client->width(), client->height() + menu);
    const QSize room = available.size().shrunkBy(frame);
    QSize size = need;
    const bool fits = need.width() <= room.width() && need.height() <= room.height();
    if (fits && scroll) {
        window->setCentralWidget(scroll->takeWidget());
    } else if (!fits) {
        if (!scroll) {
            scroll = new QScrollArea;
            scroll->setObjectName(QStringLiteral("clientScroll"));
            scroll->setFrameShape(QFrame::NoFrame);
            // Only the controls in it take the focus: Tab never stops on the area itself,
            // which shows no focus and has no name.
            scroll->setFocusPolicy(Qt::NoFocus);
            scroll->setWidgetResizable(false);
            scroll->setWidget(window->takeCentralWidget());
            window->setCentralWidget(scroll);
        }
        size = ScrollingSize(need, room, window->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    }
    window->setFixedSize(size);
    PlaceInMiddle(window, available, frame);
    return !fits;
}

QScrollArea* PutBodyInScrollArea(QWidget* dialog, QWidget* body) {
    auto* scroll = new QScrollArea(dialog);
    scroll->setObjectName(QStringLiteral("bodyScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Only the controls in it take the focus, the first of them when the dialog opens.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(false);
    scroll->setWidget(body);
    scroll->setGeometry(QRect(QPoint(0, 0), body->size()));
    dialog->setFixedSize(body->size());
    return scroll;
}

bool FitDialogInto(QWidget* dialog, const QRect& available, const QMargins& frame) {
    auto* scroll = dialog ? dialog->findChild<QScrollArea*>(QStringLiteral("bodyScroll"),
                                                            Qt::FindDirectChildrenOnly)
                          : nullptr;
    if (!scroll || !scroll->widget())
        return false;
    const QSize need = scroll->widget()->size();
    const QSize room = available.size().shrunkBy(frame);
    const bool fits = need.width() <= room.width() && need.height() <= room.height();
    const QSize size =
        fits ? need
             : ScrollingSize(need, room, dialog->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    dialog->setFixedSize(size);
    scroll->setGeometry(QRect(QPoint(0, 0), size));
    PlaceInMiddle(dialog, available, frame);
    return !fits;
}

QSize ScrollingSize(const QSize& need, const QSize& room, int bar) {
    QSize size = need;
    // A scroll bar along one side takes room from the other.
    const bool tall = need.height() > room.height();
    if (tall)
        size.rwidth() += bar;
    if (need.width() > room.width() || size.width() > room.width())
        size.rheight() += bar;
    if (!tall && size.height() > room.height())
        size.rwidth() += bar;
    return size.boundedTo(room);
}

void RevealInWindow(QWidget* widget) {
    for (QWidget* parent = widget ? widget->parentWidget() : nullptr; parent;
         parent = parent->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(parent)) {
            scroll->ensureWidgetVisible(widget, 0, 0);
            return;
        }
    }
}

} // namespace qh
