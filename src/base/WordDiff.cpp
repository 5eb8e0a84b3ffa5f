/*
 * Cuts both texts into words, sets aside their common beginning and end, and searches the middle
 * for the shortest way from the older words to the newer. The words are views into the caller's
 * strings, which must live until the pieces are made. Pieces collect in mPieces in text order, and
 * a last pass puts the removed text of a change before the added text.
 */
#include "base/WordDiff.h"

#include <QHash>
#include <QStringView>

#include <algorithm>

namespace qh {

namespace {

// Beyond this many differing words, or this many steps of the search, the rest is compared
// whole: its trace costs the first squared, and the time the second.
constexpr int kMostEdits = 2000;
constexpr long long kMostSteps = 20'000'000;

// A QChar holds only half of a character beyond U+FFFF, so both halves count as word parts and a
// pair is not split. A combining mark stays with its letter.
bool InWord(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c.isSurrogate() || c.isMark();
}

// Every character lands in exactly one word, so the words joined give the text again: "a, b"
// becomes "a", ",", " " and "b".
std::vector<QStringView> Words(const QString& text) {
    std::vector<QStringView> words;
    const qsizetype size = text.size();
    qsizetype at = 0;
    while (at < size) {
        qsizetype end = at + 1;
        const QChar first = text.at(at);
        if (InWord(first)) {
            while (end < size && InWord(text.at(end)))
                ++end;
        } else if (first.isSpace()) {
            while (end < size && text.at(end).isSpace())
                ++end;
        }
        words.push_back(QStringView(text).mid(at, end - at));
        at = end;
    }
    return words;
}

// Keeps references to the word lists, which must outlive it, and serves one Run, as mPieces is not
// cleared.
class Differ {
public:
    Differ(const std::vector<QStringView>& older, const std::vector<QStringView>& newer)
        : mOlder(older), mNewer(newer) {}

    std::vector<DiffPiece> Run() {
        const size_t n = mOlder.size();
        const size_t m = mNewer.size();
        size_t head = 0;
        while (head < n && head < m && mOlder[head] == mNewer[head])
            ++head;
        size_t tail = 0;
        // Words already in the head are not counted again: for "a" against "a a" head is 1, n -
        // head is 0 and tail stays 0.
        while (tail < n - head && tail < m - head && mOlder[n - 1 - tail] == mNewer[m - 1 - tail])
            ++tail;
        Emit(DiffPiece::Kind::Same, mOlder, 0, head);
        // Words by number, so the search compares numbers.
        QHash<QStringView, int> numbers;
        // Both calls share one table, so a word found in both texts has the same number in a and
        // b.
        const auto numbered = [&](const std::vector<QStringView>& words, size_t to) {
            std::vector<int> ids;
            for (size_t i = head; i < to; ++i) {
                auto known = numbers.constFind(words[i]);
                if (known == numbers.constEnd())
                    known = numbers.insert(words[i], int(numbers.size()));
                ids.push_back(known.value());
            }
            return ids;
        };
        const std::vector<int> a = numbered(mOlder, n - tail);
        const std::vector<int> b = numbered(mNewer, m - tail);
        // A search that gives up has added no piece, so the middle can still be emitted whole.
        if (!Search(a, b, head)) {
            Emit(DiffPiece::Kind::Removed, mOlder, head, n - tail);
            Emit(DiffPiece::Kind::Added, mNewer, head, m - tail);
        }
        Emit(DiffPiece::Kind::Same, mOlder, n - tail, n);
        return Normalised();
    }

private:
    void Emit(DiffPiece::Kind kind, const std::vector<QStringView>& words, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            Add(kind, words[i]);
    }
    void Add(DiffPiece::Kind kind, QStringView word) {
        if (!mPieces.empty() && mPieces.back().kind == kind)
            mPieces.back().text += word;
        else
            mPieces.push_back(DiffPiece{kind, word.toString()});
    }
    // Between two common pieces, what only the older text has, then what only the newer has.
    std::vector<DiffPiece> Normalised() {
        std::vector<DiffPiece> pieces;
        DiffPiece removed{DiffPiece::Kind::Removed, QString()};
        DiffPiece added{DiffPiece::Kind::Added, QString()};
        const auto flush = [&] {
            for (DiffPiece* piece : {&removed, &added}) {
                if (!piece->text.isEmpty())
                    pieces.push_back(*piece);
                piece->text.clear();
            }
        };
        for (size_t i = 0; i < mPieces.size(); ++i) {
            DiffPiece& piece = mPieces[i];
            // Blanks alone between two changes belong to them: a sentence written anew reads as
            // one change, not as its words each changed.
            const bool between =
                i > 0 && i + 1 < mPieces.size() && mPieces[i - 1].kind != DiffPiece::Kind::Same &&
                mPieces[i + 1].kind != DiffPiece::Kind::Same && piece.text.trimmed().isEmpty();
            if (piece.kind == DiffPiece::Kind::Same && between) {
                // Both texts have the blank, so both get it: "old cat" against "new dog" gives
                // Removed "old cat" and Added "new dog".
                removed.text += piece.text;
                added.text += piece.text;
            } else if (piece.kind == DiffPiece::Kind::Same) {
                flush();
                // Only the text is moved away; the next round still reads this piece's kind.
                pieces.push_back(std::move(piece));
            } else {
                (piece.kind == DiffPiece::Kind::Removed ? removed : added).text += piece.text;
            }
        }
        flush();
        return pieces;
    }

    // Myers' search for the fewest words removed and added, with the trace kept to walk back;
    // false when it takes more than kMostEdits or kMostSteps.
    bool Search(const std::vector<int>& a, const std::vector<int>& b, size_t offset) {
        const int n = int(a.size());
        const int m = int(b.size());
        // Removing all of a and adding all of b takes n + m edits, so more are never needed.
        const int most = std::min(n + m, kMostEdits);
        // The furthest x reached on each diagonal k = x - y, for k from -most - 1 on.
        std::vector<int> reach(size_t(2) * size_t(most) + 3, 0);
        const auto furthest = [&](int k) -> int& {
            // With most = 5 the 13 entries stand for k = -6 to 6. The trace copy below reads the
            // outermost ones when d reaches most.
            const int index = k + most + 1;
            return reach[size_t(index)];
        };
        const auto older = [&](int x) { return a[size_t(x)]; };
        const auto newer = [&](int y) { return b[size_t(y)]; };
        std::vector<std::vector<int>> trace;
        int found = -1;
        long long steps = 0;
        for (int d = 0; d <= most && found < 0 && steps < kMostSteps; ++d) {
            // Copied before round d changes anything: the state round d - 1 left, from diagonal -d
            // - 1 to d + 1.
            trace.emplace_back(&furthest(-d - 1), &furthest(d + 1) + 1);
            // After d edits k is odd or even as d is, so a round writes every second diagonal and
            // reads only the others, which still hold the round before.
            for (int k = -d; k <= d; k += 2) {
                // Coming from k + 1 adds a newer word and leaves x; coming from k - 1 removes an
                // older word and moves x on by one. The neighbour that got further wins, and a tie
                // goes to the removal.
                int x = k == -d || (k != d && furthest(k - 1) < furthest(k + 1))
                            ? furthest(k + 1)
                            : furthest(k - 1) + 1;
                int y = x - k;
                const int from = x;
                while (x < n && y < m && older(x) == newer(y)) {
                    ++x;
                    ++y;
                }
                // One step for the diagonal and one for each word matched. The total is compared
                // with kMostSteps only between rounds, so a round once begun is finished.
                steps += 1 + x - from;
                furthest(k) = x;
                if (x >= n && y >= m) {
                    found = d;
                    break;
                }
            }
        }
        if (found < 0)
            return false;
        // Walked back from the end; the steps come out last first.
        struct Step {
            DiffPiece::Kind kind;
            int at;
        };
        std::vector<Step> path;
        int x = n;
        int y = m;
        for (int d = found; d >= 0; --d) {
            const std::vector<int>& before = trace[size_t(d)];
            const auto at = [&](int k) {
                const int index = k + d + 1;
                return before[size_t(index)];
            };
            const int k = x - y;
            // Must choose exactly as the search did, ties included, or the walk would leave the
            // path that was found.
            const int previousK = k == -d || (k != d && at(k - 1) < at(k + 1)) ? k + 1 : k - 1;
            const int previousX = d == 0 ? 0 : at(previousK);
            const int previousY = previousX - previousK;
            while (x > previousX && y > previousY) {
                path.push_back({DiffPiece::Kind::Same, --x});
                --y;
            }
            if (d > 0) {
                // After an addition the common run stops with x at previousX; after a removal x is
                // still one above it.
                if (x == previousX)
                    path.push_back({DiffPiece::Kind::Added, --y});
                else
                    path.push_back({DiffPiece::Kind::Removed, --x});
            }
            x = previousX;
            y = previousY;
        }
        std::reverse(path.begin(), path.end());
        for (const Step& step : path) {
            const std::vector<QStringView>& words =
                step.kind == DiffPiece::Kind::Added ? mNewer : mOlder;
            // Places count from the end of the common beginning; offset turns them into places in
            // the whole list.
            Add(step.kind, words[offset + size_t(step.at)]);
        }
        return true;
    }

    const std::vector<QStringView>& mOlder;
    const std::vector<QStringView>& mNewer;
    std::vector<DiffPiece> mPieces;
};

} // namespace

std::vector<DiffPiece> WordDiff(const QString& older, const QString& newer) {
    const std::vector<QStringView> a = Words(older);
    const std::vector<QStringView> b = Words(newer);
    return Differ(a, b).Run();
}

} // namespace qh
