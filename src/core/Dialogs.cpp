#include "core/Dialogs.h"

#include "base/SystemError.h"
#include "core/WatchedStart.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <cerrno>

namespace qh {

namespace {

class DesktopDialogs final : public Dialogs {
public:
    void Message(QWidget* parent, const QString& text, const QString& title, Icon icon) override {
        QMessageBox box(parent);
        box.setIcon(icon == Icon::Error     ? QMessageBox::Critical
                    : icon == Icon::Warning ? QMessageBox::Warning
                                            : QMessageBox::Information);
        box.setWindowTitle(title);
        box.setText(text);
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
    }

    bool Question(QWidget* parent, const QString& text, const QString& title,
                  Default preset) override {
        QMessageBox box(parent);
        box.setIcon(QMessageBox::Question);
        box.setWindowTitle(title);
        box.setText(text);
        QPushButton* yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
        box.setDefaultButton(preset == Default::Yes ? yes : no);
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes;
    }

    QString InputBox(QWidget* parent, const QString& prompt, const QString& title) override {
        QInputDialog box(parent);
        box.setInputMode(QInputDialog::TextInput);
        box.setWindowTitle(title);
        box.setLabelText(prompt);
        // A box as narrow as its prompt leaves the window manager too little title bar for the
        // title, which it then cuts ("Eingab... derlich").
        // The box's layout sets its minimum size from its contents, so the room goes to the
        // line edit.
        if (auto* edit = box.findChild<QLineEdit*>()) {
            const QMargins margins = box.layout() ? box.layout()->contentsMargins() : QMargins();
            edit->setMinimumWidth(WidthForTitle(title) - margins.left() - margins.right());
        }
        return box.exec() == QDialog::Accepted ? box.textValue() : QString();
    }

    int RunModal(QDialog& dialog) override { return dialog.exec(); }

    void Beep() override { QApplication::beep(); }

    void SetClipboardText(const QString& text) override {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(text);
    }

    void OpenTextViewer(const QString& path,
                        std::function<void(const QString& reason)> failed) override {
        OpenInDesktopViewer(path, std::move(failed));
    }
};

// Why xdg-open showed nothing, by how it ended (its exit statuses are those of xdg-utils).
QString ViewerFailure(const ProgramEnd& end) {
    if (end.startError == ENOENT)
        return QStringLiteral("Das Programm xdg-open ist nicht installiert (Paket xdg-utils).");
    if (end.startError != 0)
        return QStringLiteral("xdg-open ließ sich nicht starten: ") +
               SystemErrorText(end.startError);
    if (end.signal != 0)
        return QStringLiteral("xdg-open wurde mit dem Signal %1 beendet.").arg(end.signal);
    switch (end.exitStatus) {
    case 2: return QStringLiteral("xdg-open fand die Datei nicht.");
    case 3: return QStringLiteral("xdg-open fand kein Programm, das Textdateien zeigt.");
    case 4:
        return QStringLiteral(
            "Das Programm, das der Desktop für Textdateien nennt, ließ sich nicht starten.");
    default: return QStringLiteral("xdg-open endete mit dem Status %1.").arg(end.exitStatus);
    }
}

DesktopDialogs gDesktopDialogs;
Dialogs* gDialogs = nullptr;

} // namespace

void OpenInDesktopViewer(const QString& path, std::function<void(const QString& reason)> failed) {
    StartWatched(QStringLiteral("xdg-open"), {path}, qApp,
                 [failed = std::move(failed)](const ProgramEnd& end) {
                     if (!end.Succeeded() && failed)
                         failed(ViewerFailure(end));
                 });
}

int WidthForTitle(const QString& title) {
    // Title bars commonly set the title bold and somewhat larger than the text of the window,
    // and put an icon and up to three buttons of the bar's height beside it.
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    const int bar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    return QFontMetrics(font).horizontalAdvance(title) + 4 * bar + 2 * bar;
}

Dialogs& dialogs() {
    return gDialogs ? *gDialogs : gDesktopDialogs;
}

void SetDialogs(Dialogs* replacement) {
    gDialogs = replacement;
}

} // namespace qh
