// The launcher's command line.
#pragma once

#include <cstdio>
#include <string>

namespace launcher {

struct Options {
  std::string device;
  std::string display;  // "", "sdl" or "headless"
  std::string snapshot;
  double runSeconds = 0;
  std::string script;   // a scripted run: the script ...
  std::string out;      // ... and the folder of its journal and snaps
  double timeoutSeconds = 0;  // the whole-run watchdog (0: the default of the kind of run)
  bool census = false;  // list the empty slots once the map page is up
};

void Usage(FILE* out);
// False for options that do not parse; --help prints the usage and exits.
bool Parse(int argc, char** argv, Options* o);

}  // namespace launcher
