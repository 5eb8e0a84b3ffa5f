#include "shell/ApplicationSetup.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace qh {
namespace {

QApplication& App() {
    return *qobject_cast<QApplication*>(QCoreApplication::instance());
}

QStringList ButtonTexts(const QWidget& dialog) {
    QStringList texts;
    for (const QPushButton* button : dialog.findChildren<QPushButton*>())
        texts << button->text();
    texts.sort();
    return texts;
}

// The input box of "Neu" is Qt's own: after the start-up's set-up it speaks German.
TEST(ApplicationSetup, StandardDialogsAndContextMenusSpeakGerman) {
    SetUpApplication(App());

    QInputDialog input;
    input.setLabelText(QStringLiteral("Name"));
    input.show();
    EXPECT_EQ(ButtonTexts(input), (QStringList{QStringLiteral("Abbrechen"), QStringLiteral("OK")}));

    QLineEdit box;
    const std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
    QStringList items;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            items << action->text().section(QLatin1Char('\t'), 0, 0);
    EXPECT_TRUE(items.contains(QStringLiteral("&Rückgängig"))) << items.join(u'|').toStdString();
    EXPECT_TRUE(items.contains(QStringLiteral("Alles auswählen")))
        << items.join(u'|').toStdString();
    EXPECT_FALSE(items.contains(QStringLiteral("&Undo")));
}

// The window icon is the program's own, drawn from its SVG, in every size the build made;
// it is built into the program, so it shows wherever the program was started from.
TEST(ApplicationSetup, GivesEveryWindowTheProgramsIcon) {
    SetUpApplication(App());
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : {48, 64, 128, 256}) {
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        ASSERT_EQ(image.size(), QSize(size, size)) << size;
        // The red "Q" on the right page: its ring passes (103, 62) of the 128-pixel drawing.
        const QColor ring = image.pixelColor(103 * size / 128, 62 * size / 128);
        EXPECT_GT(ring.red(), 180) << size;
        EXPECT_LT(ring.green(), 60) << size;
        // A corner lies outside the book and stays transparent.
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << size;
    }
    QWidget window;
    EXPECT_EQ(window.windowIcon().cacheKey(), icon.cacheKey());
}

TEST(ApplicationSetup, OneLockPerUserAndProgramFolder) {
    QTemporaryDir first;
    QTemporaryDir second;
    QTemporaryDir runtime; // private to this user, as a login's runtime folder is
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const auto restore = qScopeGuard([&] {
        if (savedRuntime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", savedRuntime);
    });
    const QString lock = InstanceLockPath(first.path());
    EXPECT_TRUE(lock.startsWith(runtime.path() + QStringLiteral("/quandor-hilfe-")))
        << lock.toStdString();
    EXPECT_NE(InstanceLockPath(second.path()), lock);
    // The same folder under another spelling is the same folder.
    EXPECT_EQ(InstanceLockPath(first.path() + QLatin1Char('/')), lock);
    EXPECT_EQ(
        InstanceLockPath(first.path() + QStringLiteral("/../") + QDir(first.path()).dirName()),
        lock);
    ASSERT_TRUE(QFile::link(first.path(), second.filePath(QStringLiteral("link"))));
    EXPECT_EQ(InstanceLockPath(second.filePath(QStringLiteral("link"))), lock);
}

} // namespace
} // namespace qh
