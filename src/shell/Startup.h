#pragma once

namespace qh {

// The program's entry point: answers --help and --version without a window, refuses a second
// running copy on the same program folder, then shows the main window.
int Main(int argc, char** argv);

} // namespace qh
