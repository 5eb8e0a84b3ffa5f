#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace qh {

// Keeps the controls a panel lies over out of sight while the panel is shown. Covered controls
// would otherwise still take the focus with Tab (and be read out by screen readers) although
// nobody can see them.
class CoveringPanel : public QObject {
public:
    // Watches cover from now on; owned by it.
    static void Install(QWidget* cover);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CoveringPanel(QWidget* cover);
    void Cover();
    void Uncover();

    QWidget* mCover;
    QList<QPointer<QWidget>> mHidden;
    bool mCovering = false;
};

} // namespace qh
