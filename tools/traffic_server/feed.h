// The recorded traffic feed the traffic server plays, and the server's answer
// to one request record.
//
// The feed is text, one link a line:
//   CELL LINK LEVEL [HH:MM-HH:MM]
// CELL the road-network cell id, LINK the link index in it (from 1), LEVEL one
// of free, slow, jam, closed; the optional window gives the time of day from
// which (inclusive) until which (exclusive) the line holds (a window whose end
// is before its start runs over midnight). '#' starts a comment. A later line
// for the same link and time wins. A road event, told to a vehicle driving
// without a route that reports its position near it, is a line
//   event LAT LON notice|ahead TEXT
// LAT, LON in degrees; a notice is spoken as its text (UTF-8) alone, an event
// ahead with its distance from the vehicle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TrafficFeedEntry {
  int32_t cell = 0;
  int32_t link = 0;
  int32_t level = 0;     // kTrafficLevel*
  int32_t from = -1;     // minute of the day, -1 always
  int32_t until = -1;
  int32_t line = 0;      // line number in the feed
};

struct TrafficRoadEvent {
  int32_t x = 0, y = 0;  // map units
  int32_t kind = 0;      // 0 notice, 1 ahead
  std::u16string text;   // at most traffic_road_event::kTextChars - 1 characters
  int32_t line = 0;
};

struct TrafficFeed {
  std::vector<TrafficFeedEntry> entries;
  std::vector<TrafficRoadEvent> events;
};

// The position a vehicle without a route reported last (op 3).
struct TrafficReported {
  bool known = false;
  int32_t x = 0, y = 0;
  int32_t radius = 0;  // metres
};

// Parses a feed. False with the first bad line's number and reason in `error`
// (and no entries) when a line is not of the form above.
bool traffic_feed_parse(const uint8_t* data, size_t size, TrafficFeed* out, std::string* error);

// Whether an entry holds at that minute of the day (0..1439).
bool traffic_feed_active(const TrafficFeedEntry& e, int32_t minute);

// The reply record to a request record at that minute of the day. A reported
// position is kept in `reported` (null: none is kept, no road event is near).
void traffic_feed_answer(const TrafficFeed& feed, const uint8_t* request, size_t size, int32_t minute,
                         std::vector<uint8_t>* reply, TrafficReported* reported = nullptr);

// The feed's road events within the reported radius, nearest first.
std::vector<const TrafficRoadEvent*> traffic_feed_events_near(const TrafficFeed& feed, const TrafficReported& at);
