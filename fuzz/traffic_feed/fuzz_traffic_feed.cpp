// The traffic server's recorded feed and its answers: a feed either parses
// whole or gives no entries and a reason; every entry it gives is in range,
// and the answer to every request record is one whole reply record the
// engine's link reads back; road events keep their text inside the record.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "feed.h"
#include "platform/traffic_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TrafficFeed feed;
  std::string error;
  const bool ok = traffic_feed_parse(data, size, &feed, &error);
  if (!ok && (!feed.entries.empty() || error.empty())) std::abort();
  int32_t any_cell = 0;
  for (const TrafficFeedEntry& e : feed.entries) {
    if (e.link < 1 || e.link > 65535 || e.cell < 0) std::abort();
    if (e.level < kTrafficLevelSlow || e.level > kTrafficLevelFree) std::abort();
    if ((e.from < 0) != (e.until < 0) || e.from >= 1440 || e.until > 1440) std::abort();
    any_cell = e.cell;
  }
  if (!ok && !feed.events.empty()) std::abort();
  int32_t at_x = 0, at_y = 0;
  for (const TrafficRoadEvent& e : feed.events) {
    if (e.text.empty() || e.text.size() >= traffic_road_event::kTextChars || (e.kind != 0 && e.kind != 1)) std::abort();
    at_x = e.x, at_y = e.y;
  }
  // The link operations, a position reported at the last event and its events.
  TrafficReported reported;
  const struct {
    int32_t op, set, index, argument;
  } requests[] = {{kTrafficOpCellLevels, 1, any_cell, 0}, {kTrafficOpStatus, 1, 0, 0},
                  {kTrafficOpCount, 1, 0, 0},             {kTrafficOpReadItem, 1, 0, 0},
                  {77, 1, 0, 0},                          {kTrafficOpReportPosition, 3000, at_x, at_y},
                  {kTrafficOpRoadEventCount, 0, 0, 0},    {kTrafficOpReadRoadEvent, 0, 0, 0},
                  {kTrafficOpReadRoadEvent, 0, -1, 0}};
  for (const auto& q : requests) {
    const int32_t op = q.op;
    uint8_t request[traffic_request::kSize];
    plat::traffic_link_write_request(op, q.set, q.index, q.argument, request);
    std::vector<uint8_t> reply;
    traffic_feed_answer(feed, request, sizeof request, static_cast<int32_t>(size % 1440), &reply, &reported);
    plat::TrafficLinkReply back;
    if (plat::traffic_link_parse_reply(reply.data(), reply.size(), &back) != 0) std::abort();
    if (op == kTrafficOpCellLevels) {
      std::vector<std::pair<int32_t, int32_t>> levels;
      plat::traffic_link_parse_levels(back.payload.data(), back.payload.size(), &levels);
      if (static_cast<int32_t>(levels.size()) != back.value) std::abort();
    }
    if (op == kTrafficOpReadRoadEvent && back.status == 0 && back.payload.size() != traffic_road_event::kSize)
      std::abort();
  }
  return 0;
}
