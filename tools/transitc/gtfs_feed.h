// A public-transit feed in the standard text format (GTFS): the tables the
// transit compiler uses, read from a folder of comma-separated files.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace transitc {

// One comma-separated table: its column names and rows of fields.
struct CsvTable {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
  // The field of `column` in row `r`, or "" when the table has no such column.
  const std::string& field(size_t r, const std::string& column) const;
};
// Parses comma-separated text with quoted fields ("" inside quotes is one
// quote); a byte-order mark at the start is skipped. False with a message
// for a quote left open.
bool parse_csv(const std::string& text, CsvTable* out, std::string* error);

struct FeedStop {
  std::string id, name, parent, desc, zone;
  double lat = 0, lon = 0;
  int locationType = 0;
};
struct FeedRoute {
  std::string id, shortName, longName;
  int type = 3;
};
struct FeedTrip {
  std::string id, route, headsign, shape, service;
  int direction = 0;
};
struct FeedStopTime {
  std::string stop;
  int sequence = 0;
  int arrival = -1, departure = -1;  // seconds after midnight; -1 when not given
  int pickupType = 0, dropOffType = 0;
};
struct FeedShapePoint {
  double lat = 0, lon = 0;
  int sequence = 0;
};
struct FeedFrequency {
  int start = 0, end = 0;  // seconds
  int headway = 0;         // seconds between departures
};
// A service of calendar.txt and calendar_dates.txt: the weekdays of a date
// range, and single dates added (1) or removed (2).
struct FeedCalendar {
  std::string id;
  uint8_t days = 0;  // bit 0 Monday ... bit 6 Sunday
  int32_t start = 0, end = 0;  // yyyymmdd; 0 when calendar.txt has no row for the service
  std::vector<std::pair<int32_t, int>> exceptions;  // {yyyymmdd, type}, in date order
};

struct Feed {
  std::string agencyName;
  std::vector<FeedStop> stops;
  std::vector<FeedRoute> routes;
  std::vector<FeedTrip> trips;
  std::map<std::string, std::vector<FeedStopTime>> stopTimes;  // by trip, in stop-sequence order
  std::map<std::string, std::vector<FeedShapePoint>> shapes;   // by shape, in sequence order
  std::map<std::string, std::vector<FeedFrequency>> frequencies;  // by trip
  std::vector<FeedCalendar> calendars;  // in the order the files give them; empty without calendar files
};

// "H:MM:SS" (hours may pass 24) in seconds; -1 for an empty or malformed time.
int parse_time(const std::string& text);
// "YYYYMMDD" as that number; -1 unless it is a real date.
int32_t parse_date(const std::string& text);
// Reads the feed in `folder` (stops, routes, trips and stop times required;
// agency, shapes, frequencies, calendar and calendar dates when present).
// False with a message for a malformed table, date or weekday flag.
bool read_feed(const std::string& folder, Feed* feed, std::string* error);

}  // namespace transitc
