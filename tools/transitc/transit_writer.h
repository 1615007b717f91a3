// Compiles a GTFS feed into the transit files the unit reads: "ptdata.qvd"
// (one city in its directory) and the city's file. Each GTFS stop becomes a
// platform; a station (location type 1) becomes the stop of its platforms,
// and a platform without a station is a stop of its own. Each direction of a
// route becomes a line, laid out along its trip with the most stops. The
// city's timetable holds every trip of the line with its times and the
// service calendars of the feed; one area (the city) holds a place for each
// stop a line calls at.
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
  int trips = 0;               // timetable trips written (one per departure of a trip's frequencies)
  int tripsWithoutService = 0;  // trips whose service no calendar names
  int untimedTrips = 0;         // trips with fewer than two stop times on their line
  int places = 0;
};

bool compile_transit(const Feed& feed, const CompileOptions& options, const std::string& outFolder,
                     CompileStats* stats, std::string* error);

}  // namespace transitc
