#pragma once

#include <QObject>

class QMargins;
class QRect;
class QWidget;

namespace qh {

// Fits a main window (FitWindowInto) or a dialog with a scrolling body (FitDialogInto) on its
// screen before it is shown, allowing for a title bar of the usual height, and once more when
// the window manager has put its frame around it: only then is the frame's real size known,
// and a taller title bar than allowed for would push the window's bottom off the screen.
// Owned by the window.
class ScreenFit : public QObject {
    Q_OBJECT

public:
    explicit ScreenFit(QWidget* window);
    // Fits the window now; a second call on the same window reuses its ScreenFit. Returns
    // whether the window scrolls.
    static bool FitWindow(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Fit();
    bool FitInto(const QRect& available, const QMargins& frame);

    QWidget* mWindow;
    bool mFramed = false;
};

} // namespace qh
