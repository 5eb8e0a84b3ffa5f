// A failure at every call: each user operation runs once to count the calls it makes to the
// catalog, then once for every one of them with that call failing (an error, a lock, another
// program taking a real lock there and holding it, on the server also a broken connection or a
// silent server), on a catalog of twenty categories. Whatever call fails, the result is whole or
// a German message says it is not, nothing is saved over a row that was not read, the catalog is
// never half written, a save never lands without its versions nor they without it, the
// operation ends within a bound for the whole of it (not one bound per table it reads), the
// window answers the next click, and a save tried again lands.
#include "TestSupport.h"
#include "catalogdb/CallFaults.h"
#include "catalogdb/CatalogStore.h"
#include "catalogdb/Connection.h"
#include "core/AppState.h"
#include "editor/CategoryChooser.h"
#include "search/SearchDialog.h"
#include "uikit/Heading.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace qh {
namespace {

const QString kStrings = QStringLiteral("_Strings");
// The standard catalog's three categories and seventeen of one entry each.
constexpr int kMoreCategories = 17;
const QString kFullCounts = QStringLiteral("22 Funktionen/subs in 20 Kategorien");
constexpr int kNodes = 5 + 3 + 2 * kMoreCategories;
// Another program's lock is waited for this long, once per operation; an operation that waited
// for it at each of its twenty tables would take far longer than kActionBoundMs.
constexpr int kLockBoundMs = 200;
constexpr qint64 kActionBoundMs = qint64(10) * kLockBoundMs;

QString MoreCategory(int i) {
    return QStringLiteral("_K%1").arg(i, 2, 10, QLatin1Char('0'));
}

// Turns a value as the fixture's Rows() gives it into what a text box holds: the marker for a null
// field becomes an empty text and CRLF becomes LF. Without this, entries with nulls or several
// lines would look different from their boxes although they were shown correctly.
QString BoxForm(QString stored) {
    if (stored == QLatin1String("<NULL>"))
        return QString();
    return stored.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

class FaultAtEveryCall : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        catalog.AddStandardCatalog();
        QStringList tables = {kStrings, QStringLiteral("_Datum"), QStringLiteral("_Debug")};
        for (int i = 1; i <= kMoreCategories; ++i) {
            catalog.AddCategory(MoreCategory(i), {Entry::Full(QStringLiteral("F%1").arg(i))});
            tables << MoreCategory(i);
        }
        CallFaults::SetLockTaker([this] { return locker.TryTake(); });
        ASSERT_TRUE(driver.Load());
        for (const QString& table : tables)
            RememberTexts(table);
    }
    void TearDown() override {
        CallFaults::Disarm();
        CallFaults::SetLockTaker(nullptr);
    }
    MainUi& ui() { return driver.ui(); }

    void RememberTexts(const QString& table) {
        for (const QStringList& row : catalog.Rows(table)) {
            QStringList texts;
            for (int c = 2; c <= 7; ++c)
                texts << BoxForm(row.at(c));
            texts_[table.mid(1) + QLatin1Char('.') + row.at(1)] = texts;
        }
    }
    std::vector<CallFault> Kinds() const {
        if (GetParam() == Engine::Postgres)
            return {CallFault::Error, CallFault::Busy, CallFault::Locked, CallFault::Lost,
                    CallFault::Silent};
        return {CallFault::Error, CallFault::Busy, CallFault::Locked};
    }
    // After a save that landed: no message calls it unsaved, and a load after it that could not
    // read everything says that the entry was saved.
    void ExpectNotCalledUnsaved() const {
        for (const FakeDialogs::Shown& shown : dialogs.messages) {
            EXPECT_FALSE(shown.text.contains(QStringLiteral("nicht gespeichert")))
                << shown.text.toStdString();
            if (shown.text.contains(QStringLiteral("nicht vollständig gelesen"))) {
                EXPECT_TRUE(shown.text.startsWith(
                    QStringLiteral("Der Eintrag wurde gespeichert; der Katalog konnte danach "
                                   "nicht vollständig gelesen werden.")))
                    << shown.text.toStdString();
            }
        }
    }
    bool SaidItIsNot() const {
        for (const FakeDialogs::Shown& shown : dialogs.messages) {
            if (shown.text.contains(QStringLiteral("nicht")))
                return true;
        }
        return false;
    }
    std::string Messages() const { return dialogs.MessageTexts(); }

    // `act` with the calls counted from its start; another program's lock taken on the way is
    // let go at its end. Whatever failed, it ends within the bound of one operation.
    void ActArmed(const std::function<void()>& act, int failAt, CallFault kind) {
        QElapsedTimer clock;
        clock.start();
        CallFaults::Arm(failAt, kind);
        act();
        CallFaults::Disarm();
        locker.Release();
        EXPECT_LT(clock.elapsed(), kActionBoundMs)
            << "the operation took " << clock.elapsed() << " ms: " << Messages();
    }

    // Runs `act` fault-free to count its calls, then with each call failing in each way. After
    // each run `check` looks at what it did and, for a save, `again` tries once more with nothing
    // failing, which must land.
    void AtEveryCall(const std::function<void()>& prepare, const std::function<void()>& act,
                     const std::function<void()>& check,
                     const std::function<void()>& again = nullptr) {
        prepare();
        dialogs.messages.clear();
        ActArmed(act, 0, CallFault::Error);
        const int calls = CallFaults::Calls();
        {
            SCOPED_TRACE("no call failing");
            EXPECT_TRUE(dialogs.messages.empty()) << Messages();
            check();
            AnswersAfterwards();
        }
        ASSERT_GT(calls, 0);
        for (int k = 1; k <= calls; ++k) {
            for (const CallFault kind : Kinds()) {
                SCOPED_TRACE(testing::Message()
                             << "call " << k << " of " << calls << " fails as " << int(kind));
                prepare();
                dialogs.messages.clear();
                ActArmed(act, k, kind);
                check();
                if (again) {
                    SCOPED_TRACE("tried again with nothing failing");
                    dialogs.messages.clear();
                    again();
                }
                AnswersAfterwards();
                if (testing::Test::HasFailure())
                    return;
            }
        }
    }

    // The show that followed: the entry whole with its own texts, or none and a message.
    void ExpectWholeEntryOrSaid(const QString& caption) {
        const QString heading = driver.Heading();
        // This is the heading with no entry on display. The six boxes must then be empty too, so
        // that no text of the previous entry stays under it.
        if (heading == QStringLiteral("Funktion")) {
            EXPECT_TRUE(SaidItIsNot()) << "nothing shown, nothing said";
            EXPECT_EQ(driver.BoxTexts(), QStringList(6, QString()));
            return;
        }
        // An empty caption accepts whichever entry is shown, as the random entry needs; its texts
        // are still compared below.
        if (!caption.isEmpty()) {
            EXPECT_EQ(heading, caption);
        }
        // Guards the at() below, which would throw for a heading that is not in the map.
        ASSERT_TRUE(texts_.count(heading)) << heading.toStdString();
        EXPECT_EQ(driver.BoxTexts(), texts_.at(heading)) << heading.toStdString();
    }

    // With nothing failing, the window takes a click on an entry and shows it.
    void AnswersAfterwards() {
        // A save that failed leaves the edit open. The prepared answer is for the question that
        // cancelling may ask about the typed text.
        if (driver.state().gBusy) {
            dialogs.questionAnswers = {true};
            driver.Click(ui().butCancel);
        }
        ASSERT_FALSE(driver.state().gBusy);
        if (!TreeWhole())
            driver.Key(ui().TV, Qt::Key_F5); // a load that failed left the tree short
        ASSERT_TRUE(TreeWhole()) << "F5 did not bring the tree back: " << Messages();
        // No test here edits Strings.Mid, so the texts remembered in SetUp still hold for it after
        // any number of saves.
        driver.ClickNode(kStrings, QStringLiteral("Mid"));
        ASSERT_EQ(driver.Heading(), QStringLiteral("Strings.Mid")) << Messages();
        EXPECT_EQ(driver.BoxTexts(), texts_.at(QStringLiteral("Strings.Mid")));
        dialogs.messages.clear();
    }

    // Every entry the catalog held at the start is in the tree.
    bool TreeWhole() {
        for (const auto& [caption, texts] : texts_) {
            const qsizetype dot = caption.indexOf(QLatin1Char('.'));
            if (!driver.Node(QLatin1Char('_') + caption.left(dot), caption.mid(dot + 1)))
                return false;
        }
        return true;
    }
    int NodeCount() {
        int nodes = 0;
        for (int c = 0; c < ui().TV->topLevelItemCount(); ++c)
            nodes += 1 + ui().TV->topLevelItem(c)->childCount();
        return nodes;
    }
    void ShowOther() { driver.ClickNode(QStringLiteral("_Datum"), QStringLiteral("AddDays")); }
    // A click on Strings.Left, then its edit and save, unless the show failed: with no entry on
    // display the item is disabled, and the user takes that as an answer.
    void ShowAndEdit(const QString& typed) {
        driver.ClickNode(kStrings, QStringLiteral("Left"));
        if (driver.Heading() != QStringLiteral("Funktion"))
            EditAndSave(typed);
    }
    // A save tried again after one that failed: "Übernehmen" pressed as a screen reader
    // presses it (no key, no click) while edit mode stays, or `act` once more where it never
    // got to a save that could land. Then the save has landed.
    void SaveAgain(const std::function<void()>& act, bool landedAlready) {
        if (driver.state().gBusy)
            driver.PressAsScreenReader(ui().butOK);
        else if (!landedAlready)
            act();
        EXPECT_FALSE(driver.state().gBusy) << "the save tried again did not land: " << Messages();
    }
    // "Bearbeiten" from the menu, the text typed where the focus is and "Übernehmen" clicked;
    // nothing typed when the edit was refused.
    void EditAndSave(const QString& typed) {
        driver.ClickMenuItem(ui().mnuFile, ui().mnuEdit);
        if (!driver.state().gBusy)
            return;
        driver.TypeIntoFocus(typed);
        driver.Click(ui().butOK);
    }

    // Before the window, whose server session takes the bound when it connects.
    const ShortLockWait lockWait{kLockBoundMs};
    CatalogFixture catalog{GetParam()};
    LockOnDemand locker{catalog, kStrings};
    FakeDialogs dialogs;
    WindowDriver driver{catalog, QStringLiteral("work")};
    std::map<QString, QStringList> texts_;
};

// The old entry staying on display is not accepted either: the heading must be the clicked
// entry's, or the empty one together with a message.
TEST_P(FaultAtEveryCall, ShowFromTheTree) {
    AtEveryCall([&] { ShowOther(); }, [&] { driver.ClickNode(kStrings, QStringLiteral("Trim")); },
                [&] { ExpectWholeEntryOrSaid(QStringLiteral("Strings.Trim")); });
}

TEST_P(FaultAtEveryCall, QuickFind) {
    AtEveryCall([&] { ShowOther(); },
                [&] {
                    driver.Click(ui().cbSearch->lineEdit());
                    // Selects what an earlier run left in the field, so that typing replaces it
                    // instead of adding to it.
                    driver.KeyIntoFocus(Qt::Key_A, Qt::ControlModifier);
                    // Just the beginning of the name is typed; the check expects it to lead to
                    // Strings.Trim.
                    driver.TypeIntoFocus(QStringLiteral("Strings.Tr"));
                    driver.KeyIntoFocus(Qt::Key_Return);
                },
                [&] { ExpectWholeEntryOrSaid(QStringLiteral("Strings.Trim")); });
}

TEST_P(FaultAtEveryCall, RandomEntry) {
    AtEveryCall([&] { ShowOther(); },
                [&] { driver.ClickMenuItem(ui().mnuSearch, ui().mnuRandomSearch); },
                [&] { ExpectWholeEntryOrSaid(QString()); });
}

// The search over all tables, then a double-click on its hit.
TEST_P(FaultAtEveryCall, SearchAndHit) {
    int hits = -1;
    QString label;
    AtEveryCall([&] { ShowOther(); },
                [&] {
                    // Reset for every run: if the dialog does not open, -1 stays and the check
                    // asks for a message, instead of passing on the hit of the run before.
                    hits = -1;
                    dialogs.onModal = [&](QDialog& dialog) {
                        auto& search = static_cast<SearchDialog&>(dialog);
                        driver.TypeIntoFocus(QStringLiteral("trim"));
                        driver.KeyIntoFocus(Qt::Key_Return);
                        // Read straight after the key press, so the search has to be finished by
                        // the time Return has been handled.
                        hits = search.lb->count();
                        label = search.lbl->text();
                        const auto items =
                            search.lb->findItems(QStringLiteral("Strings.Trim"), Qt::MatchExactly);
                        if (items.size() != 1)
                            return;
                        // visualItemRect gives viewport coordinates, so the mouse events go to the
                        // viewport and not to the list itself.
                        const QPoint at = search.lb->visualItemRect(items.first()).center();
                        QTest::mouseClick(search.lb->viewport(), Qt::LeftButton, {}, at);
                        QTest::mouseDClick(search.lb->viewport(), Qt::LeftButton, {}, at);
                    };
                    driver.Key(ui().TV, Qt::Key_F3);
                    dialogs.onModal = nullptr;
                },
                [&] {
                    // The complete search finds exactly one entry. Any other number, including -1
                    // for a dialog that did not open, needs a message.
                    if (hits != 1) {
                        EXPECT_TRUE(SaidItIsNot())
                            << "a search short of its hit said nothing: " << label.toStdString();
                        return;
                    }
                    // The search was complete, but opening the hit can still fail. Then either the
                    // previous entry is still displayed, which needs a message, or the usual rule
                    // for a show applies.
                    if (driver.Heading() != QStringLiteral("Datum.AddDays"))
                        ExpectWholeEntryOrSaid(QStringLiteral("Strings.Trim"));
                    else
                        EXPECT_TRUE(SaidItIsNot()) << "the hit went nowhere silently";
                });
}

TEST_P(FaultAtEveryCall, HelpPages) {
    const QStringList log = {QStringLiteral("Deklaration eins"), QStringLiteral("Deklaration zwei"),
                             QStringLiteral("Debuggen mit SetDebugInfo"),
                             QStringLiteral("Logging-Stufen")};
    AtEveryCall([&] { ShowOther(); }, [&] { driver.Key(ui().TV, Qt::Key_F1); },
                [&] {
                    QStringList shown;
                    for (const QPlainTextEdit* box : ui().txtOver)
                        shown << box->toPlainText();
                    // Compares number, order and text at once, so one missing or shifted help text
                    // is enough to require a message.
                    if (shown != log) {
                        EXPECT_TRUE(SaidItIsNot()) << "help texts short without a word";
                    }
                });
}

TEST_P(FaultAtEveryCall, Reload) {
    AtEveryCall([&] { ShowOther(); }, [&] { driver.Key(ui().TV, Qt::Key_F5); },
                [&] {
                    if (NodeCount() != kNodes || ui().lblOver->text() != kFullCounts) {
                        EXPECT_TRUE(SaidItIsNot()) << "a short tree without a word";
                    }
                });
}

TEST_P(FaultAtEveryCall, HistoryReport) {
    AtEveryCall(
        [&] {
            ShowOther();
            // A path left from the previous run would end the wait below at once and have the old
            // report checked.
            dialogs.viewerPaths.clear();
        },
        [&] {
            driver.ClickMenuItem(ui().mnuHelp, ui().mnuHistory);
            // The operation counts as finished when a report was opened or a message was shown.
            // AtEveryCall has emptied the messages before, so an old one cannot end the wait.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return !dialogs.viewerPaths.isEmpty() || !dialogs.messages.empty(); },
                10000));
        },
        [&] {
            // Without an opened report the content is empty, which is treated like a short report
            // and needs a message.
            const QByteArray report =
                dialogs.viewerPaths.isEmpty() ? QByteArray() : ReadFile(dialogs.viewerPaths.at(0));
            bool whole = !report.isEmpty();
            // The report is whole when it names every entry of the start; the texts of the entries
            // are not compared.
            for (const auto& [caption, texts] : texts_)
                whole = whole && report.contains(caption.toUtf8());
            if (!whole) {
                EXPECT_TRUE(SaidItIsNot())
                    << "a short report without a word: " << report.toStdString();
            }
        });
}

// The versions of an entry as another connection reads them: number, kind and the columns from
// the name to the stamp, newest first.
std::vector<QStringList> VersionRows(const CatalogFixture& catalog, const QString& name) {
    std::unique_ptr<Connection> connection;
    EXPECT_EQ(catalog.Open(connection), 0);
    VersionHistory history;
    history = VersionsOf(connection->store(), kStrings, name);
    EXPECT_EQ(history.state, VersionHistory::State::Kept) << history.notice.toStdString();
    std::vector<QStringList> rows;
    for (const EntryVersion& version : history.versions) {
        QStringList row{QString::number(version.number), QString(VersionKindLetter(version.kind))};
        for (int c = kNameColumn; c <= kStampColumn; ++c)
            row << version.row.text(c);
        rows.push_back(row);
    }
    return rows;
}

// Every table but the edited one keeps its rows, and the edited one holds either what it held
// or exactly what the save wrote: never a part of it, never another row. The entry's versions
// land with the row or not at all: a saved row is its newest version, an unsaved one leaves
// them as they were.
class SaveOutcome {
public:
    SaveOutcome(const CatalogFixture& catalog) : mCatalog(catalog) {}
    void Before(const QString& entry = QStringLiteral("Left")) {
        mEntry = entry;
        mStrings = mCatalog.Rows(kStrings);
        mOthers = Others();
        mVersions = VersionRows(mCatalog, mEntry);
    }
    // The row the save wrote (empty: nothing saved) against the versions now.
    void ExpectVersionsMatch(const QStringList& saved) const {
        const std::vector<QStringList> now = VersionRows(mCatalog, mEntry);
        if (saved.isEmpty()) {
            EXPECT_EQ(now, mVersions) << "a save not made left a version";
            return;
        }
        ASSERT_GT(now.size(), mVersions.size()) << "a save made without its version";
        EXPECT_EQ(now.front().mid(2), saved.mid(1, 8)) << "the newest version is the row saved";
        EXPECT_EQ(std::vector<QStringList>(now.end() - qsizetype(mVersions.size()), now.end()),
                  mVersions)
            << "the earlier versions stay as they were";
    }
    std::vector<QStringList> before() const { return mStrings; }
    std::vector<QStringList> now() const { return mCatalog.Rows(kStrings); }
    bool OthersUnchanged() const { return Others() == mOthers; }

private:
    std::vector<std::vector<QStringList>> Others() const {
        return {mCatalog.Rows(QStringLiteral("_Datum")), mCatalog.Rows(QStringLiteral("_Debug")),
                mCatalog.Rows(QStringLiteral("_Log_"))};
    }
    const CatalogFixture& mCatalog;
    QString mEntry;
    std::vector<QStringList> mStrings;
    std::vector<std::vector<QStringList>> mOthers;
    std::vector<QStringList> mVersions;
};

void ExpectEditLanded(const SaveOutcome& outcome, const QString& typed, WindowDriver& driver);

// The check of one "Übernehmen" on Strings.Left with `typed` added to its description: the row
// changed exactly so, or nothing changed and a message said why.
void ExpectEditSavedOrSaid(const SaveOutcome& outcome, const QString& typed, WindowDriver& driver,
                           bool said) {
    EXPECT_TRUE(outcome.OthersUnchanged());
    const std::vector<QStringList> before = outcome.before();
    const std::vector<QStringList> now = outcome.now();
    if (now == before) {
        EXPECT_TRUE(said) << "nothing saved, nothing said";
        if (driver.state().gBusy) {
            EXPECT_TRUE(driver.BoxTexts().at(0).endsWith(typed)) << "typed text kept";
        }
        outcome.ExpectVersionsMatch({});
        return;
    }
    ExpectEditLanded(outcome, typed, driver);
}

// The row of Strings.Left holds `typed` at the end of its description, once, a new stamp, and
// nothing else changed.
void ExpectEditLanded(const SaveOutcome& outcome, const QString& typed, WindowDriver& driver) {
    std::vector<QStringList> expected = outcome.before();
    const std::vector<QStringList> now = outcome.now();
    expected[1][2] += typed;
    ASSERT_EQ(now.size(), expected.size());
    outcome.ExpectVersionsMatch(now[1]);
    expected[1][8] = now[1][8];
    EXPECT_EQ(now, expected) << "the save changed more or less than the row it read";
    EXPECT_TRUE(now[1][8].endsWith(QStringLiteral("/E")));
    EXPECT_FALSE(driver.state().gBusy);
}

TEST_P(FaultAtEveryCall, EditAndSave) {
    SaveOutcome outcome(catalog);
    int round = 0;
    QString typed;
    AtEveryCall(
        [&] {
            driver.ClickNode(kStrings, QStringLiteral("Left"));
            outcome.Before();
            typed = QStringLiteral(" r") + QString::number(++round);
        },
        [&] { EditAndSave(typed); },
        [&] {
            ExpectEditSavedOrSaid(outcome, typed, driver, SaidItIsNot());
            if (outcome.now() != outcome.before())
                ExpectNotCalledUnsaved();
        },
        [&] {
            SaveAgain([&] { EditAndSave(typed); }, outcome.now() != outcome.before());
            ExpectEditLanded(outcome, typed, driver);
        });
}

// The show the edit starts from fails as well: whatever call fails, a save lands only on a row
// read in this show.
TEST_P(FaultAtEveryCall, ShowThenEditAndSave) {
    SaveOutcome outcome(catalog);
    int round = 0;
    QString typed;
    AtEveryCall(
        [&] {
            ShowOther();
            outcome.Before();
            typed = QStringLiteral(" s") + QString::number(++round);
        },
        [&] { ShowAndEdit(typed); },
        [&] {
            ExpectEditSavedOrSaid(outcome, typed, driver, SaidItIsNot());
            if (outcome.now() != outcome.before())
                ExpectNotCalledUnsaved();
        },
        [&] {
            SaveAgain([&] { ShowAndEdit(typed); }, outcome.now() != outcome.before());
            ExpectEditLanded(outcome, typed, driver);
        });
}

TEST_P(FaultAtEveryCall, NewAndSave) {
    SaveOutcome outcome(catalog);
    int round = 0;
    QString name;
    const auto addNew = [&] {
        dialogs.onModal = [&](QDialog& dialog) {
            auto& chooser = static_cast<CategoryChooser&>(dialog);
            const auto items = chooser.lb->findItems(kStrings, Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1);
            chooser.lb->setCurrentItem(items.first());
            driver.Click(chooser.butOK);
        };
        dialogs.inputAnswers = QStringList{name};
        driver.ClickMenuItem(ui().mnuFile, ui().mnuNew);
        dialogs.onModal = nullptr;
        if (!driver.state().gBusy)
            return;
        const QStringList texts = {name,
                                   QStringLiteral("Public Sub ") + name + "()",
                                   QStringLiteral("keine"),
                                   QStringLiteral("nichts"),
                                   QStringLiteral("Hinweis"),
                                   QStringLiteral("Call ") + name};
        for (int box = 0; box < 6; ++box)
            ui().txt[size_t(box)]->setPlainText(texts.at(box));
        driver.Click(ui().butOK);
    };
    // The new row, once, with the texts as typed, and nothing else changed.
    const auto expectAdded = [&] {
        const std::vector<QStringList> before = outcome.before();
        const std::vector<QStringList> now = outcome.now();
        ASSERT_EQ(now.size(), before.size() + 1);
        outcome.ExpectVersionsMatch(now.back());
        EXPECT_EQ(std::vector<QStringList>(now.begin(), now.end() - 1), before);
        const QStringList added = now.back().mid(1, 7);
        EXPECT_EQ(added, (QStringList{name, name, QStringLiteral("Public Sub ") + name + "()",
                                      QStringLiteral("keine"), QStringLiteral("nichts"),
                                      QStringLiteral("Hinweis"), QStringLiteral("Call ") + name}));
        EXPECT_FALSE(driver.state().gBusy);
    };
    AtEveryCall(
        [&] {
            name = QStringLiteral("Neu") + QString::number(++round);
            outcome.Before(name);
        },
        addNew,
        [&] {
            EXPECT_TRUE(outcome.OthersUnchanged());
            if (outcome.now() == outcome.before()) {
                EXPECT_TRUE(SaidItIsNot()) << "nothing saved, nothing said";
                if (driver.state().gBusy) {
                    EXPECT_EQ(driver.BoxTexts().at(0), name) << "typed text kept";
                }
                outcome.ExpectVersionsMatch({});
                return;
            }
            expectAdded();
            ExpectNotCalledUnsaved();
        },
        [&] {
            SaveAgain(addNew, outcome.now() != outcome.before());
            expectAdded();
        });
}

// Runs every test above once per engine; GetParam() then selects the catalog's engine and the
// kinds of fault.
INSTANTIATE_TEST_SUITE_P(Engines, FaultAtEveryCall, testing::ValuesIn(AllEngines()),
                         EngineCaseName());

} // namespace
} // namespace qh
