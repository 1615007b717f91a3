// Varnoth --census: runs the engine headless until the map page "A1" is on
// top (accepting the safety notice "W" on the way), prints the census of
// empty slots and closes the main window.
#pragma once

#include <functional>

namespace launcher {

// Runs runEngine (the engine's main, which returns when its window closes) on
// this thread and watches it from a second one. 0 with the census printed to
// stdout, 3 when the map page is not reached within the time limit or the
// engine offers no census.
int RunCensus(const std::function<int()>& runEngine, double timeLimitSeconds = 60);

}  // namespace launcher
