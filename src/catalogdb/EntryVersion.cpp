/*
 * Turns the versions of an entry into what a list of them shows, and version kinds into their
 * stored letters and back. The notice above the list rests on comparing the entry's present texts
 * with the newest version, so the history must be ordered newest first.
 */
#include "catalogdb/EntryVersion.h"

namespace qh {

QChar VersionKindLetter(VersionKind kind) {
    switch (kind) {
    case VersionKind::New: return QLatin1Char('A');
    case VersionKind::Restored: return QLatin1Char('W');
    case VersionKind::Found: return QLatin1Char('V');
    case VersionKind::Edit: break;
    }
    return QLatin1Char('E');
}

// Compares with the letters VersionKindLetter gives, so both directions stay in step. "W" gives
// Restored; "E", "w" and an empty text all fall through to Edit.
VersionKind VersionKindOfLetter(const QString& stored) {
    for (const VersionKind kind : {VersionKind::New, VersionKind::Restored, VersionKind::Found}) {
        if (stored == VersionKindLetter(kind))
            return kind;
    }
    return VersionKind::Edit;
}

bool SameTexts(const EntryColumns& first, const EntryColumns& second) {
    // Both ends belong to the range: a row that differs in its stamp alone is not the same.
    for (int c = kNameColumn; c <= kStampColumn; ++c) {
        if (first.text(c) != second.text(c))
            return false;
    }
    return true;
}

bool ChangedWithoutVersion(const VersionHistory& history, const EntryColumns& today) {
    // The empty check must come first, as front() needs an element. Without versions nothing
    // counts as changed.
    return !history.versions.empty() && !SameTexts(history.versions.front().row, today);
}

QString VersionsNotice(const VersionHistory& history, const EntryColumns& today) {
    // Asked before the list is looked at: a history that is not kept or not read may be empty too,
    // and would otherwise be told as an entry without versions yet.
    if (history.state != VersionHistory::State::Kept)
        return history.notice;
    if (history.versions.empty())
        return QStringLiteral("Von diesem Eintrag gibt es noch keine Version: die erste bewahrt "
                              "das nächste Speichern auf.");
    if (ChangedWithoutVersion(history, today))
        return QStringLiteral("Der Eintrag wurde ohne Version geändert (von einem anderen "
                              "Programm): sein heutiger Text ist keine der Versionen. Das "
                              "nächste Speichern bewahrt ihn als Version auf.");
    return QString();
}

QString VersionTime(const EntryVersion& version) {
    return version.time.isValid()
               ? version.time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
               : QStringLiteral("unbekannt");
}

QString VersionAuthor(const EntryVersion& version) {
    // Here `who` is the one whose save found the text, not its writer; VersionOrigin names that
    // person instead.
    if (version.kind == VersionKind::Found)
        return QStringLiteral("unbekannt");
    return version.who.isEmpty() ? QStringLiteral("unbekannt") : version.who;
}

QString VersionOrigin(const EntryVersion& version, const VersionHistory& history) {
    switch (version.kind) {
    case VersionKind::New: return QStringLiteral("neu angelegt");
    case VersionKind::Edit: return QStringLiteral("bearbeitet");
    case VersionKind::Found:
        return QStringLiteral("ohne Version geändert, vorgefunden beim Speichern von ") +
               (version.who.isEmpty() ? QStringLiteral("unbekannt") : version.who);
    case VersionKind::Restored: break;
    }
    // The restored version is looked up by its number. When the history does not hold it, the
    // plain word without a time is returned.
    for (const EntryVersion& earlier : history.versions) {
        if (earlier.number == version.restoredFrom)
            return QStringLiteral("wiederhergestellt: die Version vom ") + VersionTime(earlier);
    }
    return QStringLiteral("wiederhergestellt");
}

} // namespace qh
