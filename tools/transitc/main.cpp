// transitc: compiles a GTFS feed into the unit's transit files.
//
//   transitc --gtfs FOLDER --out FOLDER [--city NAME] [--shift-lon DEGREES]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "transitc/gtfs_feed.h"
#include "transitc/transit_writer.h"

// Turns the command line into a source folder, a target folder and options, runs the reader and
// then the compiler, and prints the resulting counts. The exit code is 2 for a wrong or incomplete
// command line, 1 when reading or compiling fails, and 0 otherwise.
int main(int argc, char** argv) {
  std::string gtfs, out;
  transitc::CompileOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option standing last without its value fails this test and ends in the usage message.
    const bool more = i + 1 < argc;
    if (a == "--gtfs" && more)
      gtfs = argv[++i];
    else if (a == "--out" && more)
      out = argv[++i];
    else if (a == "--city" && more)
      options.cityName = argv[++i];
    else if (a == "--shift-lon" && more)
      options.shiftLongitude = std::atof(argv[++i]);
    else {
      std::fprintf(stderr, "usage: transitc --gtfs FOLDER --out FOLDER [--city NAME] [--shift-lon DEGREES]\n");
      return 2;
    }
  }
  if (gtfs.empty() || out.empty()) {
    std::fprintf(stderr, "transitc: --gtfs and --out are required\n");
    return 2;
  }
  transitc::Feed feed;
  std::string error;
  transitc::CompileStats stats;
  // The compiler runs only on a feed that was read completely; both report through `error`, so the
  // message printed is that of the step that failed.
  if (!transitc::read_feed(gtfs, &feed, &error) || !transitc::compile_transit(feed, options, out, &stats, &error)) {
    std::fprintf(stderr, "transitc: %s\n", error.c_str());
    return 1;
  }
  std::printf("transitc: %d stops, %d platforms, %d lines, %d segments, %d places, %d timed trips; %d trips skipped, "
              "%d without a service\n",
              stats.stops, stats.platforms, stats.lines, stats.segments, stats.places, stats.trips, stats.skippedTrips,
              stats.tripsWithoutService);
  return 0;
}
