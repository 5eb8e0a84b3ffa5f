#include "TestSupport.h"
#include "browser/TreeNodes.h"
#include "core/AppState.h"
#include "editor/CategoryChooser.h"
#include "search/SearchDialog.h"
#include "uikit/Heading.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <gtest/gtest.h>

namespace qh {
namespace {

constexpr int kSteps = 3000;

quint32 Seed() {
    if (const char* fixed = std::getenv("QH_MONKEY_SEED"))
        return quint32(std::strtoul(fixed, nullptr, 10));
    return QRandomGenerator::global()->generate();
}

// Random clicks and keys over the whole window, with every dialog answered at random.
class Monkey {
public:
    Monkey(WindowDriver& driver, FakeDialogs& dialogs, quint32 seed)
        : mDriver(driver), mRandom(seed) {
        dialogs.onModal = [this](QDialog& dialog) { AnswerModal(dialog); };
        dialogs.onMessage = [](const FakeDialogs::Shown&) {};
    }

    void Step() {
        MainUi& ui = mDriver.ui();
        const bool editing = ui.butOK->isVisible();
        switch (mRandom.bounded(editing ? 6 : 16)) {
        case 0: mDriver.ClickTab(int(mRandom.bounded(2))); break;
        case 1: Type(ui.txt[size_t(mRandom.bounded(6))]); break;
        case 2:
            if (editing)
                mDriver.Click(ui.butOK);
            break;
        case 3:
            if (editing && mRandom.bounded(3) == 0)
                mDriver.Click(ui.butCancel);
            break;
        case 4: mDriver.Key(ui.txt[0], FunctionKey()); break;
        case 5:
            if (editing) {
                ui.txt[1]->setPlainText(mRandom.bounded(2) ? QStringLiteral("Public Sub X()")
                                                           : QStringLiteral("Dim x"));
                for (int box : {0, 2, 3, 5})
                    if (ui.txt[size_t(box)]->document()->isEmpty())
                        ui.txt[size_t(box)]->setPlainText(QStringLiteral("Text"));
            }
            break;
        case 6:
        case 7: ClickRandomNode(); break;
        case 8: Type(ui.cbSearch); break;
        case 9:
            mDriver.Key(ui.cbSearch, mRandom.bounded(3) == 0 ? Qt::Key_Return
                                     : mRandom.bounded(2)    ? Qt::Key_Down
                                                             : Qt::Key_Up);
            break;
        case 10: mDriver.Key(ui.TV, FunctionKey()); break;
        case 11: {
            QPushButton* buttons[] = {ui.butCopy, ui.butDeclareCopy, ui.butLogging,
                                      ui.butBack, ui.butCopyDec[0],  ui.butCopyDec[1]};
            QPushButton* button = buttons[mRandom.bounded(6)];
            if (button->isVisible())
                mDriver.Click(button);
            break;
        }
        case 12:
            if (ui.txtOver[2]->isVisible())
                QTest::mouseDClick(ui.txtOver[2]->viewport(), Qt::LeftButton, Qt::NoModifier,
                                   QPoint(5, 5));
            break;
        default: ClickMenu(); break;
        }
    }

private:
    void Type(QWidget* widget) {
        if (!widget->isVisible() || !widget->isEnabled())
            return;
        static const QString letters = QStringLiteral("abcdeilmnorstu.ÄöüDS ");
        QString text;
        for (int n = 1 + int(mRandom.bounded(4)); n > 0; --n)
            text += letters.at(int(mRandom.bounded(letters.size())));
        widget->setFocus();
        mDriver.Type(widget, text);
        if (mRandom.bounded(4) == 0)
            mDriver.Key(widget, Qt::Key_Backspace);
    }
    int FunctionKey() {
        const int keys[] = {Qt::Key_F1,  Qt::Key_F3,   Qt::Key_F5,
                            Qt::Key_F12, Qt::Key_Left, Qt::Key_Delete};
        return keys[mRandom.bounded(6)];
    }
    void ClickRandomNode() {
        QTreeWidget* tree = mDriver.ui().TV;
        const int count = NodeCount(tree);
        if (count == 0 || !tree->isEnabled())
            return;
        mDriver.ClickNode(NodeAt(tree, 1 + int(mRandom.bounded(count))));
    }
    void ClickMenu() {
        MainUi& ui = mDriver.ui();
        QMenu* menus[] = {ui.mnuFile, ui.mnuSearch, ui.mnuHelp};
        QMenu* menu = menus[mRandom.bounded(3)];
        QList<QAction*> items;
        for (QAction* action : menu->actions()) {
            // "Beenden" is left out: the monkey would end its own run.
            if (action->isVisible() && !action->isSeparator() && action != ui.mnuEnd)
                items << action;
        }
        if (!menu->menuAction()->isEnabled() || items.isEmpty())
            return;
        QAction* item = items.at(int(mRandom.bounded(items.size())));
        if (menu == ui.mnuFile)
            emit menu->aboutToShow();
        if (item->isEnabled())
            item->trigger();
    }
    void AnswerModal(QDialog& dialog) {
        if (auto* search = qobject_cast<SearchDialog*>(&dialog)) {
            for (QCheckBox* box : search->chk)
                if (mRandom.bounded(4) == 0)
                    mDriver.Click(box);
            search->txt->setText(QString(QChar(u'a' + mRandom.bounded(20))));
            QTest::keyClick(search->txt, Qt::Key_Return);
            if (search->lb->count() > 0 && mRandom.bounded(2) == 0) {
                search->lb->setCurrentRow(int(mRandom.bounded(search->lb->count())));
                search->JumpToSelectedHit();
            }
        } else if (auto* chooser = qobject_cast<CategoryChooser*>(&dialog)) {
            if (chooser->lb->count() > 0 && mRandom.bounded(3) != 0)
                chooser->lb->setCurrentRow(int(mRandom.bounded(chooser->lb->count())));
            mDriver.Click(mRandom.bounded(4) == 0 ? chooser->butCancel : chooser->butOK);
        }
    }

    WindowDriver& mDriver;
    QRandomGenerator mRandom;
};

bool CaptionInTree(const QTreeWidget* tree, const QString& caption) {
    return FindNode(tree, [&](QTreeWidgetItem* node) {
               return node->parent() &&
                      node->parent()->text(0).mid(1) + QLatin1Char('.') + node->text(0) == caption;
           }) != nullptr;
}

void RunMonkey(bool work) {
    const quint32 seed = Seed();
    SCOPED_TRACE(testing::Message() << "QH_MONKEY_SEED=" << seed);
    std::printf("monkey seed %u (set QH_MONKEY_SEED to replay)\n", seed);
    CatalogFixture catalog;
    catalog.AddStandardCatalog();
    catalog.AddCategory(QStringLiteral("_Mehr"),
                        {Entry::Full(QStringLiteral("Foo.Bar")), Entry::Full(QStringLiteral("Dup")),
                         Entry::Full(QStringLiteral("Dup"))});
    const QByteArray before = catalog.FileBytes();
    FakeDialogs dialogs;
    dialogs.inputAnswers = QStringList(kSteps, QStringLiteral("Neu"));
    WindowDriver driver(catalog, work ? QStringLiteral("work") : QString());
    ASSERT_TRUE(driver.Load());
    Monkey monkey(driver, dialogs, seed);
    MainUi& ui = driver.ui();
    for (int step = 0; step < kSteps; ++step) {
        monkey.Step();
        const bool editing = ui.butOK->isVisible();
        ASSERT_EQ(driver.state().gBusy, editing) << "step " << step;
        ASSERT_EQ(ui.butCancel->isVisible(), editing) << "step " << step;
        const QString heading = driver.Heading();
        if (!editing) {
            const bool noEntry =
                heading == QStringLiteral("Funktion") && driver.HeadingColour() == kBlack;
            const bool entry = driver.HeadingColour() == kRed && CaptionInTree(ui.TV, heading);
            ASSERT_TRUE(noEntry || entry) << "step " << step << ": " << heading.toStdString();
        }
        ASSERT_TRUE(driver.window().isVisible()) << "step " << step;
        if (!work) {
            ASSERT_EQ(catalog.FileBytes(), before) << "step " << step;
        }
    }
}

TEST(Monkey, ViewingModeKeepsItsInvariantsAndTheCatalog) {
    RunMonkey(false);
}

TEST(Monkey, WorkModeKeepsItsInvariants) {
    RunMonkey(true);
}

} // namespace
} // namespace qh
