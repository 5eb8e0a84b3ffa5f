/*
 * Builds the pages' style, script and icon in memory at first use and looks them up by name.
 * AssetHref goes through FindAsset to turn a plain name into the address with the content hash,
 * and a lookup under either name ends at the same asset. The favicon is built apart from that
 * list, so FindAsset does not find it.
 */
#include "web/Assets.h"

#include "web/Gzip.h"
#include "web/IconFiles.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <array>

namespace qh {

// The style and the script of the pages (assets/stil.css, assets/schnellsuche.js), built in.
QByteArray StyleCss();
QByteArray QuickFindJs();

namespace {

BuiltInAsset Make(const char* name, const char* contentType, const QByteArray& body) {
    BuiltInAsset asset;
    asset.name = name;
    asset.contentType = contentType;
    asset.body = body;
    // The hash goes in before the last point: "stil.css" becomes "stil.", ten hex digits and
    // ".css". The name must therefore have a point.
    const qsizetype dot = asset.name.lastIndexOf('.');
    asset.hashedName = asset.name.left(dot) + '.' +
                       QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex().left(10) +
                       asset.name.mid(dot);
    if (IsCompressible(asset.contentType))
        asset.gzipBody = Gzip(body);
    return asset;
}

const std::array<BuiltInAsset, 3>& Assets() {
    // Built once, at the first call, and kept until the process ends, so the pointers FindAsset
    // gives out stay valid.
    static const std::array<BuiltInAsset, 3> assets = {
        Make("stil.css", "text/css; charset=utf-8", StyleCss()),
        Make("schnellsuche.js", "text/javascript; charset=utf-8", QuickFindJs()),
        Make("symbol.svg", "image/svg+xml", IconSvg()),
    };
    return assets;
}

// An ICO file holding one PNG image: the header, one directory entry, the image.
QByteArray IcoOf(const QByteArray& png, int size) {
    // Filled with zeros, so the header fields not written below stay 0.
    QByteArray ico(6 + 16, '\0');
    auto* bytes = reinterpret_cast<uchar*>(ico.data());
    qToLittleEndian<quint16>(1, bytes + 2); // an icon
    qToLittleEndian<quint16>(1, bytes + 4); // one image
    // One byte a side: 32 fits, and 256 would become 0, which the format reads as 256.
    bytes[6] = uchar(size);
    bytes[7] = uchar(size);
    qToLittleEndian<quint16>(1, bytes + 10);  // colour planes
    qToLittleEndian<quint16>(32, bytes + 12); // bits per pixel
    qToLittleEndian<quint32>(quint32(png.size()), bytes + 14);
    qToLittleEndian<quint32>(6 + 16, bytes + 18); // where the image begins
    return ico + png;
}

} // namespace

const BuiltInAsset* FindAsset(const QByteArray& name, bool* hashed) {
    for (const BuiltInAsset& asset : Assets()) {
        if (name == asset.hashedName || name == asset.name) {
            if (hashed)
                *hashed = name == asset.hashedName;
            return &asset;
        }
    }
    return nullptr;
}

QString AssetHref(const char* name) {
    const BuiltInAsset* asset = FindAsset(name);
    // A name that is not in the list goes into the address unchanged.
    return QStringLiteral("/assets/") +
           QString::fromLatin1(asset ? asset->hashedName : QByteArray(name));
}

const BuiltInAsset& FaviconIco() {
    static const BuiltInAsset favicon = [] {
        BuiltInAsset asset;
        asset.name = "favicon.ico";
        asset.hashedName = asset.name;
        asset.contentType = "image/x-icon";
        asset.body = IcoOf(IconPng32(), 32);
        return asset;
    }();
    return favicon;
}

} // namespace qh
