#pragma once

#include <QString>
#include <vector>

namespace qh {

// One piece of a comparison of two texts: what both have, or what only the older or only the
// newer one has.
struct DiffPiece {
    enum class Kind { Same, Removed, Added };
    Kind kind = Kind::Same;
    QString text;
    bool operator==(const DiffPiece&) const = default;
};

// The differences between two texts word by word, in order: the older text is the Same and
// Removed pieces, the newer one the Same and Added pieces, and a Removed piece comes before the
// Added one that replaced it. A word is a run of letters, digits and "_"; every other character
// and every run of blanks and line breaks is a piece of the texts of its own; blanks between two
// changes belong to them, so that a sentence written anew is one change. Where two long
// texts have too little in common to be compared word by word in a moment, what lies between
// their common beginning and end counts as removed and added whole.
std::vector<DiffPiece> WordDiff(const QString& older, const QString& newer);

} // namespace qh
