#include "browser/CaptionList.h"
#include "catalogdb/GermanOrder.h"

#include <QRandomGenerator>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace qh {
namespace {

// Letters a catalog may hold, the odd ones of the German order among them.
const QString kLetters = QStringLiteral("aAbBlLsSäÄöÖüÜßẞéÉ.İiıµμΜſKÅÅ_ ") + QChar(0x0307) +
                         QString::fromUcs4(U"\U00010400\U00010428");

QString RandomText(QRandomGenerator& random, int most) {
    QString text;
    const int length = int(random.bounded(most + 1));
    for (int i = 0; i < length; ++i) {
        const int at = int(random.bounded(int(kLetters.size())));
        // A surrogate is taken with its partner.
        if (kLetters.at(at).isHighSurrogate())
            text += kLetters.mid(at, 2);
        else if (!kLetters.at(at).isLowSurrogate())
            text += kLetters.at(at);
    }
    return text;
}

// The quick find as it walked the tree before: the first node in tree order whose caption,
// lowered, begins with the text lowered.
struct Item {
    QString caption;
    QTreeWidgetItem* node = nullptr;
};

QTreeWidgetItem* WalkTree(const std::vector<Item>& inTreeOrder, const QString& text) {
    const QString lower = text.toLower();
    for (const Item& item : inTreeOrder) {
        if (item.caption.toLower().startsWith(lower))
            return item.node;
    }
    return nullptr;
}

TEST(CaptionList, MergedRunsGiveTheSortedListAndTheFirstNodeInTreeOrder) {
    for (quint32 seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        QRandomGenerator random(seed);
        QTreeWidget tree;
        std::vector<Item> items;
        QStringList captions;
        std::vector<int> starts;
        // Categories in the German order or not: "A" before "A-B" in the tree, "A-B.x" before
        // "A.x" in the list.
        const int categories = 1 + int(random.bounded(6));
        for (int c = 0; c < categories; ++c) {
            const QString category =
                seed % 3 == 0 ? QStringLiteral("K") + QChar(u'a' + c) : RandomText(random, 3);
            std::vector<QString> names;
            const int entries = int(random.bounded(40));
            for (int e = 0; e < entries; ++e)
                names.push_back(RandomText(random, 5));
            // A table gives its names in the German order; every few seeds one does not.
            if (seed % 5 != 0)
                std::stable_sort(
                    names.begin(), names.end(),
                    [](const QString& a, const QString& b) { return GermanCompare(a, b) < 0; });
            auto* node = new QTreeWidgetItem(&tree, QStringList{category});
            starts.push_back(int(items.size()));
            for (const QString& name : names) {
                items.push_back({category + QLatin1Char('.') + name,
                                 new QTreeWidgetItem(node, QStringList{name})});
                captions << items.back().caption;
            }
        }
        starts.push_back(int(items.size()));
        std::vector<Item> sorted = items;
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
            return GermanCompare(a.caption, b.caption) < 0;
        });

        CaptionList list;
        // The same list whether or not the load says which runs it sorted itself.
        for (const bool told : {false, true}) {
            const std::vector<bool> sortedRuns =
                told ? std::vector<bool>(size_t(categories), seed % 5 != 0) : std::vector<bool>();
            list.SetCaptions(captions, &tree, starts, sortedRuns);
            ASSERT_EQ(list.rowCount(), int(sorted.size()));
            for (int row = 0; row < list.rowCount(); ++row) {
                EXPECT_EQ(list.at(row), sorted[size_t(row)].caption) << row << told;
                EXPECT_EQ(list.NodeOf(row), sorted[size_t(row)].node) << row << told;
                EXPECT_EQ(list.RowOf(sorted[size_t(row)].node, sorted[size_t(row)].caption), row);
            }
        }
        for (int probe = 0; probe < 200; ++probe) {
            QString text = RandomText(random, 4);
            if (probe % 3 == 0 && !items.empty()) // a prefix of a caption in another case
                text = items[random.bounded(quint32(items.size()))]
                           .caption.left(int(random.bounded(6)))
                           .toUpper();
            if (text.isEmpty())
                continue;
            EXPECT_EQ(list.FirstNodeWithPrefix(text), WalkTree(items, text)) << text.toStdString();
        }
        EXPECT_TRUE(list.HasNodes());
        list.ForgetNodes();
        EXPECT_FALSE(list.HasNodes());
        EXPECT_EQ(list.NodeOf(0), nullptr);
    }
}

} // namespace
} // namespace qh
