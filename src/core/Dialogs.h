#pragma once

#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace qh {

// Everything that talks to the user outside the main window goes through here, so tests can
// answer it and look at what was asked.
class Dialogs {
public:
    enum class Icon { Error, Warning, Information };
    // The button a question's Enter presses.
    enum class Default { Yes, No };

    virtual ~Dialogs() = default;
    virtual void Message(QWidget* parent, const QString& text, const QString& title, Icon icon) = 0;
    // A question with the buttons "Ja" and "Nein"; true for "Ja".
    virtual bool Question(QWidget* parent, const QString& text, const QString& title,
                          Default preset = Default::Yes) = 0;
    // The answer, or the empty text when the user cancels.
    virtual QString InputBox(QWidget* parent, const QString& prompt, const QString& title) = 0;
    // Shows the dialog modally and returns when it is closed.
    virtual int RunModal(QDialog& dialog) = 0;
    virtual void Beep() = 0;
    virtual void SetClipboardText(const QString& text) = 0;
    // Opens a text file in the desktop's viewer without waiting for it. `failed` runs later,
    // from the event loop, with a German reason when no viewer could show it.
    virtual void OpenTextViewer(const QString& path,
                                std::function<void(const QString& reason)> failed) = 0;
};

// The desktop's way of OpenTextViewer: xdg-open, which finds the viewer the desktop has for
// text files; a start that fails or an xdg-open that finds none is a failure.
void OpenInDesktopViewer(const QString& path, std::function<void(const QString& reason)> failed);

// How wide a window must be for a window manager to show `title` whole in its title bar.
int WidthForTitle(const QString& title);

// The dialogs in use; the desktop's own unless a test installed others.
Dialogs& dialogs();
// Installs replacement dialogs (not owned); nullptr restores the desktop's.
void SetDialogs(Dialogs* replacement);

} // namespace qh
