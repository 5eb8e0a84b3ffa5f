#pragma once

#include <QObject>

class QMainWindow;

namespace qh {

// Fits a main window on its screen (FitWindowInto) before it is shown, allowing for a title bar
// of the usual height, and once more when the window manager has put its frame around it: only
// then is the frame's real size known, and a taller title bar than allowed for would push the
// window's bottom off the screen. Owned by the window.
class ScreenFit : public QObject {
    Q_OBJECT

public:
    explicit ScreenFit(QMainWindow* window);
    // Fits the window now; a second call on the same window reuses its ScreenFit. Returns
    // whether the window scrolls.
    static bool FitWindow(QMainWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Fit();

    QMainWindow* mWindow;
    bool mFramed = false;
};

} // namespace qh
