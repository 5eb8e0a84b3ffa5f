#pragma once

#include <QByteArray>
#include <QString>

namespace qh {

// A file the pages use, built into the program: nothing is served from disk. Each has a plain
// name and a name with a hash of its content, which changes with it: under that name a browser
// may keep it for good.
struct BuiltInAsset {
    QByteArray name;       // "stil.css"
    QByteArray hashedName; // "stil.5f1c0d9e2a.css"
    QByteArray contentType;
    QByteArray body;
    QByteArray gzipBody; // the body compressed once, for clients that accept gzip
};

// The asset of that name ("stil.css", or its hashed name, which sets `hashed`), or null.
const BuiltInAsset* FindAsset(const QByteArray& name, bool* hashed = nullptr);
// Where the pages ask for an asset by its plain name: "/assets/" and the hashed name.
QString AssetHref(const char* name);
// The favicon.ico browsers ask for on their own: the icon's PNG in an ICO file.
const BuiltInAsset& FaviconIco();

} // namespace qh
