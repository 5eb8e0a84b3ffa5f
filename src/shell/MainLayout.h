#pragma once

namespace qh {

struct MainUi;

// Maps the layout's fonts to the metric-compatible fonts installed here.
void InstallFontSubstitutes();
// Builds every control of the main window at its place, with its look and initial state, and
// fills ui with them. The window's client area is 855 x 594 pixels.
void BuildMainLayout(MainUi& ui);

} // namespace qh
