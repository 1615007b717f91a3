// The closure writer's input and output: a text list of closed roads with
// their times, and the closure file "closure.qvd" the engine loads into its
// road-event table (a 128-byte header with the record count, then one 48-byte
// record per closed road: cell id, road identifier, first and last day,
// reason, start and end point, event id; little-endian).
//
// The list, one closed road a line ('#' starts a comment):
//   LAT LON FIRST LAST REASON [EVENT]
// LAT LON a point on the closed road (degrees, WGS-84), FIRST and LAST the
// first and last day of the closure (yyyy-mm-dd, years 2000 to 2127), REASON
// the reason code, EVENT the event id (default: the line's number).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace closurec {

struct Day {
  int year = 0, month = 0, day = 0;
};

struct ListedClosure {
  double lat = 0, lon = 0;
  Day first, last;
  int32_t reason = 0;
  int32_t event = 0;
  int line = 0;
};

// Parses the list; false with "line N: what" in error for a bad line.
bool ParseClosureList(const std::string& text, std::vector<ListedClosure>* out, std::string* error);

// A closure placed on the map: the road's cell and identifier word, and the
// ends of its link (map units).
struct PlacedClosure {
  int32_t cell = 0, road = 0;
  int32_t startX = 0, startY = 0, endX = 0, endY = 0;
  std::u16string name;  // the road's name, for the writer's report
  ListedClosure listed;
};

// Puts a listed closure on the nearest road link of the open data set within
// about 100 m: false with "line N: what" in error when there is none.
bool PlaceClosure(const ListedClosure& listed, PlacedClosure* out, std::string* error);

// The closure file of the placed closures.
std::vector<uint8_t> EncodeClosureFile(const std::vector<PlacedClosure>& closures);

// The version file's first line: "VERSION,COUNT,SIZE_KB,".
std::string VersionLine(const std::string& dataVersion, int32_t count, int64_t fileBytes);

}  // namespace closurec
