#pragma once

#include <array>

// Forward declarations are enough for pointers; a file that calls into a control includes its Qt
// header itself, as Pages.cpp does for QFrame and QTabBar.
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

// The controls of the main window, by their layout names, as the subsystems reach them. The names
// are the old form's, so that its code and this one can be read side by side; the comment says
// what each one is. Arrays keep the layout's indexes (frame[1..3], lbl[0..10] without lbl[8]).
struct MainUi {
    QMainWindow* window = nullptr;

    // The blue "Bitte warten" panel over the window while the catalog loads or a report is made.
    QFrame* frameCount = nullptr;
    QLabel* lblFcount = nullptr;       // the history report's progress ("Noch …")
    QLabel* Label7 = nullptr;          // "Bitte warten"
    std::array<QLabel*, 2> lblCount{}; // the load's counts: categories, entries
    QLabel* Label3 = nullptr;          // "Funktionen/Subs:"
    QLabel* Label2 = nullptr;          // "Kategorien:"
    QLabel* Label1 = nullptr;          // the frame around the panel's texts

    QComboBox* cbSearch = nullptr;        // the quick find above the tree, with completion
    QPlainTextEdit* txtHistory = nullptr; // hidden: the change history is put together in it
    std::array<QFrame*, 4> frame{};       // the pages: 1 "Funktion", 2 "Rückgabe", 3 help
    QCheckBox* chkStayTop = nullptr;      // "Immer oben": the window stays above others
    QPushButton* butCancel = nullptr;     // edit mode's "Abbrechen"
    QPushButton* butOK = nullptr;         // edit mode's "Übernehmen" (the save)
    QTabBar* TS = nullptr;                // the tab strip "Funktion" / "Rückgabe"
    QTreeWidget* TV = nullptr;            // the category tree with its entries
    QLabel* lblOver = nullptr;            // the status line below the tree

    // Page 1, "Funktion": the welcome before any entry is shown, then the entry's first texts.
    QFrame* frameStart = nullptr;          // the welcome panel over the page
    QLabel* Label6 = nullptr;              // the welcome's "QuandorDLL"
    QLabel* Label5 = nullptr;              // the welcome's "Willkommen bei der Hilfe der"
    QPushButton* butDeclareCopy = nullptr; // "Kopieren" of the declaration
    QPushButton* butCopy = nullptr;        // "Kopieren" of the example (page 2)
    // The entry's six texts: description, declaration, arguments (page 1), return value,
    // notes, example (page 2).
    std::array<QPlainTextEdit*, 6> txt{};
    // The framed headings: 0 the entry's caption (category.name), 1..5 above txt[2], txt[1],
    // txt[3..5]; 6, 7 above txtOver[0], txtOver[1]; 9, 10 above txtOver[2], txtOver[3].
    std::array<QGroupBox*, 11> lbl{};

    // Page 3, the help pages from the catalog's "_Log_" table.
    QFrame* frameLog = nullptr; // the second help page, over the first
    // The four help texts: the two declarations for a project, "DLL debuggen", "Logging".
    std::array<QPlainTextEdit*, 4> txtOver{};
    QPushButton* butLogging = nullptr;        // "Logging": to the second help page
    std::array<QPushButton*, 2> butCopyDec{}; // "kopieren" of txtOver[0] and txtOver[1]
    QLabel* Label4 = nullptr;                 // the red note above the declarations
    QPushButton* butBack = nullptr;           // "< Zurück": back to the first help page

    // The menus, under the old form's names; mnuSep… are their separators.
    QMenu* mnuFile = nullptr;  // "Datei"
    QAction* mnuNew = nullptr; // "Neu" (shown with "work")
    QAction* mnuSep = nullptr;
    QAction* mnuEdit = nullptr;     // "Bearbeiten" (shown with "work")
    QAction* mnuVersions = nullptr; // "Versionen…" (F9), for readers too
    QAction* mnuSep3 = nullptr;
    QAction* mnuReadDatabase = nullptr; // "Datenbank neu einlesen" (F5)
    QAction* mnuSep2 = nullptr;
    QAction* mnuEnd = nullptr;          // "Beenden"
    QMenu* mnuSearch = nullptr;         // "Suchen"
    QAction* mnuRandomSearch = nullptr; // "Funktion per Zufall suchen"
    QAction* mnuSep4 = nullptr;
    QAction* mnuSearch1 = nullptr;   // "Suchen": the search dialog (F3)
    QMenu* mnuHelp = nullptr;        // "Hilfe"
    QAction* mnuHelp1 = nullptr;     // "Hilfe Deklaration" (F1)
    QAction* mnuHelpDebug = nullptr; // "Hilfe Debuggen"
    QAction* mnuHelpLog = nullptr;   // "Hilfe Logging"
    QAction* mnuSep1 = nullptr;
    QAction* mnuHistory = nullptr; // "History": the change history
    QAction* mnuSep6 = nullptr;
    QAction* mnuAbout = nullptr; // "Über" (F12)
};

} // namespace qh
