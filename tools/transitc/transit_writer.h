// Compiles a GTFS feed into the transit files the unit reads: "ptdata.qvd"
// (one city in its directory) and the city's file. Each GTFS stop becomes a
// platform; a station (location type 1) becomes the stop of its platforms,
// and a platform without a station is a stop of its own. Each direction of a
// route becomes a line, laid out along its trip with the most stops.
#pragma once

#include <string>

#include "transitc/gtfs_feed.h"

namespace transitc {

struct CompileOptions {
  std::string cityName;  // default: the agency's name
  int cityId = 1;
  std::string cityFileName = "ptcity01.qvd";
  double shiftLongitude = 0;  // whole degrees moved east (a feed outside the unit's region)
};
struct CompileStats {
  int stops = 0, platforms = 0, lines = 0, segments = 0;
  int skippedTrips = 0;        // trips with fewer than two known stops
  int droppedPlatforms = 0;    // beyond a stop's 32
  int droppedLineCalls = 0;    // beyond a platform's 128 lines
};

bool compile_transit(const Feed& feed, const CompileOptions& options, const std::string& outFolder,
                     CompileStats* stats, std::string* error);

}  // namespace transitc
