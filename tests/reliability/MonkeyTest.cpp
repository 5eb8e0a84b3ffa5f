#include "TestSupport.h"
#include "browser/TreeNodes.h"
#include "catalogdb/SqlText.h"
#include "core/AppState.h"
#include "editor/CategoryChooser.h"
#include "editor/EntrySaver.h"
#include "search/SearchDialog.h"
#include "uikit/Heading.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>

namespace qh {
namespace {

// Also the length of the prepared list of input answers in RunMonkey, which gives one answer per
// step.
constexpr int kSteps = 3000;

// A value that does not begin with a number is read as seed 0, since strtoul then finds no digits.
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
        // The handler keeps this, so no dialog may be opened through dialogs once the monkey is
        // gone.
        dialogs.onModal = [this](QDialog& dialog) { AnswerModal(dialog); };
        // Messages are taken note of by nobody here: the handler returns at once and the run goes
        // on.
        dialogs.onMessage = [](const FakeDialogs::Shown&) {};
    }

    void Step() {
        MainUi& ui = mDriver.ui();
        const bool editing = ui.butOK->isVisible();
        switch (mRandom.bounded(editing ? 6 : 16)) {
        case 0: mDriver.ClickTab(int(mRandom.bounded(2))); break;
        case 1: Type(ui.txt[size_t(mRandom.bounded(6))]); break;
        case 2:
            if (editing) {
                if (beforeSave)
                    beforeSave();
                mDriver.Click(ui.butOK);
                if (afterSave)
                    afterSave();
            }
            break;
        case 3:
            if (editing && mRandom.bounded(3) == 0)
                mDriver.Click(ui.butCancel);
            break;
        case 4: PressFunctionKey(ui.txt[0], editing); break;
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
        case 10: PressFunctionKey(ui.TV, editing); break;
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

    // Run around each click on "Übernehmen", to check what the save did, and after each F5 that
    // read the catalog anew (edit mode keeps it from doing so).
    std::function<void()> beforeSave;
    std::function<void()> afterSave;
    std::function<void()> afterReload;

private:
    void PressFunctionKey(QWidget* widget, bool editing) {
        const int key = FunctionKey();
        mDriver.Key(widget, key);
        if (key == Qt::Key_F5 && !editing && afterReload)
            afterReload();
    }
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
    // Actions and dialog answers draw from this one generator. Adding, removing or reordering a
    // draw changes what an old seed replays, the fixed runs below included.
    QRandomGenerator mRandom;
};

// Builds the caption from the tree: a parent "_Mehr" with a child "Dup" gives "Mehr.Dup", the
// parent's first character being dropped. Top-level nodes have no parent and cannot match.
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
    // Awkward names on purpose: one holds the dot that also joins captions, and two rows share a
    // name, so a name alone does not tell which row is meant.
    catalog.AddCategory(QStringLiteral("_Mehr"),
                        {Entry::Full(QStringLiteral("Foo.Bar")), Entry::Full(QStringLiteral("Dup")),
                         Entry::Full(QStringLiteral("Dup"))});
    // Taken after the catalog is filled and before the program opens it, so any later difference
    // in viewing mode comes from the program.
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
        // Three signs of edit mode must agree after each step: the state flag, the OK button and
        // the Cancel button.
        ASSERT_EQ(driver.state().gBusy, editing) << "step " << step;
        ASSERT_EQ(ui.butCancel->isVisible(), editing) << "step " << step;
        const QString heading = driver.Heading();
        if (!editing) {
            // Outside edit mode two headings are valid: the black "Funktion" when no entry is
            // shown, or a red caption that exists in the tree. Anything else means heading and
            // tree have drifted apart.
            const bool noEntry =
                heading == QStringLiteral("Funktion") && driver.HeadingColour() == kBlack;
            const bool entry = driver.HeadingColour() == kRed && CaptionInTree(ui.TV, heading);
            ASSERT_TRUE(noEntry || entry) << "step " << step << ": " << heading.toStdString();
        }
        ASSERT_TRUE(driver.window().isVisible()) << "step " << step;
        // Without work mode the file must stay the same byte for byte; checking at each step names
        // the one that wrote.
        if (!work) {
            ASSERT_EQ(catalog.FileBytes(), before) << "step " << step;
        }
    }
}

// Every table's rows by their key.
using CatalogRows = std::map<QString, std::map<QString, QStringList>>;

// Every table's rows; on the file `file` names another file than Data.mdb to read.
CatalogRows AllRows(const CatalogFixture& catalog, const QStringList& tables,
                    const QString& file = QString()) {
    CatalogRows all;
    for (const QString& table : tables) {
        for (const QStringList& row : catalog.Rows(table, file))
            all[table][row.at(0)] = row;
    }
    return all;
}

// Another program at work on the same catalog between the user's actions: it changes, adds and
// deletes rows, renames tables (and back) and now and then holds a table locked for one action.
// On the file, with `moveFile`, it also puts a copy in Data.mdb's place (as a copy from a share
// or a restore does), or renames Data.mdb away and later back.
class Company {
public:
    Company(const CatalogFixture& catalog, quint32 seed, bool moveFile)
        : mCatalog(catalog), mRandom(seed), mFileRandom(seed ^ 0xf11eu),
          mMoveFile(moveFile && catalog.engine() == Engine::Sqlite) {
        mTables = {QStringLiteral("_Strings"), QStringLiteral("_Datum"), QStringLiteral("_Debug"),
                   QStringLiteral("_Mehr")};
    }
    // The category tables by their current names.
    const QStringList& tables() const { return mTables; }

    // True when the catalog file moved.
    bool Act() {
        mLock.reset();
        // While the file is away, nothing else is done to it: a write there would make a new
        // one in its place.
        if (mMoveFile && (mAway || mFileRandom.bounded(15) == 0))
            return MoveFile();
        if (mRandom.bounded(4) != 0)
            return false;
        const int table = int(mRandom.bounded(mTables.size()));
        const QString quoted = QLatin1Char('"') + mTables.at(table) + QLatin1Char('"');
        const QString id = AnyId(mTables.at(table));
        switch (mRandom.bounded(mLocks < 1 ? 5 : 4)) {
        case 0:
            if (!id.isEmpty())
                mCatalog.Exec(QStringLiteral("UPDATE ") + quoted +
                              QStringLiteral(" SET \"Beschreibung\" = 'von nebenan ") +
                              QString::number(++mCount) + QStringLiteral("' WHERE \"ID\" = ") + id);
            break;
        case 1:
            mCatalog.AddEntries(mTables.at(table), {Entry::Full(QStringLiteral("Nebenan") +
                                                                QString::number(++mCount))});
            break;
        case 2:
            if (!id.isEmpty())
                mCatalog.Exec(QStringLiteral("DELETE FROM ") + quoted +
                              QStringLiteral(" WHERE \"ID\" = ") + id);
            break;
        case 3: {
            // Renamed away, or back to the name it had.
            QString name = mTables.at(table);
            const qsizetype mark = name.indexOf(QLatin1String("_umbenannt"));
            name = mark > 0 ? name.left(mark) : name + QStringLiteral("_umbenannt");
            mCatalog.Exec(QStringLiteral("ALTER TABLE ") + quoted +
                          QStringLiteral(" RENAME TO \"") + name + QLatin1Char('"'));
            mTables[table] = name;
            break;
        }
        default:
            ++mLocks;
            // What the catalog holds while it is locked: the checks cannot read it then.
            mLockedRows = AllRows(mCatalog, mTables);
            mLock = std::make_unique<TableLock>(mCatalog, mTables.at(table));
            break;
        }
        return false;
    }

    void ReleaseLock() { mLock.reset(); }
    bool locked() const { return mLock != nullptr; }
    bool away() const { return mAway; }
    // The catalog's rows: read now, or as they were when the lock held now was taken.
    CatalogRows Rows() const { return mLock ? mLockedRows : CurrentRows(); }
    // The rows of the catalog file now, wherever it is: at its place, or renamed away.
    CatalogRows CurrentRows() const {
        return AllRows(mCatalog, mTables, mAway ? AwayPath() : QString());
    }

private:
    QString AwayPath() const { return mCatalog.dir() + QStringLiteral("/Data.weg"); }
    // True when the file moved: renamed away, back, or replaced by a copy.
    bool MoveFile() {
        const QByteArray path = QFile::encodeName(mCatalog.dbPath());
        const QByteArray away = QFile::encodeName(AwayPath());
        if (mAway) {
            // Back, now or a few actions later.
            if (mFileRandom.bounded(3) != 0)
                return false;
            EXPECT_EQ(std::rename(away.constData(), path.constData()), 0);
            mAway = false;
            return true;
        }
        if (mFileRandom.bounded(2) == 0) {
            EXPECT_EQ(std::rename(path.constData(), away.constData()), 0);
            mAway = true;
            return true;
        }
        // A copy with an entry of another name, moved into the file's place.
        const QString copy = mCatalog.dir() + QStringLiteral("/Data.kopie");
        WriteFile(copy, mCatalog.FileBytes());
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READWRITE,
                                  nullptr),
                  SQLITE_OK);
        const QString table = mTables.at(int(mFileRandom.bounded(mTables.size())));
        const QByteArray sql =
            (QStringLiteral("UPDATE ") + QuoteIdentifier(table) +
             QStringLiteral(" SET \"Function\" = 'Kopie") + QString::number(++mCount) +
             QStringLiteral("' WHERE \"ID\" = (SELECT min(\"ID\") FROM ") + QuoteIdentifier(table) +
             QLatin1Char(')'))
                .toUtf8();
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        EXPECT_EQ(std::rename(QFile::encodeName(copy).constData(), path.constData()), 0);
        return true;
    }

    // A random row's key as text, or an empty string for a table without rows.
    QString AnyId(const QString& table) {
        const QStringList ids = mCatalog.Column(table, 0);
        return ids.isEmpty() ? QString() : ids.at(int(mRandom.bounded(ids.size())));
    }

    const CatalogFixture& mCatalog;
    QRandomGenerator mRandom;
    QRandomGenerator mFileRandom; // apart, so the other moves come as they did before
    const bool mMoveFile;
    bool mAway = false;
    QStringList mTables;
    std::unique_ptr<TableLock> mLock;
    // Meaningful only while mLock is set.
    CatalogRows mLockedRows;
    int mLocks = 0;
    int mCount = 0;
};

// "table.name" of every row, sorted.
QStringList Captions(const CatalogRows& rows) {
    QStringList captions;
    for (const auto& [table, byKey] : rows) {
        for (const auto& [key, row] : byKey)
            captions << table + QLatin1Char('.') + row.at(1);
    }
    captions.sort();
    return captions;
}

// The same of the tree's entry nodes.
QStringList TreeCaptions(const QTreeWidget* tree) {
    QStringList captions;
    for (int c = 0; c < tree->topLevelItemCount(); ++c) {
        const QTreeWidgetItem* category = tree->topLevelItem(c);
        for (int e = 0; e < category->childCount(); ++e)
            captions << category->text(0) + QLatin1Char('.') + category->child(e)->text(0);
    }
    captions.sort();
    return captions;
}

// Boxes separate lines with LF, the catalog with CR LF: "a" LF "b" typed is expected as "a" CR LF
// "b" in the row.
QString Stored(QString boxText) {
    return boxText.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

// What one click on "Übernehmen" may have done: nothing while edit mode stays (the texts kept
// as typed), or exactly the edited or added row, with the typed texts in the changed columns.
class SaveCheck {
public:
    SaveCheck(WindowDriver& driver, const CatalogFixture& catalog, const Company& company)
        : mDriver(driver), mCatalog(catalog), mCompany(company) {}

    void EditingBegan() {
        mStart.clear();
        for (int box = 0; box < 6; ++box)
            mStart << mDriver.window().editMode().startText(box);
    }
    void Before() {
        mRows = mCompany.Rows();
        mTyped = mDriver.BoxTexts();
        mTable = mDriver.state().gCurrentCategory;
        mName = mDriver.window().editMode().entryName();
        mAdding = mDriver.state().gNewEntry;
        mClickable = mDriver.ui().butOK->isEnabled();
    }
    void After(int step) {
        SCOPED_TRACE(testing::Message() << "save at step " << step << " in " << mTable.toStdString()
                                        << " of " << mName.toStdString());
        const CatalogRows now = mCompany.CurrentRows();
        if (mDriver.state().gBusy) {
            EXPECT_EQ(now, mRows) << "a refused save changed the catalog";
            QStringList kept = mTyped;
            // A save that got past its checks of the declaration and of write access puts
            // "Keiner" into empty notes.
            if (kept[4].isEmpty() && mClickable && IsValidDeclaration(kept[1]) &&
                mDriver.BoxTexts().at(4) == QStringLiteral("Keiner"))
                kept[4] = QStringLiteral("Keiner");
            EXPECT_EQ(mDriver.BoxTexts(), kept) << "a refused save lost typed text";
            return;
        }
        QStringList typed = mTyped;
        if (typed[4].isEmpty())
            typed[4] = QStringLiteral("Keiner");
        // Only the saved table may differ, and in it one row.
        for (const auto& [table, rows] : now) {
            if (table != mTable) {
                EXPECT_EQ(rows, mRows[table]) << table.toStdString();
            }
        }
        const auto& before = mRows[mTable];
        const auto& after = now.at(mTable);
        std::vector<QString> changed;
        std::vector<QString> added;
        for (const auto& [id, row] : after) {
            const auto old = before.find(id);
            if (old == before.end())
                added.push_back(id);
            else if (old->second != row)
                changed.push_back(id);
        }
        for (const auto& [id, row] : before)
            EXPECT_TRUE(after.count(id)) << "row " << id.toStdString() << " went away";
        if (mAdding) {
            ASSERT_EQ(added.size(), 1u);
            EXPECT_TRUE(changed.empty());
            const QStringList& row = after.at(added.front());
            EXPECT_EQ(row.at(1), mName);
            for (int box = 0; box < 6; ++box)
                EXPECT_EQ(row.at(2 + box), Stored(typed[box])) << "box " << box;
            EXPECT_TRUE(row.at(8).endsWith(QStringLiteral("/A")));
            return;
        }
        EXPECT_TRUE(added.empty());
        ASSERT_LE(changed.size(), 1u) << "one row, the edited one";
        // A save that changed no text and wrote the stamp the row had already leaves it as it
        // was; then the row it wrote is the first of that name.
        QString id = changed.empty() ? QString() : changed.front();
        for (auto row = before.begin(); id.isEmpty() && row != before.end(); ++row) {
            if (row->second.at(1) == mName)
                id = row->first;
        }
        ASSERT_FALSE(id.isEmpty()) << "no row of that name";
        const QStringList& old = before.at(id);
        const QStringList& row = after.at(id);
        EXPECT_EQ(row.at(1), mName);
        EXPECT_EQ(old.at(1), mName);
        // The row the save wrote held, up to the save, exactly what editing began with: a save
        // never lands on a row that was not read in the show it edits.
        for (int box = 0; box < 6; ++box) {
            QString shown = old.at(2 + box);
            shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            EXPECT_EQ(shown, mStart.value(box)) << "box " << box << " was not what was read";
        }
        for (int box = 0; box < 6; ++box) {
            const QString& expected =
                typed[box] != mStart.value(box) ? Stored(typed[box]) : old.at(2 + box);
            EXPECT_EQ(row.at(2 + box), expected) << "box " << box;
        }
        EXPECT_TRUE(row.at(8).endsWith(QStringLiteral("/E")));
    }

private:
    WindowDriver& mDriver;
    const CatalogFixture& mCatalog;
    const Company& mCompany;
    CatalogRows mRows;
    QStringList mTyped;
    // Set when editing begins and kept over refused saves, unlike the other snapshots, which
    // Before renews at each click.
    QStringList mStart;
    QString mTable;
    QString mName;
    bool mAdding = false;
    bool mClickable = false;
};

constexpr int kStepsWithCompany = 200;

// Runs that once found a fault, replayed every time (as they ran then, without the file's
// moves): seed 9 saved typed texts into the entry shown before a click whose row another
// program had just removed.
struct FixedRun {
    Engine engine;
    quint32 seed;
    int steps;
    bool moveFile;
};
constexpr FixedRun kFixedRuns[] = {{Engine::Sqlite, 9u, 1400, false}};

// QH_MONKEY_STEPS runs longer (or shorter) for a search by hand.
int StepsWithCompany() {
    // Applies to the random and the replayed seed; the fixed runs keep their own step count. Text
    // that is no number gives 0 steps.
    if (const char* steps = std::getenv("QH_MONKEY_STEPS"))
        return std::atoi(steps);
    return kStepsWithCompany;
}

void RunMonkeyWithCompany(Engine engine, quint32 seed, int steps, bool moveFile = true) {
    SCOPED_TRACE(testing::Message() << "QH_MONKEY_SEED=" << seed);
    std::printf("monkey with company, %s, seed %u (set QH_MONKEY_SEED to replay)\n",
                EngineName(engine).c_str(), seed);
    CatalogFixture catalog(engine);
    catalog.AddStandardCatalog();
    catalog.AddCategory(QStringLiteral("_Mehr"),
                        {Entry::Full(QStringLiteral("Foo.Bar")), Entry::Full(QStringLiteral("Dup")),
                         Entry::Full(QStringLiteral("Dup"))});
    FakeDialogs dialogs;
    dialogs.inputAnswers = QStringList(steps, QStringLiteral("Neu"));
    WindowDriver driver(catalog, QStringLiteral("work"));
    ASSERT_TRUE(driver.Load());
    Monkey monkey(driver, dialogs, seed);
    Company company(catalog, seed ^ 0x5eedu, moveFile);
    SaveCheck check(driver, catalog, company);
    int step = 0;
    monkey.beforeSave = [&] { check.Before(); };
    monkey.afterSave = [&] {
        company.ReleaseLock();
        check.After(step);
    };
    // F5 shows the catalog file at its place, whole, or says it is not; never the file that was
    // there before.
    size_t saidBefore = 0;
    monkey.afterReload = [&] {
        for (size_t m = saidBefore; m < dialogs.messages.size(); ++m) {
            if (dialogs.messages[m].text.contains(QStringLiteral("nicht vollständig")))
                return;
        }
        if (company.locked())
            return;
        SCOPED_TRACE(testing::Message() << "F5 at step " << step);
        EXPECT_FALSE(company.away()) << "a load called a file complete that is not at its place";
        EXPECT_EQ(TreeCaptions(driver.ui().TV), Captions(company.CurrentRows()));
    };
    bool wasEditing = false;
    for (; step < steps && !testing::Test::HasFailure(); ++step) {
        const bool moved = company.Act();
        saidBefore = dialogs.messages.size();
        // A user who sees the file move presses F5.
        if (moved && !driver.state().gBusy) {
            driver.Key(driver.ui().TV, Qt::Key_F5);
            monkey.afterReload();
            saidBefore = dialogs.messages.size();
        }
        monkey.Step();
        const bool editing = driver.state().gBusy;
        if (editing && !wasEditing)
            check.EditingBegan();
        wasEditing = editing;
        ASSERT_TRUE(driver.window().isVisible()) << "step " << step;
    }
}

class MonkeyWithCompany : public testing::TestWithParam<Engine> {};

TEST_P(MonkeyWithCompany, EverySaveWritesExactlyItsRowWhateverElseHappens) {
    if (const char* fixed = std::getenv("QH_MONKEY_SEED")) {
        RunMonkeyWithCompany(GetParam(), quint32(std::strtoul(fixed, nullptr, 10)),
                             StepsWithCompany());
        return;
    }
    for (const FixedRun& run : kFixedRuns) {
        if (run.engine == GetParam())
            RunMonkeyWithCompany(run.engine, run.seed, run.steps, run.moveFile);
    }
    RunMonkeyWithCompany(GetParam(), QRandomGenerator::global()->generate(), StepsWithCompany());
}

INSTANTIATE_TEST_SUITE_P(Engines, MonkeyWithCompany, testing::ValuesIn(AllEngines()),
                         EngineCaseName());

TEST(Monkey, ViewingModeKeepsItsInvariantsAndTheCatalog) {
    RunMonkey(false);
}

// The catalog may change here, so the file comparison is left out and the window's state is what
// is checked.
TEST(Monkey, WorkModeKeepsItsInvariants) {
    RunMonkey(true);
}

} // namespace
} // namespace qh
