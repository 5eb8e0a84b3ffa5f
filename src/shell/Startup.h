#pragma once

namespace qh {

class MainWindow;

// The load event of the main window: opens the catalog, shows the window, loads the tree and
// performs the command-line jump. False when the catalog could not be opened; the window is
// closed then.
bool LoadMainWindow(MainWindow& window);

// The program's entry point: answers --help and --version without a window, refuses a second
// running copy on the same program folder, then shows the main window.
int Main(int argc, char** argv);

} // namespace qh
