#pragma once

class QMainWindow;
class QMargins;
class QRect;
class QScrollArea;
class QSize;
class QWidget;

namespace qh {

// Makes a window stay on top of others or not; its place and size stay as they are.
bool SetTopMost(QWidget* window, bool on);
// Steps the width (dimension 0) or height (dimension 1) of a widget from `from` towards `to`
// (twips), repainting and letting events run after each step. 0, or an error number.
int AnimateSize(QWidget* window, int from, int to, int dimension, int step);
// Brings a window to the front and gives it the keyboard, out of the task bar where it was
// minimised; a modal dialog open over it comes along in front of it.
void BringToFront(QWidget* window);
// Fixes the window at its present size, so it can no longer be resized by its border.
void RemoveSizingBorder(QWidget* window);

// Puts a main window whose central widget has a fixed size inside `available` (a screen's work
// area, in device-independent pixels), `frame` being what the window manager adds around it.
// Where the whole window fits, it stands in the middle of the area. Where it does not, it takes
// the room there is and its central widget scrolls inside a scroll area below the menu bar, so
// the menus and every control stay within reach. Returns whether the window scrolls.
bool FitWindowInto(QMainWindow* window, const QRect& available, const QMargins& frame);
// A dialog whose controls lie at fixed places on a body of fixed size: the body goes into a
// scroll area without a frame that fills the dialog, so that FitDialogInto can make the dialog
// smaller than the body where the screen has too little room.
QScrollArea* PutBodyInScrollArea(QWidget* dialog, QWidget* body);
// The same as FitWindowInto for such a dialog: as large as its body where that fits into
// `available` with `frame` around it, else as large as the room there is, the body scrolling;
// in the middle of the area, its title bar on the screen. Returns whether it scrolls.
bool FitDialogInto(QWidget* dialog, const QRect& available, const QMargins& frame);
// How large a window that shows `need` of scrolled content can be in `room`: the content's
// size, and the scroll bars (`bar` wide) it needs where it is larger than the room, at most
// the room.
QSize ScrollingSize(const QSize& need, const QSize& room, int bar);

// Scrolls the window's scroll area, if it has one, so that `widget` can be seen.
void RevealInWindow(QWidget* widget);

constexpr int TwipsToPixels(int twips) {
    return twips / 15;
}

} // namespace qh
