/*
 * Checks the search for a text in a list, the completion of typed text built on it, and the key
 * tracking that holds completion back, all without a catalog. Lists are filled by hand, and the
 * results are row numbers from 0, with -1 for no match. The completion steps share one combo box
 * and one AppState, so each flag set or key pressed is undone before the next step.
 */
#include "browser/ListSearch.h"
#include "browser/CaptionList.h"
#include "core/AppState.h"
#include "core/KeyTracker.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace qh {
namespace {

TEST(FindInList, PositionRule) {
    QListWidget list;
    list.addItems({QStringLiteral("Datum.AddDays"), QStringLiteral("Strings.Left"),
                   QStringLiteral("Strings.Mid")});
    // Position counts characters from 1: "ings" is found at 4 in "Strings.Left" but not at 1. With
    // -1 the text may stand anywhere. With 0 the first item that does not contain it is meant, so
    // "datum" gives 1, the item after Datum.AddDays. The empty text stands at 1 in the first item.
    struct Case {
        const char* text;
        int position;
        bool caseSensitive;
        int expected;
    };
    for (const Case& c :
         {Case{"left", -1, false, 1}, Case{"left", -1, true, -1}, Case{"LEFT", -1, true, -1},
          Case{"Left", -1, true, 1}, Case{"str", 1, false, 1}, Case{"ings", 1, false, -1},
          Case{"ings", 4, false, 1}, Case{"datum", 0, false, 1}, Case{"", 1, false, 0},
          Case{"zzz", -1, false, -1}}) {
        EXPECT_EQ(FindInList(&list, QString::fromLatin1(c.text), c.position, c.caseSensitive),
                  c.expected)
            << c.text << " at " << c.position;
    }
}

TEST(CaptionList, BinarySearchesAgreeWithAPlainScan) {
    QComboBox sorted;
    auto* captions = new CaptionList(&sorted);
    QStringList names;
    // The fixed seed gives the same names in each run, so a failure can be repeated.
    QRandomGenerator random(42);
    // Few letters, in both cases and with umlauts, make many names equal or nearly so, which is
    // where a binary search can land on the wrong row.
    const QString letters = QStringLiteral("abAB.äÄöß");
    for (int i = 0; i < 400; ++i) {
        QString name;
        for (int n = 1 + random.bounded(5); n > 0; --n)
            name += letters.at(random.bounded(int(letters.size())));
        names << name;
    }
    captions->SetCaptions(names);
    sorted.setModel(captions);
    // The plain box takes its items from the model's rows and not from `names`, so row numbers
    // mean the same in both.
    QComboBox plain;
    for (int i = 0; i < captions->rowCount(); ++i)
        plain.addItem(captions->at(i));
    for (int i = 0; i < 200; ++i) {
        // A probe is the start of an existing name, so the search at position 1 has something to
        // find. The exact search may well find nothing, and both ways must agree on that too.
        const QString probe =
            names.at(random.bounded(int(names.size()))).left(1 + random.bounded(3));
        EXPECT_EQ(FindInList(&sorted, probe, 1, false), FindInList(&plain, probe, 1, false))
            << probe.toStdString();
        EXPECT_EQ(FindStringExact(&sorted, probe), FindStringExact(&plain, probe))
            << probe.toStdString();
    }
}

TEST(AutoComplete, CompletesToTheFirstItemAndLeavesAnEqualTextAlone) {
    AppState state;
    QComboBox combo;
    combo.setEditable(true);
    combo.addItems({QStringLiteral("Strings.Left"), QStringLiteral("Strings.Mid")});
    combo.setEditText(QStringLiteral("strings.m"));
    // The return value is the item's row. The typed part takes the item's spelling and the added
    // rest is selected: after nine typed characters that is "id".
    EXPECT_EQ(AutoComplete(&combo, state), 1);
    EXPECT_EQ(combo.currentText(), QStringLiteral("Strings.Mid"));
    EXPECT_EQ(combo.lineEdit()->selectedText(), QStringLiteral("id"));

    // The text equals the item but for case, so the row is reported and the text stays as typed.
    combo.setEditText(QStringLiteral("strings.left"));
    EXPECT_EQ(AutoComplete(&combo, state), 0);
    EXPECT_EQ(combo.currentText(), QStringLiteral("strings.left"));

    // The empty text begins every item: the first is filled in, wholly selected.
    combo.setEditText(QString());
    EXPECT_EQ(AutoComplete(&combo, state), 0);
    EXPECT_EQ(combo.lineEdit()->selectedText(), QStringLiteral("Strings.Left"));

    // No match: nothing is completed, and the next change completes again.
    combo.setEditText(QStringLiteral("zzz"));
    EXPECT_EQ(AutoComplete(&combo, state), -1);
    EXPECT_EQ(combo.currentText(), QStringLiteral("zzz"));
    EXPECT_FALSE(state.gInAutoComplete);

    // While a completion runs, the change it causes completes nothing.
    combo.setEditText(QStringLiteral("strings.m"));
    // The flag is set by hand here, as if another completion were under way; the call returns
    // before it looks for an item.
    state.gInAutoComplete = true;
    EXPECT_EQ(AutoComplete(&combo, state), -1);
    EXPECT_EQ(combo.currentText(), QStringLiteral("strings.m"));
    state.gInAutoComplete = false;

    // Nor does it after Backspace or Delete, so the text can be shortened.
    for (const int key : {8, 46}) {
        // The text is still "strings.m", which was completed above, so the -1 comes from the key
        // alone.
        state.keys.Press(key);
        EXPECT_EQ(AutoComplete(&combo, state), -1) << key;
        state.keys.Release(key);
    }
}

TEST(GetPressedKey, ReportsAKeyDownAndPressedSinceAskedOnce) {
    KeyTracker keys;
    EXPECT_EQ(GetPressedKey(keys), 0);
    keys.Press(8);
    EXPECT_EQ(GetPressedKey(keys), 8);
    EXPECT_EQ(GetPressedKey(keys), 0) << "asked once already";
    keys.Release(8);
    keys.Press(65);
    keys.Release(65);
    EXPECT_EQ(GetPressedKey(keys), 0) << "released again";
    // The code decides and not the order of pressing: 46 went down first, yet 8 is reported first.
    // A reported key stays silent while it is held, which gives the final 0.
    keys.Press(46);
    keys.Press(8);
    EXPECT_EQ(GetPressedKey(keys), 8) << "the lowest code first";
    EXPECT_EQ(GetPressedKey(keys), 46) << "the sweep stopped at 8 and had not asked about 46";
    EXPECT_EQ(GetPressedKey(keys), 0);
}

} // namespace
} // namespace qh
