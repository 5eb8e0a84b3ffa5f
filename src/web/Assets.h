#pragma once

#include <QByteArray>

namespace qh {

// A file the pages use, built into the program: nothing is served from disk.
struct BuiltInAsset {
    QByteArray contentType;
    QByteArray body;
};

// The asset of that name ("stil.css", "schnellsuche.js"), or null.
const BuiltInAsset* FindAsset(const QByteArray& name);

} // namespace qh
