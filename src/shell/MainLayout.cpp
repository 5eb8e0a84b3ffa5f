/*
 * Builds the main window's widgets from a table of fixed positions and hands them over through the
 * pointers in MainUi. The helpers at the top each create one kind of control under a given parent
 * and give it its standard look; the Build functions call them with the figures for the menus, the
 * progress panel and the pages. BuildMainLayout runs everything in a fixed order: fonts first,
 * then the client widget, then the page frames, then the contents of those frames. Stacking, tab
 * order and final visibility come last because they need the finished controls. No signal is
 * connected to a handler here.
 */
#include "shell/MainLayout.h"

#include "uikit/CoveringPanel.h"
#include "uikit/Heading.h"
#include "uikit/KeyboardMenuBarStyle.h"
#include "uikit/MainUi.h"
#include "uikit/ReadableColor.h"
#include "uikit/SpokenMenuTitle.h"
#include "uikit/StatusLabel.h"
#include "uikit/TextBoxLock.h"
#include "uikit/Twips.h"
#include "uikit/WindowHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <initializer_list>

namespace qh {

namespace {

// Positions and sizes are in twips and relative to the parent, as in the client area's size, where
// 15 twips make one pixel. A box at left 240 thus starts 16 pixels from its parent's edge.
template <typename Widget>
Widget* Make(QWidget* parent, const char* name, int left, int top, int width, int height) {
    return MakeControl<Widget>(parent, name, left, top, width, height);
}

void SetForeground(QWidget* widget, const QColor& color) {
    // Which palette role a widget draws its text with depends on its class, so the colour goes to
    // all three text roles. The role after the list is that of the background the text stands on.
    SetFixedTextColor(widget, {QPalette::WindowText, QPalette::Text, QPalette::ButtonText},
                      QPalette::Window, color);
}

// Earlier entries lie in front of later ones, as the layout lists them.
void StackFrontToBack(std::initializer_list<QWidget*> frontToBack) {
    // raise() puts a widget above all its siblings, so the list is walked from its end and the
    // first entry is raised last. For {A, B, C} the calls are C, B, A, which leaves A on top. This
    // orders only widgets of the same parent, so each parent needs a list of its own.
    for (auto it = std::rbegin(frontToBack); it != std::rend(frontToBack); ++it)
        (*it)->raise();
}

QFrame* MakePanel(QWidget* parent, const char* name, int left, int top, int width, int height,
                  bool border) {
    auto* panel = Make<QFrame>(parent, name, left, top, width, height);
    // A panel without a border can still get another frame from its caller, as TSBody does.
    panel->setFrameShape(border ? QFrame::Box : QFrame::NoFrame);
    panel->setFrameShadow(QFrame::Plain);
    return panel;
}

QLabel* MakeLabel(QWidget* parent, const char* name, int left, int top, int width, int height,
                  const QString& text, const QFont& font, const QColor& color, bool centred) {
    auto* label = Make<QLabel>(parent, name, left, top, width, height);
    label->setText(text);
    label->setFont(font);
    // Plain text keeps characters such as "<" as they are; by default a label guesses whether its
    // text is markup.
    label->setTextFormat(Qt::PlainText);
    SetForeground(label, color);
    // Centring is horizontal only. The text starts at the top edge in both cases, so a label
    // taller than its text leaves the space below it.
    label->setAlignment(centred ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, int left, int top, int width, int height,
                        const QString& text) {
    auto* button = Make<QPushButton>(parent, name, left, top, width, height);
    button->setText(text);
    button->setFont(LayoutFont(kSansSerif, 8.25, true));
    button->setAutoDefault(false);
    return button;
}

QPlainTextEdit* MakeTextBox(QWidget* parent, const char* name, int left, int top, int width,
                            int height, bool vScroll, const QFont& font, const QString& heading) {
    auto* box = Make<QPlainTextEdit>(parent, name, left, top, width, height);
    box->setFont(font);
    // Only the text is green: the scroll bars inside the box keep the desktop's colours.
    SetFixedTextColor(box, {QPalette::Text}, QPalette::Base, kGreen);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Lines wrap at word boundaries only: the toolkit's fallback of breaking anywhere takes
    // minutes on a long text without blanks. A word wider than the box can be scrolled to.
    box->setWordWrapMode(QTextOption::WordWrap);
    // The vertical bar is either there all the time or never, so the width that lines wrap at does
    // not change as the text grows. A box without the bar still scrolls with the keyboard.
    box->setVerticalScrollBarPolicy(vScroll ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab moves on to the next control instead of typing a tab character; otherwise the chain made
    // by SetFocusOrder would end in the first text box.
    box->setTabChangesFocus(true);
    // The visible heading is a separate sibling widget, so the text box needs the caption as its
    // own name for screen readers.
    box->setAccessibleName(heading);
    return box;
}

QGroupBox* MakeHeading(QWidget* parent, const char* name, int left, int top, int width, int height,
                       const QString& caption, double points) {
    // The group box only draws a frame and a caption. The text box that appears inside it has the
    // same parent and is placed in that parent's coordinates, so moving a heading does not move
    // its box, and the heading must be stacked behind it.
    auto* box = Make<QGroupBox>(parent, name, left, top, width, height);
    box->setFont(LayoutFont(kSansSerif, points, true));
    box->setFocusPolicy(Qt::NoFocus);
    // Only the first heading, the entry's caption, has colours of its own; the others take the
    // desktop's, which read on its scheme.
    SetHeadingCaption(box, caption);
    return box;
}

// Key_unknown stands for an item without a key. The menu owns the action, so the pointer returned
// must not be deleted by the caller.
QAction* AddItem(QMenu* menu, const char* name, const QString& caption,
                 Qt::Key key = Qt::Key_unknown) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    if (key != Qt::Key_unknown) {
        // Shown beside the item and told to screen readers; the key itself is the key
        // preview's, which runs it only while the window is not busy. As a shortcut of a
        // widget that never has the focus, it never fires on its own.
        action->setShortcut(QKeySequence(key));
        action->setShortcutContext(Qt::WidgetShortcut);
    }
    return action;
}

QAction* AddSeparator(QMenu* menu, const char* name) {
    QAction* action = menu->addSeparator();
    action->setObjectName(QLatin1String(name));
    return action;
}

// Five items show a function key, and the MainWindow constructor hands the same five actions to
// KeyPreview. A key changed here changes only what the menu displays, so both places have to be
// kept in step.
void BuildMenus(MainUi& ui) {
    QMenuBar* bar = ui.window->menuBar();
    // Keeps the menu bar inside the window even on desktops that would otherwise move it into a
    // global bar.
    bar->setNativeMenuBar(false);
    MarkMenuTitleOfKeyboard(bar);
    ui.mnuFile = bar->addMenu(QStringLiteral("Datei"));
    ui.mnuFile->setObjectName(QStringLiteral("mnuFile"));
    ui.mnuNew = AddItem(ui.mnuFile, "mnuNew", QStringLiteral("Neu"));
    ui.mnuSep = AddSeparator(ui.mnuFile, "mnuSep");
    ui.mnuEdit = AddItem(ui.mnuFile, "mnuEdit", QStringLiteral("Bearbeiten"));
    ui.mnuVersions = AddItem(ui.mnuFile, "mnuVersions", QStringLiteral("Versionen…"), Qt::Key_F9);
    ui.mnuSep3 = AddSeparator(ui.mnuFile, "mnuSep3");
    ui.mnuReadDatabase = AddItem(ui.mnuFile, "mnuReadDatabase",
                                 QStringLiteral("Datenbank neu einlesen"), Qt::Key_F5);
    ui.mnuSep2 = AddSeparator(ui.mnuFile, "mnuSep2");
    ui.mnuEnd = AddItem(ui.mnuFile, "mnuEnd", QStringLiteral("Beenden"));

    ui.mnuSearch = bar->addMenu(QStringLiteral("Suchen"));
    ui.mnuSearch->setObjectName(QStringLiteral("mnuSearch"));
    ui.mnuRandomSearch =
        AddItem(ui.mnuSearch, "mnuRandomSearch", QStringLiteral("Funktion per Zufall suchen"));
    ui.mnuSep4 = AddSeparator(ui.mnuSearch, "mnuSep4");
    ui.mnuSearch1 = AddItem(ui.mnuSearch, "mnuSearch1", QStringLiteral("Suchen"), Qt::Key_F3);

    ui.mnuHelp = bar->addMenu(QStringLiteral("?"));
    ui.mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    // The visible title is only a question mark, which says little when read aloud, so the spoken
    // title is set apart from it.
    SetSpokenMenuTitle(ui.mnuHelp->menuAction(), QStringLiteral("Hilfe"));
    ui.mnuHelp1 = AddItem(ui.mnuHelp, "mnuHelp1", QStringLiteral("Hilfe Deklaration"), Qt::Key_F1);
    ui.mnuHelpDebug = AddItem(ui.mnuHelp, "mnuHelpDebug", QStringLiteral("Hilfe Debuggen"));
    ui.mnuHelpLog = AddItem(ui.mnuHelp, "mnuHelpLog", QStringLiteral("Hilfe Logging"));
    ui.mnuSep1 = AddSeparator(ui.mnuHelp, "mnuSep1");
    ui.mnuHistory = AddItem(ui.mnuHelp, "mnuHistory", QStringLiteral("History"));
    ui.mnuSep6 = AddSeparator(ui.mnuHelp, "mnuSep6");
    ui.mnuAbout = AddItem(ui.mnuHelp, "mnuAbout", QStringLiteral("Über"), Qt::Key_F12);
}

// The panel is a child of the client widget and covers the middle of the window while it is shown.
// It is created before its siblings and would lie beneath them if BuildMainLayout did not put it
// first in its stacking list.
void BuildProgressOverlay(MainUi& ui, QWidget* client) {
    ui.frameCount = MakePanel(client, "frameCount", 2280, 1920, 8295, 3495, false);
    // A plain frame does not paint its background, and the controls below would show through. With
    // the fill on, the Window colour set next becomes the panel's surface.
    ui.frameCount->setAutoFillBackground(true);
    QPalette blue = ui.frameCount->palette();
    blue.setColor(QPalette::Window, kBlue);
    ui.frameCount->setPalette(blue);
    QWidget* p = ui.frameCount;
    const QFont big = LayoutFont(kSansSerif, 24, true);
    // This label takes the same strip as Label2 and lblCount[0]: it spans 960 to 1575 from the
    // top, while they start at 960 and 1080. It starts hidden so that the texts do not run into
    // each other.
    ui.lblFcount = MakeLabel(p, "lblFcount", 240, 960, 7815, 615, QString(),
                             LayoutFont(kSansSerif, 18, true), kYellow, true);
    ui.Label7 = MakeLabel(p, "Label7", 240, 240, 7815, 615, QStringLiteral("Bitte warten"), big,
                          kYellow, true);
    ui.lblCount[0] =
        MakeLabel(p, "lblCount0", 5760, 1080, 2055, 615, QStringLiteral("0"), big, kYellow, false);
    ui.lblCount[1] =
        MakeLabel(p, "lblCount1", 5760, 1800, 2055, 615, QStringLiteral("0"), big, kYellow, false);
    ui.Label3 = MakeLabel(p, "Label3", 1440, 1800, 4215, 615, QStringLiteral("Funktionen/Subs:"),
                          big, kYellow, false);
    ui.Label2 = MakeLabel(p, "Label2", 1440, 960, 3495, 615, QStringLiteral("Kategorien:"), big,
                          kYellow, false);
    ui.Label1 =
        MakeLabel(p, "Label1", 120, 120, 8055, 3255, QString(), client->font(), kYellow, false);
    // Label1 has no text and serves as an inner border. With a margin of 120 on each side, the
    // panel's 8295 x 3495 leaves 8055 x 3255 for it. It encloses the other labels and so comes
    // last in the stacking list.
    ui.Label1->setFrameShape(QFrame::Box);
    StackFrontToBack(
        {ui.lblFcount, ui.Label7, ui.lblCount[0], ui.lblCount[1], ui.Label3, ui.Label2, ui.Label1});
    ui.lblFcount->hide();
    ui.Label7->hide();
    ui.frameCount->hide();
}

// Fills frame[1] and frame[2], which must exist already because they are the parents of everything
// made here. The indexes of headings and text boxes do not match throughout: txt[1], the
// declaration, lies in lbl[2], and txt[2], the arguments, lies in lbl[1]. The other four pairs
// share their index.
void BuildEntryPages(MainUi& ui) {
    const QFont boxFont = LayoutFont(kSansSerif, 9.75, true);
    QWidget* p1 = ui.frame[1];
    // The welcome panel has the full size of the page, 9615 x 7815, and is first in the stacking
    // list, so it hides the entry controls until it is taken away.
    ui.frameStart = MakePanel(p1, "frameStart", 0, 0, 9615, 7815, true);
    ui.frameStart->setAutoFillBackground(true);
    ui.Label6 =
        MakeLabel(ui.frameStart, "Label6", 120, 960, 9375, 1215, QStringLiteral("QuandorDLL"),
                  LayoutFont("Arial", 50.25, true), kRed, true);
    ui.Label5 = MakeLabel(ui.frameStart, "Label5", 120, 360, 9375, 615,
                          QStringLiteral("Willkommen bei der Hilfe der"),
                          LayoutFont(kSansSerif, 24, true), kRed, true);
    ui.butDeclareCopy =
        MakeButton(p1, "butDeclareCopy", 1920, 2160, 1215, 255, QStringLiteral("Kopieren"));
    ui.txt[2] =
        MakeTextBox(p1, "txt2", 240, 4200, 9135, 3015, true, boxFont, QStringLiteral("Argumente"));
    ui.txt[1] = MakeTextBox(p1, "txt1", 240, 2520, 9135, 1095, true, boxFont,
                            QStringLiteral("Deklaration"));
    ui.txt[0] = MakeTextBox(p1, "txt0", 240, 840, 9135, 975, false, boxFont,
                            QStringLiteral("Beschreibung"));
    ui.lbl[1] = MakeHeading(p1, "lbl1", 120, 3720, 9375, 3615, QStringLiteral("Argumente"), 13.5);
    ui.lbl[2] = MakeHeading(p1, "lbl2", 120, 2040, 9375, 1575, QStringLiteral("Deklaration"), 13.5);
    ui.lbl[0] = MakeHeading(p1, "lbl0", 120, 240, 9375, 1695, kNoEntryHeading, 24);
    // Sets the first heading's text together with its colour, which the other headings leave to
    // the desktop.
    SetHeading(ui.lbl[0], kNoEntryHeading, kBlack);
    StackFrontToBack({ui.frameStart, ui.butDeclareCopy, ui.txt[2], ui.txt[1], ui.txt[0], ui.lbl[1],
                      ui.lbl[2], ui.lbl[0]});

    QWidget* p2 = ui.frame[2];
    ui.butCopy = MakeButton(p2, "butCopy", 1440, 3960, 1215, 255, QStringLiteral("Kopieren"));
    ui.txt[5] =
        MakeTextBox(p2, "txt5", 240, 4320, 9135, 2895, true, boxFont, QStringLiteral("Beispiel"));
    ui.txt[4] = MakeTextBox(p2, "txt4", 240, 2880, 9135, 735, false, boxFont,
                            QStringLiteral("Sonstige Hinweise"));
    ui.txt[3] = MakeTextBox(p2, "txt3", 240, 720, 9135, 1455, true, boxFont,
                            QStringLiteral("Rückgabewert"));
    ui.lbl[5] = MakeHeading(p2, "lbl5", 120, 3840, 9375, 3855, QStringLiteral("Beispiel"), 13.5);
    ui.lbl[4] =
        MakeHeading(p2, "lbl4", 120, 2400, 9375, 1335, QStringLiteral("Sonstige Hinweise"), 13.5);
    ui.lbl[3] = MakeHeading(p2, "lbl3", 120, 240, 9375, 2055, QStringLiteral("Rückgabewert"), 13.5);
    StackFrontToBack(
        {ui.butCopy, ui.txt[5], ui.txt[4], ui.txt[3], ui.lbl[5], ui.lbl[4], ui.lbl[3]});

    // The boxes start empty, so there is nothing to copy yet.
    ui.butDeclareCopy->setEnabled(false);
    ui.butCopy->setEnabled(false);
}

// Fills frame[3] with two layers: the declaration help directly on the page, and the logging help
// on frameLog above it. The first two txtOver boxes belong to the page, the last two to the panel.
void BuildHelpPages(MainUi& ui) {
    const QFont mono = LayoutFont("Courier New", 9.75, true);
    const QFont boxFont = LayoutFont(kSansSerif, 9.75, true);
    QWidget* p3 = ui.frame[3];
    ui.frameLog = MakePanel(p3, "frameLog", 120, 120, 9375, 7575, false);
    ui.frameLog->setAutoFillBackground(true);
    ui.txtOver[0] = MakeTextBox(p3, "txtOver0", 240, 960, 9135, 2775, true, mono,
                                QStringLiteral("Deklaration im Projekt (1)"));
    ui.txtOver[1] = MakeTextBox(p3, "txtOver1", 240, 4440, 9135, 2535, true, mono,
                                QStringLiteral("Deklaration im Projekt (2)"));
    ui.butLogging = MakeButton(p3, "butLogging", 8160, 7320, 1215, 375, QStringLiteral("Logging"));
    ui.butCopyDec[0] =
        MakeButton(p3, "butCopyDec0", 3840, 600, 1335, 255, QStringLiteral("kopieren"));
    ui.butCopyDec[1] =
        MakeButton(p3, "butCopyDec1", 3840, 4080, 1335, 255, QStringLiteral("kopieren"));
    ui.Label4 = MakeLabel(p3, "Label4", 120, 160, 9375, 255,
                          QStringLiteral("Um die DLL nutzen zu könnön, muss ein Verweis unter "
                                         "Projekt/Verseise auf die DLL gesetzt werden"),
                          LayoutFont(kSansSerif, 8.25, true), kRed, true);
    ui.lbl[6] = MakeHeading(p3, "lbl6", 120, 480, 9375, 3375,
                            QStringLiteral("Deklaration im Projekt (1)"), 13.5);
    ui.lbl[7] = MakeHeading(p3, "lbl7", 120, 3960, 9375, 3135,
                            QStringLiteral("Deklaration im Projekt (2)"), 13.5);
    StackFrontToBack({ui.frameLog, ui.txtOver[0], ui.txtOver[1], ui.butLogging, ui.butCopyDec[0],
                      ui.butCopyDec[1], ui.Label4, ui.lbl[6], ui.lbl[7]});

    // Coordinates from here on are relative to frameLog, which itself sits at 120, 120 on the
    // page. butBack at 8040, 7200 therefore appears at 8160, 7320, exactly where butLogging lies
    // beneath it, so the two buttons swap in the same spot as the panel opens and closes.
    QWidget* pl = ui.frameLog;
    ui.txtOver[3] = MakeTextBox(pl, "txtOver3", 120, 3480, 9135, 3015, false, boxFont,
                                QStringLiteral("Logging"));
    // As far below its heading's top as the other three boxes are, clear of the frame line.
    ui.txtOver[2] = MakeTextBox(pl, "txtOver2", 120, 720, 9135, 2055, false, boxFont,
                                QStringLiteral("DLL debuggen"));
    ui.butBack = MakeButton(pl, "butBack", 8040, 7200, 1215, 375, QStringLiteral("< Zurück"));
    ui.lbl[10] = MakeHeading(pl, "lbl10", 0, 3000, 9375, 3615, QStringLiteral("Logging"), 13.5);
    ui.lbl[9] = MakeHeading(pl, "lbl9", 0, 240, 9375, 2655, QStringLiteral("DLL debuggen"), 13.5);
    StackFrontToBack({ui.txtOver[3], ui.txtOver[2], ui.butBack, ui.lbl[10], ui.lbl[9]});

    for (QPlainTextEdit* box : ui.txtOver)
        LockTextBox(box, true);
    // The page opens with the declaration help; hiding the panel also hides its children.
    ui.frameLog->hide();
}

// Links the controls into one Tab chain, which is independent of the order they were created in.
// Every control listed must exist by now, so this runs after all the builders. Hidden and disabled
// controls stay in the chain and are skipped while the user tabs.
void SetFocusOrder(const MainUi& ui) {
    const std::initializer_list<QWidget*> order = {
        ui.TV,         ui.txt[0],         ui.txt[1],        ui.txt[2],        ui.txt[3],
        ui.txt[4],     ui.txt[5],         ui.butCancel,     ui.butOK,         ui.TS,
        ui.txtOver[1], ui.txtOver[0],     ui.txtOver[2],    ui.txtOver[3],    ui.butLogging,
        ui.butBack,    ui.butDeclareCopy, ui.butCopyDec[0], ui.butCopyDec[1], ui.butCopy,
        ui.chkStayTop, ui.txtHistory,     ui.cbSearch};
    QWidget* previous = nullptr;
    for (QWidget* widget : order) {
        // setTabOrder takes a pair, so the first widget only becomes the predecessor: A, B, C
        // gives the calls (A, B) and (B, C). The pairs must be made from front to back, or a later
        // call would undo an earlier link.
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

} // namespace

// Qt turns to a substitute only where the named family is not installed. Calling this again
// changes nothing, since a substitute already listed is not added twice.
void InstallFontSubstitutes() {
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
}

void BuildMainLayout(MainUi& ui) {
    InstallFontSubstitutes();
    QMainWindow* window = ui.window;
    window->setWindowTitle(QStringLiteral("_"));
    // There is no maximize button because the client area has a fixed size. Changing the flags
    // hides a window that is already shown, so this belongs before the first show.
    window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Controls without a font of their own inherit this one, for example the tree and the status
    // line.
    window->setFont(LayoutFont(kSansSerif, 8.25, false));

    auto* client = new QWidget(window);
    client->setObjectName(QStringLiteral("client"));
    // 12825 / 15 = 855 and 8910 / 15 = 594 pixels.
    client->setFixedSize(TwipsToPixels(12825), TwipsToPixels(8910));
    window->setCentralWidget(client);
    BuildMenus(ui);

    BuildProgressOverlay(ui, client);
    ui.cbSearch = Make<QComboBox>(client, "cbSearch", 120, 120, 3015, 315);
    // Must come first: the line edit exists only in an editable box, and the completer and the
    // signal connection changed below belong to it. Making the box editable anew would bring the
    // default connection back.
    ui.cbSearch->setEditable(true);
    // Without this, Enter on a text that matches no item would add that text to the list.
    ui.cbSearch->setInsertPolicy(QComboBox::NoInsert);
    // The default completer would fill in the rest of a word while the user types, and the quick
    // find would receive text nobody entered.
    ui.cbSearch->setCompleter(nullptr);
    // An editable combo box activates the item matching its text whenever its edit loses the
    // focus. The quick find jumps on Enter and on a pick from the list only, never because the
    // focus moved (or the box was disabled while it had the focus, as edit mode does).
    QObject::disconnect(ui.cbSearch->lineEdit(), SIGNAL(editingFinished()), ui.cbSearch, nullptr);
    ui.cbSearch->setFont(LayoutFont(kSansSerif, 8.25, true));
    ui.cbSearch->setMaxVisibleItems(20);
    // The box has a fixed size; measuring 100 000 captions for a size hint would only cost time.
    ui.cbSearch->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // With uniform sizes the list measures one row instead of all of them. The cast guards against
    // a view of another class.
    if (auto* view = qobject_cast<QListView*>(ui.cbSearch->view()))
        view->setUniformItemSizes(true);
    ui.txtHistory = Make<QPlainTextEdit>(client, "txtHistory", 120, 8400, 615, 285);
    ui.txtHistory->hide();
    // The box is hidden, so nobody can undo anything in it, and keeping undo steps would only take
    // memory.
    ui.txtHistory->setUndoRedoEnabled(false);

    // The three pages share the same place and size, so what the user sees depends on which are
    // visible and on their stacking. The tree to their left has the same top and height.
    ui.frame[1] = MakePanel(client, "frame1", 3120, 480, 9615, 7815, true);
    ui.chkStayTop = Make<QCheckBox>(client, "chkStayTop", 3240, 8400, 1335, 375);
    ui.chkStayTop->setText(QStringLiteral("Immer oben"));
    ui.frame[3] = MakePanel(client, "frame3", 3120, 480, 9615, 7815, true);
    ui.butCancel =
        MakeButton(client, "butCancel", 11400, 8400, 1215, 375, QStringLiteral("Abbrechen"));
    ui.butOK = MakeButton(client, "butOK", 9960, 8400, 1215, 375, QStringLiteral("Übernehmen"));
    ui.butCancel->hide();
    ui.butOK->hide();

    // The tab strip: its row of tabs, and a body the pages lie on.
    auto* tabBody = MakePanel(client, "TSBody", 3120, 480 - 15, 9615, 8175 - 345, false);
    tabBody->setFrameShape(QFrame::StyledPanel);
    ui.TS = Make<QTabBar>(client, "TS", 3120, 120, 9615, 360);
    ui.TS->setFont(LayoutFont(kSansSerif, 9.75, true));
    ui.TS->setExpanding(false);
    ui.TS->setDrawBase(false);
    ui.TS->addTab(QStringLiteral("Funktion"));
    ui.TS->addTab(QStringLiteral("Rückgabe"));
    ui.TS->setCurrentIndex(0);

    ui.TV = Make<QTreeWidget>(client, "TV", 120, 480, 2895, 7815);
    ui.TV->setHeaderHidden(true);
    ui.TV->setColumnCount(1);
    ui.TV->setSelectionMode(QAbstractItemView::SingleSelection);
    // The tree may then take one row's height for all of them, which speeds up large catalogs. It
    // holds only as long as no row is taller than the others.
    ui.TV->setUniformRowHeights(true);
    ui.TV->setExpandsOnDoubleClick(true);

    ui.frame[2] = MakePanel(client, "frame2", 3120, 480, 9615, 7815, true);
    ui.frame[2]->hide();
    // The status line ends before "Immer oben" and has room for two lines below the tree: the
    // server's notices are longer than the counts it was made for.
    ui.lblOver = Make<StatusLabel>(client, "lblOver", 120, 8325, 3060, 570);
    ui.lblOver->setTextFormat(Qt::PlainText);

    // Each page paints its own background; otherwise the tab body and the pages behind it would
    // show through.
    for (int i = 1; i <= 3; ++i)
        ui.frame[size_t(i)]->setAutoFillBackground(true);
    BuildEntryPages(ui);
    BuildHelpPages(ui);

    // New widgets lie above older siblings, so without this list the creation order would decide.
    // The progress panel comes first to cover everything, and the tab body lies behind the tabs
    // and the first page. frame[2] lies behind frame[1] and is covered for as long as that one is
    // visible.
    StackFrontToBack({ui.frameCount, ui.cbSearch, ui.txtHistory, ui.frame[1], ui.chkStayTop,
                      ui.frame[3], ui.butCancel, ui.butOK, ui.TS, tabBody, ui.TV, ui.frame[2],
                      ui.lblOver});
    SetFocusOrder(ui);
    // Names for screen readers where no caption says what a control is for.
    ui.TV->setAccessibleName(QStringLiteral("Kategorien"));
    ui.cbSearch->setAccessibleName(QStringLiteral("Schnellsuche"));
    ui.butDeclareCopy->setAccessibleName(QStringLiteral("Deklaration kopieren"));
    ui.butCopy->setAccessibleName(QStringLiteral("Beispiel kopieren"));
    ui.butCopyDec[0]->setAccessibleName(QStringLiteral("Deklaration im Projekt (1) kopieren"));
    ui.butCopyDec[1]->setAccessibleName(QStringLiteral("Deklaration im Projekt (2) kopieren"));
    // The help page waits behind the entry page until it is opened; the start panel and the
    // logging panel lie over controls of their page.
    ui.frame[3]->hide();
    CoveringPanel::Install(ui.frameStart);
    CoveringPanel::Install(ui.frameLog);
    // Comes last, when the menu bar and the fixed client area are both in place, so that the
    // window is fitted around them.
    window->adjustSize();
}

} // namespace qh
