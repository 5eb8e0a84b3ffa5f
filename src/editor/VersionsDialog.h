#pragma once

#include "catalogdb/EntryVersion.h"

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTextBrowser;
class QTreeWidget;

namespace qh {

// „Versionen…“: the versions of the entry on display, newest first (when, by whom, its stamp,
// how it came to be), and the chosen one's six texts beside today's, the differences marked word
// by word. When today's texts are not the newest version, the list begins with „geändert ohne
// Version“. In the mode "work", „Diese Version wiederherstellen“ closes the dialog with the
// version chosen, which the caller then saves through the normal save.
class VersionsDialog final : public QDialog {
    Q_OBJECT
public:
    VersionsDialog(QWidget* parent, const QString& caption, EntryColumns today,
                   VersionHistory history, bool canRestore);

    // The version „Diese Version wiederherstellen“ chose; null when the dialog closed otherwise.
    const EntryVersion* chosen() const { return mChosen; }
    // Whether the list begins with „geändert ohne Version“.
    bool changedWithoutVersion() const { return mChangedWithoutVersion; }

    QLabel* lblNotice = nullptr;
    QTreeWidget* lstVersions = nullptr;
    QTextBrowser* txtCompare = nullptr;
    QPushButton* butRestore = nullptr; // only in the mode "work"
    QPushButton* butClose = nullptr;

private:
    void BuildLayout(const QString& caption, bool canRestore);
    void FillList();
    // Shows the version of the list's current line beside today's texts.
    void ShowChosen();
    // The version a line of the list stands for: the newest one for „geändert ohne Version“.
    const EntryVersion* VersionOfLine(int line) const;

    EntryColumns mToday;
    VersionHistory mHistory;
    bool mChangedWithoutVersion = false;
    const EntryVersion* mChosen = nullptr;
};

} // namespace qh
