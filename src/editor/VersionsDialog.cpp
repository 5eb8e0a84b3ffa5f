/*
 * Builds the dialog that sets an entry's stored versions against its texts of today. The
 * constructor takes its own copies of both, lays out the widgets and then fills the list, in that
 * order, because filling writes into the widgets. From then on each change of the current line
 * runs ShowChosen, which renders the comparison as HTML and decides whether restoring is allowed.
 * List lines carry an index into the history rather than a pointer, and VersionOfLine turns it
 * back into a version. Nothing is saved here: the restore button only remembers a version and
 * accepts, and the caller fetches it with chosen() while the dialog still exists.
 */
#include "editor/VersionsDialog.h"

#include "base/ShownText.h"
#include "base/WordDiff.h"
#include "catalogdb/CatalogColumns.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qh {

namespace {

// Longer texts are only said to differ or not: their marked words would take the dialog long.
constexpr qsizetype kLongestCompared = 200000;
constexpr int kVersionRole = Qt::UserRole;
// Stored in place of an index on the line that has no version of its own. Version indexes start at
// 0, so -1 cannot collide with one.
constexpr int kChangedLine = -1;

// Makes catalog text fit for the HTML view. CR LF becomes a single LF because Cell keeps line
// breaks with pre-wrap, and escaping keeps a "<" in a declaration from being read as markup.
QString Html(const QString& text) {
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return normal.toHtmlEscaped();
}

// One side of a text: the common words plain, its own marked (struck through on the older
// side, underlined on the newer), in colours that read on either scheme.
QString Side(const std::vector<DiffPiece>& pieces, DiffPiece::Kind own) {
    QString html;
    for (const DiffPiece& piece : pieces) {
        // Pieces of the other kind are skipped, so one diff serves both sides. From Same "a ",
        // Removed "b", Added "c", the Removed side gives "a b" with "b" marked and the Added side
        // "a c" with "c" marked.
        if (piece.kind == DiffPiece::Kind::Same)
            html += Html(piece.text);
        else if (piece.kind == own)
            html += (own == DiffPiece::Kind::Removed
                         ? QStringLiteral("<span style=\"background-color:#ffd6d6; color:#000000; "
                                          "text-decoration:line-through;\">")
                         : QStringLiteral("<span style=\"background-color:#cdf2cd; color:#000000; "
                                          "text-decoration:underline;\">")) +
                    Html(piece.text) + QStringLiteral("</span>");
    }
    // Tells an empty text apart from a cell that failed to fill. It also applies when the text
    // exists only on the other side.
    return html.isEmpty() ? QStringLiteral("<i>(leer)</i>") : html;
}

// Expects finished HTML: callers escape the text first, since escaping here would destroy the
// marking spans. pre-wrap keeps indentation and line breaks of code while long lines still wrap
// within the half-width column.
QString Cell(const QString& html) {
    return QStringLiteral("<td width=\"50%\" valign=\"top\"><p style=\"white-space:pre-wrap;\">") +
           html + QStringLiteral("</p></td>");
}

// The six texts of `older` beside today's, each under its heading with whether it changed.
QString CompareHtml(const EntryColumns& older, const QString& olderTitle,
                    const EntryColumns& today) {
    QString html = QStringLiteral("<p>Links ") + olderTitle.toHtmlEscaped() +
                   QStringLiteral(", rechts der Eintrag heute. Was nur links steht, ist "
                                  "durchgestrichen, was nur rechts steht, unterstrichen.</p>");
    for (int box = 0; box < kTextColumnCount; ++box) {
        const QString before = older.text(TextColumn(box));
        const QString now = today.text(TextColumn(box));
        // Compares the raw texts, before Html evens out line ends, so a difference in case or line
        // ends alone counts as changed. CompareSummary tests the same way, which keeps the spoken
        // summary in step with these headings.
        const bool same = before == now;
        html += QStringLiteral("<h3>") + TextHeading(box) +
                (same ? QStringLiteral(": unverändert") : QStringLiteral(": geändert")) +
                QStringLiteral("</h3><table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\" "
                               "border=\"1\"><tr>");
        // One long side is enough to skip the word comparison for both. A text of exactly 200000
        // characters is still compared; 200001 is not.
        if (before.size() > kLongestCompared || now.size() > kLongestCompared) {
            // The long one said by its length, the other one shown whole, unmarked.
            const auto whole = [](const QString& text) -> QString {
                if (text.size() > kLongestCompared)
                    return QStringLiteral("<i>(") + GermanCount(text.size()) +
                           QStringLiteral(
                               " Zeichen, zu lang, um die Wörter hier zu vergleichen)</i>");
                return text.isEmpty() ? QStringLiteral("<i>(leer)</i>") : Html(text);
            };
            html += Cell(whole(before)) + Cell(whole(now));
        } else {
            const std::vector<DiffPiece> pieces = WordDiff(before, now);
            html += Cell(Side(pieces, DiffPiece::Kind::Removed)) +
                    Cell(Side(pieces, DiffPiece::Kind::Added));
        }
        html += QStringLiteral("</tr></table>");
    }
    return html;
}

// What a screen reader says of the comparison before it reads it: which texts changed.
QString CompareSummary(const EntryColumns& older, const EntryColumns& today) {
    QStringList changed;
    for (int box = 0; box < kTextColumnCount; ++box) {
        if (older.text(TextColumn(box)) != today.text(TextColumn(box)))
            changed << TextHeading(box);
    }
    // The sentence names six texts outright, so it has to change together with kTextColumnCount.
    if (changed.isEmpty())
        return QStringLiteral("Alle sechs Texte sind wie heute.");
    return QStringLiteral("Anders als heute: ") + changed.join(QStringLiteral(", ")) +
           QLatin1Char('.');
}

} // namespace

// The arguments are moved from, so ChangedWithoutVersion must work on the members. This relies on
// mToday and mHistory being declared before mChangedWithoutVersion in the class, as members are
// initialized in declaration order.
VersionsDialog::VersionsDialog(QWidget* parent, const QString& caption, EntryColumns today,
                               VersionHistory history, bool canRestore)
    : QDialog(parent), mToday(std::move(today)), mHistory(std::move(history)),
      mChangedWithoutVersion(ChangedWithoutVersion(mHistory, mToday)) {
    setObjectName(QStringLiteral("frmVersions"));
    setWindowTitle(QStringLiteral("Versionen – ") + caption);
    setModal(true);
    BuildLayout(caption, canRestore);
    FillList();
    lstVersions->setFocus();
}

void VersionsDialog::BuildLayout(const QString& caption, bool canRestore) {
    auto* layout = new QVBoxLayout(this);
    lblNotice = new QLabel(this);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblNotice->setWordWrap(true);
    lblNotice->setTextFormat(Qt::PlainText);
    layout->addWidget(lblNotice);

    // The list above, the comparison below at the dialog's whole width: its two columns need it.
    auto* splitter = new QSplitter(Qt::Vertical, this);
    lstVersions = new QTreeWidget(splitter);
    lstVersions->setObjectName(QStringLiteral("lstVersions"));
    lstVersions->setAccessibleName(QStringLiteral("Versionen von ") + caption);
    lstVersions->setHeaderLabels({QStringLiteral("Zeitpunkt"), QStringLiteral("Von"),
                                  QStringLiteral("Stand"), QStringLiteral("Wie")});
    lstVersions->setRootIsDecorated(false);
    lstVersions->setUniformRowHeights(true);
    lstVersions->setSelectionMode(QAbstractItemView::SingleSelection);
    lstVersions->setAllColumnsShowFocus(true);
    lstVersions->header()->setStretchLastSection(true);
    txtCompare = new QTextBrowser(splitter);
    txtCompare->setObjectName(QStringLiteral("txtCompare"));
    txtCompare->setAccessibleName(QStringLiteral("Vergleich mit dem Eintrag heute"));
    txtCompare->setOpenLinks(false);
    splitter->addWidget(lstVersions);
    splitter->addWidget(txtCompare);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 3);
    layout->addWidget(splitter, 1);

    auto* buttons = new QDialogButtonBox(this);
    if (canRestore) {
        butRestore = buttons->addButton(QStringLiteral("Diese &Version wiederherstellen"),
                                        QDialogButtonBox::ActionRole);
        butRestore->setObjectName(QStringLiteral("butRestore"));
        butRestore->setAccessibleDescription(
            QStringLiteral("Speichert die Texte der gewählten Version als neue Fassung des "
                           "Eintrags; die heutigen bleiben als Version erhalten."));
        // The action role closes nothing by itself; accept() here does. mChosen points into
        // mHistory, so it is valid only as long as the dialog lives. Without a version behind the
        // current line the dialog stays open.
        connect(butRestore, &QPushButton::clicked, this, [this] {
            const QTreeWidgetItem* line = lstVersions->currentItem();
            mChosen = line ? VersionOfLine(line->data(0, kVersionRole).toInt()) : nullptr;
            if (mChosen)
                accept();
        });
    }
    butClose = buttons->addButton(QStringLiteral("&Schließen"), QDialogButtonBox::RejectRole);
    butClose->setObjectName(QStringLiteral("butClose"));
    // Enter therefore closes the dialog rather than starting a restore.
    butClose->setDefault(true);
    connect(butClose, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    setTabOrder(lstVersions, txtCompare);
    // butRestore stays null when restoring is not offered, so each use of it outside its creation
    // is guarded.
    if (butRestore) {
        setTabOrder(txtCompare, butRestore);
        setTabOrder(butRestore, butClose);
    } else {
        setTabOrder(txtCompare, butClose);
    }

    QSize size(960, 720);
    // Keeps the dialog within nine tenths of the usable screen. With 1000 by 700 available the
    // limit is 900 by 630, and the wished 960 by 720 shrinks to that.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
}

void VersionsDialog::FillList() {
    const QString notice = VersionsNotice(mHistory, mToday);
    lblNotice->setText(notice);
    lblNotice->setVisible(!notice.isEmpty());

    if (mChangedWithoutVersion) {
        auto* line = new QTreeWidgetItem(
            lstVersions, {QStringLiteral("geändert ohne Version"), QStringLiteral("unbekannt"),
                          mToday.text(kStampColumn), QStringLiteral("heute im Katalog")});
        line->setData(0, kVersionRole, kChangedLine);
    }
    for (int i = 0; i < int(mHistory.versions.size()); ++i) {
        const EntryVersion& version = mHistory.versions[size_t(i)];
        auto* line = new QTreeWidgetItem(lstVersions, {VersionTime(version), VersionAuthor(version),
                                                       version.row.text(kStampColumn),
                                                       VersionOrigin(version, mHistory)});
        // The index is stored because the row number would not do: with the extra line on top,
        // version 0 sits in row 1.
        line->setData(0, kVersionRole, i);
    }
    // The last column is left out because the header stretches it over the remaining width.
    for (int c = 0; c < lstVersions->columnCount() - 1; ++c)
        lstVersions->resizeColumnToContents(c);
    // Connected only after the lines are in, so filling the list does not render comparisons.
    connect(lstVersions, &QTreeWidget::currentItemChanged, this, [this] { ShowChosen(); });
    if (lstVersions->topLevelItemCount() > 0)
        lstVersions->setCurrentItem(lstVersions->topLevelItem(0));
    // Needed for an empty list, where no current line is set and no signal comes: it clears the
    // comparison and disables restoring.
    ShowChosen();
}

// Gives null for the line without a version, for an empty history and for an index out of range,
// so callers must test the result. The pointer refers into mHistory, which must not be changed
// while it is in use.
const EntryVersion* VersionsDialog::VersionOfLine(int line) const {
    if (mHistory.versions.empty())
        return nullptr;
    if (line == kChangedLine)
        return nullptr;
    return line >= 0 && line < int(mHistory.versions.size()) ? &mHistory.versions[size_t(line)]
                                                             : nullptr;
}

void VersionsDialog::ShowChosen() {
    const QTreeWidgetItem* line = lstVersions->currentItem();
    // Having no current line also yields kChangedLine here, which is why the line itself is tested
    // again below before anything is shown.
    const int index = line ? line->data(0, kVersionRole).toInt() : kChangedLine;
    // The line „geändert ohne Version“ shows what changed since the newest version.
    const EntryVersion* shown = index == kChangedLine && !mHistory.versions.empty()
                                    ? &mHistory.versions.front()
                                    : VersionOfLine(index);
    if (!line || !shown) {
        txtCompare->clear();
        txtCompare->setAccessibleDescription(QString());
        if (butRestore)
            butRestore->setEnabled(false);
        return;
    }
    const QString title = QStringLiteral("die Version vom ") + VersionTime(*shown);
    txtCompare->setHtml(CompareHtml(shown->row, title, mToday));
    txtCompare->setAccessibleDescription(CompareSummary(shown->row, mToday));
    // The extra line can be compared but not restored, as it stands for today's state. A version
    // whose texts match today's is refused too, since saving it would change none of them.
    if (butRestore)
        butRestore->setEnabled(index != kChangedLine && !SameTexts(shown->row, mToday));
}

} // namespace qh
