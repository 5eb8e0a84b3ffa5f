// qh-test-window-session sqlite|postgres: a fixture catalog (the standard one) for the browser
// tests, and the real window as its maintainer. Prints the program folder, then reads commands
// from standard input, one per line, and answers each with "ok" or "fehler: ...":
//   save TABLE NAME TEXT   the entry clicked in the tree, "Bearbeiten", a blank and TEXT typed
//                          at the end of the description, "Übernehmen"
//   quit                   removes the catalog (and the server it started) and ends
#include "TestSupport.h"
#include "core/AppState.h"
#include "shell/MainLayout.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <string>

namespace {

bool Failed() {
    return testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed();
}

QString Save(const QString& folder, const QStringList& words) {
    if (words.size() < 4)
        return QStringLiteral("fehler: save TABLE NAME TEXT");
    qh::test::FakeDialogs dialogs;
    qh::test::WindowDriver driver(folder, QStringLiteral("work"));
    if (!driver.Load())
        return QStringLiteral("fehler: das Fenster startet nicht");
    driver.ClickNode(words[1], words[2]);
    driver.ClickMenuItem(driver.ui().mnuFile, driver.ui().mnuEdit);
    if (!driver.state().gBusy)
        return QStringLiteral("fehler: kein Bearbeiten");
    driver.TypeIntoFocus(QLatin1Char(' ') + words.mid(3).join(QLatin1Char(' ')));
    driver.Click(driver.ui().butOK);
    if (driver.state().gBusy || !dialogs.messages.empty() || Failed())
        return QStringLiteral("fehler: nicht gespeichert");
    return QStringLiteral("ok");
}

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    qh::InstallFontSubstitutes();
    if (argc != 2 || (std::string(argv[1]) != "sqlite" && std::string(argv[1]) != "postgres")) {
        std::fprintf(stderr, "usage: qh-test-window-session sqlite|postgres\n");
        return 2;
    }
    int status = 0;
    {
        qh::test::CatalogFixture catalog(std::string(argv[1]) == "postgres"
                                             ? qh::test::Engine::Postgres
                                             : qh::test::Engine::Sqlite);
        catalog.AddStandardCatalog();
        if (Failed())
            return 1;
        std::cout << catalog.dir().toStdString() << std::endl;
        std::string line;
        while (std::getline(std::cin, line)) {
            const QStringList words =
                QString::fromStdString(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (words.value(0) == QLatin1String("quit"))
                break;
            const QString answer = words.value(0) == QLatin1String("save")
                                       ? Save(catalog.dir(), words)
                                       : QStringLiteral("fehler: unbekannt");
            std::cout << answer.toStdString() << std::endl;
            if (answer != QLatin1String("ok"))
                status = 1;
        }
    }
    qh::test::StopSharedPgServer();
    return status;
}
