#pragma once

#include "core/Dialogs.h"

#include <QStringList>
#include <functional>
#include <string>
#include <vector>

namespace qh::test {

// Answers every dialog of the program and remembers what it was asked. Installed for its
// lifetime.
class FakeDialogs final : public Dialogs {
public:
    struct Shown {
        QString text;
        QString title;
        Icon icon;
        QWidget* parent = nullptr;
    };

    FakeDialogs();
    ~FakeDialogs() override;

    void Message(QWidget* parent, const QString& text, const QString& title, Icon icon) override;
    bool Question(QWidget* parent, const QString& text, const QString& title,
                  Default preset) override;
    QString InputBox(QWidget* parent, const QString& prompt, const QString& title) override;
    int RunModal(QDialog& dialog) override;
    void Beep() override;
    void SetClipboardText(const QString& text) override;
    void OpenTextViewer(const QString& path,
                        std::function<void(const QString& reason)> failed) override;

    // The texts of every message shown so far, " | " after each: for a test's failure output.
    std::string MessageTexts() const;

    std::vector<Shown> messages;
    std::vector<Shown> questions;
    std::vector<Default> questionDefaults; // the preset button of each question
    std::vector<bool> questionAnswers;     // taken from the front; "Nein" when none is left
    QStringList inputPrompts;
    QStringList inputAnswers; // taken from the front; the empty text when none is left
    int beeps = 0;
    QStringList clipboard;
    QStringList viewerPaths;
    // false: the viewer fails, told from the event loop with viewerFailure as the reason.
    bool viewerStarts = true;
    QString viewerFailure = QStringLiteral("xdg-open fand kein Programm, das Textdateien zeigt.");
    // true: the desktop's own way is taken (OpenInDesktopViewer), with what PATH gives.
    bool desktopViewer = false;
    // Runs while a modal dialog is open; the dialog is closed afterwards if it still is open.
    std::function<void(QDialog&)> onModal;
    // Runs inside each message box, before it is answered.
    std::function<void(const Shown&)> onMessage;
};

} // namespace qh::test
