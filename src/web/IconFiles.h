#pragma once

#include <QByteArray>

namespace qh {

// The program's icon for the pages: the SVG, and a PNG of 32 pixels drawn from it at build time
// (made into the favicon.ico that browsers ask for on their own).
QByteArray IconSvg();
QByteArray IconPng32();

} // namespace qh
