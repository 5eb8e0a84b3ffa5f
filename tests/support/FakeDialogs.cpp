/*
 * Replaces the program's dialogs with recorded calls and answers queued by a test, so that no call
 * waits for a person. The constructor hands the object to SetDialogs and the destructor clears it,
 * so the object has to live as long as the code that asks. Modal dialogs do run their own event
 * loop, but a timer queued beforehand drives and closes them.
 */
#include "FakeDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

namespace qh::test {

FakeDialogs::FakeDialogs() {
    SetDialogs(this);
}

FakeDialogs::~FakeDialogs() {
    SetDialogs(nullptr);
}

void FakeDialogs::Message(QWidget* parent, const QString& text, const QString& title, Icon icon) {
    messages.push_back({text, title, icon, parent});
    if (onMessage)
        onMessage(messages.back());
}

std::string FakeDialogs::MessageTexts() const {
    std::string all;
    for (const Shown& shown : messages)
        all += shown.text.toStdString() + " | ";
    return all;
}

bool FakeDialogs::Question(QWidget*, const QString& text, const QString& title, Default preset) {
    // The parent stays null here, since the one passed in is ignored.
    questions.push_back({text, title, Icon::Information});
    questionDefaults.push_back(preset);
    if (questionAnswers.empty())
        return false;
    const bool answer = questionAnswers.front();
    questionAnswers.erase(questionAnswers.begin());
    return answer;
}

QString FakeDialogs::InputBox(QWidget*, const QString& prompt, const QString& title) {
    inputPrompts << prompt + QStringLiteral(" | ") + title;
    return inputAnswers.isEmpty() ? QString() : inputAnswers.takeFirst();
}

int FakeDialogs::RunModal(QDialog& dialog) {
    QPointer<QDialog> open(&dialog);
    // Queued before exec, so it fires inside the dialog's event loop. The guarded pointer is
    // checked again after onModal, because the script may have closed or deleted the dialog.
    QTimer::singleShot(0, &dialog, [this, open] {
        if (onModal && open)
            onModal(*open);
        if (open && open->isVisible())
            open->reject();
    });
    const int result = dialog.exec();
    // A desktop hands the keyboard back to the main window when a dialog closes; the offscreen
    // platform leaves the closed dialog active.
    QWidget* active = QApplication::activeWindow();
    if (!active || !active->isVisible()) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMainWindow*>(top) && top->isVisible()) {
                QApplication::setActiveWindow(top);
                break;
            }
        }
    }
    return result;
}

void FakeDialogs::Beep() {
    ++beeps;
}

void FakeDialogs::SetClipboardText(const QString& text) {
    clipboard << text;
}

void FakeDialogs::OpenTextViewer(const QString& path,
                                 std::function<void(const QString& reason)> failed) {
    viewerPaths << path;
    if (desktopViewer) {
        OpenInDesktopViewer(path, std::move(failed));
        return;
    }
    // The reason is copied now, so a later change of viewerFailure does not alter this report.
    if (!viewerStarts && failed) {
        QTimer::singleShot(
            0, qApp, [failed = std::move(failed), reason = viewerFailure] { failed(reason); });
    }
}

} // namespace qh::test
