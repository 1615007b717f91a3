// The launcher's options.
#include "launcher/options.h"

#include <cstdlib>

namespace launcher {

// Writes to the stream the caller picks: Parse sends the text to stdout for --help and ends with
// status 0, while main sends it to stderr when Parse returns false and ends with status 2.
void Usage(FILE* out) {
  std::fprintf(out,
               "usage: Varnoth [--device DIR] [--display sdl|headless] [--snapshot FILE.png]\n"
               "               [--run-seconds N] [--script FILE --out DIR] [--timeout S] [--census]\n"
               "  --device DIR        root of the unit's storage (default: the program folder)\n"
               "  --display KIND      sdl: a window; headless: memory only (default: sdl when a\n"
               "                      display is reachable, else headless; a script runs headless\n"
               "                      unless sdl is asked for)\n"
               "  --snapshot FILE     write the first frame as PNG (headless default:\n"
               "                      <device>/first-frame.png)\n"
               "  --run-seconds N     close the window after N seconds (unattended runs)\n"
               "  --script FILE       run the script's input and checks (docs/scripting.md);\n"
               "                      exit 3 when a check fails, 2 when the script does not parse\n"
               "  --out DIR           folder of the script run's journal.jsonl and snaps\n"
               "  --timeout S         the whole run's limit (default 600 with --script): then the\n"
               "                      window is closed and the run exits 6 (30 s later at once,\n"
               "                      when the engine does not end)\n"
               "  --census            headless: list the slots still empty once the map page is up\n"
               "exit status: 0 after a run, 1 engine library or its export missing, 2 bad options\n"
               "  or a script that does not parse, 3 a script check failed, 4 another instance\n"
               "  runs (its window was brought to the front), 5 start-up refused or aborted (its\n"
               "  message box was shown, or only an exit dialog ran), 6 the run timed out\n");
}

namespace {

// strtod stops at the first character it can't use, so *end must be the terminator: "10s" is
// refused. Empty text gives 0 and fails the test above 0, as do negative values; "nan" fails both
// comparisons and "inf" the upper one.
bool Seconds(const std::string& v, double* out) {
  char* end = nullptr;
  *out = std::strtod(v.c_str(), &end);
  return end && !*end && *out > 0 && *out < 1e7;
}

}  // namespace

// Values go straight into *o as they are read, so after false it may be half filled and must not
// be used. An option given twice keeps its last value.
bool Parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument and moves i past it, so the loop doesn't read the value as an
    // option. False when the command line ends first.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--device") {
      if (!value(&o->device)) return false;
    } else if (a == "--display") {
      if (!value(&o->display) || (o->display != "sdl" && o->display != "headless")) return false;
    } else if (a == "--snapshot") {
      if (!value(&o->snapshot)) return false;
    } else if (a == "--run-seconds") {
      if (!value(&v) || !Seconds(v, &o->runSeconds)) return false;
    } else if (a == "--script") {
      if (!value(&o->script) || o->script.empty()) return false;
    } else if (a == "--out") {
      if (!value(&o->out) || o->out.empty()) return false;
    } else if (a == "--timeout") {
      // An explicit 0 is refused, so timeoutSeconds stays 0 only when the option is absent; main
      // then puts in the script default if there is a script.
      if (!value(&v) || !Seconds(v, &o->timeoutSeconds)) return false;
    } else if (a == "--census") {
      o->census = true;
      o->display = "headless";
    } else if (a == "--help" || a == "-h") {
      Usage(stdout);
      std::exit(0);
    } else {
      return false;
    }
  }
  // A script run needs the folder for what it writes, and the folder only a script.
  if (o->script.empty() != o->out.empty()) return false;
  // main's census branch never calls the script run's Start or Finish, so the two can't be
  // combined.
  if (o->census && !o->script.empty()) return false;
  return true;
}

}  // namespace launcher
