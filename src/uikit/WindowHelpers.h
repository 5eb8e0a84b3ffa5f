#pragma once

class QWidget;

namespace qh {

// Makes a window stay on top of others or not; its place and size stay as they are.
bool SetTopMost(QWidget* window, bool on);
// Steps the width (dimension 0) or height (dimension 1) of a widget from `from` towards `to`
// (twips), repainting and letting events run after each step. 0, or an error number.
int AnimateSize(QWidget* window, int from, int to, int dimension, int step);
// Fixes the window at its present size, so it can no longer be resized by its border.
void RemoveSizingBorder(QWidget* window);

constexpr int TwipsToPixels(int twips) {
    return twips / 15;
}

} // namespace qh
