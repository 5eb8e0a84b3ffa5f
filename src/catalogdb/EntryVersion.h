#pragma once

#include "catalogdb/CatalogColumns.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace qh {

// What a row of a category holds from the name to the change stamp, by column (kNameColumn to
// kStampColumn); a null value has no text.
struct EntryColumns {
    std::array<std::optional<QString>, kStampColumn - kNameColumn + 1> values;

    std::optional<QString>& column(int c) { return values.at(size_t(c - kNameColumn)); }
    const std::optional<QString>& column(int c) const { return values.at(size_t(c - kNameColumn)); }
    // The column's text; empty for null.
    QString text(int c) const { return column(c).value_or(QString()); }
};

// How a version came to be kept.
enum class VersionKind {
    New,      // the first text of an entry made with "Neu"
    Edit,     // the text a save through "Bearbeiten" wrote
    Restored, // an earlier version saved again
    Found,    // the text a save found in the row, written by another program without a version
};

// The letter a version's kind is stored as, and back (Edit for a text it does not know).
QChar VersionKindLetter(VersionKind kind);
VersionKind VersionKindOfLetter(const QString& stored);

// One version of an entry: what its row held, when it was kept and by whom.
struct EntryVersion {
    long long number = 0; // in the order the versions were kept: a newer one has a higher number
    QDateTime time;       // UTC
    QString who;          // the server login or the Linux user that saved (for Found: whose
                          // save found it)
    VersionKind kind = VersionKind::Edit;
    long long restoredFrom = 0; // for Restored: the number of the version saved again
    EntryColumns row;
};

// Whether two rows hold the same texts from the name to the stamp as the window shows them: a
// null value and an empty text alike.
bool SameTexts(const EntryColumns& first, const EntryColumns& second);

// The versions a catalog keeps of one entry.
struct VersionHistory {
    enum class State {
        Kept,    // `versions` are all there are (none yet for an entry no save touched)
        NotKept, // the catalog keeps no versions; `notice` says why and what would change it
        NotRead, // the versions could not be used; `notice` says why (a file set aside)
    };
    State state = State::Kept;
    QString notice;
    std::vector<EntryVersion> versions; // newest first
};

// Whether today's texts of an entry are none of its versions (another program changed them):
// they differ from its newest version.
bool ChangedWithoutVersion(const VersionHistory& history, const EntryColumns& today);
// The sentence above an entry's list of versions: why there are none, or that today's texts
// are none of them; empty when there is nothing to say.
QString VersionsNotice(const VersionHistory& history, const EntryColumns& today);

// The words a list of versions shows for one: when (local time), by whom, how it came to be.
QString VersionTime(const EntryVersion& version);
QString VersionAuthor(const EntryVersion& version);
QString VersionOrigin(const EntryVersion& version, const VersionHistory& history);

// What a save tells the store beside its row, and what the store tells back.
struct SaveNote {
    long long restoredFrom = 0; // the version the save restores, 0 for none
    QString notice;             // filled by the store: a versions file set aside, say
};

} // namespace qh
