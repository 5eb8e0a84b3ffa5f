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

VersionKind VersionKindOfLetter(const QString& stored) {
    for (const VersionKind kind : {VersionKind::New, VersionKind::Restored, VersionKind::Found}) {
        if (stored == VersionKindLetter(kind))
            return kind;
    }
    return VersionKind::Edit;
}

bool SameTexts(const EntryColumns& first, const EntryColumns& second) {
    for (int c = kNameColumn; c <= kStampColumn; ++c) {
        if (first.text(c) != second.text(c))
            return false;
    }
    return true;
}

} // namespace qh
