#include "core/Dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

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
        bool ok = false;
        const QString text =
            QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, QString(), &ok);
        return ok ? text : QString();
    }

    int RunModal(QDialog& dialog) override { return dialog.exec(); }

    void Beep() override { QApplication::beep(); }

    void SetClipboardText(const QString& text) override {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(text);
    }

    bool OpenTextViewer(const QString& path) override {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
};

DesktopDialogs gDesktopDialogs;
Dialogs* gDialogs = nullptr;

} // namespace

Dialogs& dialogs() {
    return gDialogs ? *gDialogs : gDesktopDialogs;
}

void SetDialogs(Dialogs* replacement) {
    gDialogs = replacement;
}

} // namespace qh
