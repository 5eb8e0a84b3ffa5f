#pragma once

namespace qh {

// The program's entry point: refuses a second running copy, then shows the main window.
int Main(int argc, char** argv);

} // namespace qh
