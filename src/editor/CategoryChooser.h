#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QListWidget;
class QPushButton;

namespace qh {

// frmSelect: a borderless list of the category tables to put a new entry in. The choice is
// chosen() after it closes; it stays empty when nothing was chosen.
class CategoryChooser final : public QDialog {
    Q_OBJECT
public:
    explicit CategoryChooser(QStringList categories);

    QListWidget* lb = nullptr;
    QPushButton* butOK = nullptr;
    QPushButton* butCancel = nullptr;

    const QString& chosen() const { return mChosen; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Choose();
    bool mLoaded = false;
    QString mChosen;
    QStringList mCategories;
};

} // namespace qh
