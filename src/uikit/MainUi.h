#pragma once

#include <array>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QMainWindow;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QTreeWidget;
class QWidget;

namespace qh {

// The controls of the main window, by their layout names, as the subsystems reach them.
// Arrays keep the layout's indexes (frame[1..3], lbl[0..10] without lbl[8]).
struct MainUi {
    QMainWindow* window = nullptr;

    QFrame* frameCount = nullptr;
    QLabel* lblFcount = nullptr;
    QLabel* Label7 = nullptr;
    std::array<QLabel*, 2> lblCount{};
    QLabel* Label3 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label1 = nullptr;

    QComboBox* cbSearch = nullptr;
    QPlainTextEdit* txtHistory = nullptr;
    std::array<QFrame*, 4> frame{};
    QCheckBox* chkStayTop = nullptr;
    QPushButton* butCancel = nullptr;
    QPushButton* butOK = nullptr;
    QTabBar* TS = nullptr;
    QTreeWidget* TV = nullptr;
    QLabel* lblOver = nullptr;

    QFrame* frameStart = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label5 = nullptr;
    QPushButton* butDeclareCopy = nullptr;
    QPushButton* butCopy = nullptr;
    std::array<QPlainTextEdit*, 6> txt{};
    std::array<QGroupBox*, 11> lbl{}; // heading boxes

    QFrame* frameLog = nullptr;
    std::array<QPlainTextEdit*, 4> txtOver{};
    QPushButton* butLogging = nullptr;
    std::array<QPushButton*, 2> butCopyDec{};
    QLabel* Label4 = nullptr;
    QPushButton* butBack = nullptr;

    QMenu* mnuFile = nullptr;
    QAction* mnuNew = nullptr;
    QAction* mnuSep = nullptr;
    QAction* mnuEdit = nullptr;
    QAction* mnuVersions = nullptr;
    QAction* mnuSep3 = nullptr;
    QAction* mnuReadDatabase = nullptr;
    QAction* mnuSep2 = nullptr;
    QAction* mnuEnd = nullptr;
    QMenu* mnuSearch = nullptr;
    QAction* mnuRandomSearch = nullptr;
    QAction* mnuSep4 = nullptr;
    QAction* mnuSearch1 = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuHelp1 = nullptr;
    QAction* mnuHelpDebug = nullptr;
    QAction* mnuHelpLog = nullptr;
    QAction* mnuSep1 = nullptr;
    QAction* mnuHistory = nullptr;
    QAction* mnuSep6 = nullptr;
    QAction* mnuAbout = nullptr;
};

} // namespace qh
