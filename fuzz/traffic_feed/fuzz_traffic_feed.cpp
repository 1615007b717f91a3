// The traffic server's recorded feed and its answers: a feed either parses
// whole or gives no entries and a reason; every entry it gives is in range,
// and the answer to every request record is one whole reply record the
// engine's link reads back.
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
  for (int32_t op : {kTrafficOpCellLevels, kTrafficOpStatus, kTrafficOpCount, kTrafficOpReadItem, 77}) {
    uint8_t request[traffic_request::kSize];
    plat::traffic_link_write_request(op, 1, any_cell, 0, request);
    std::vector<uint8_t> reply;
    traffic_feed_answer(feed, request, sizeof request, static_cast<int32_t>(size % 1440), &reply);
    plat::TrafficLinkReply back;
    if (plat::traffic_link_parse_reply(reply.data(), reply.size(), &back) != 0) std::abort();
    if (op == kTrafficOpCellLevels) {
      std::vector<std::pair<int32_t, int32_t>> levels;
      plat::traffic_link_parse_levels(back.payload.data(), back.payload.size(), &levels);
      if (static_cast<int32_t>(levels.size()) != back.value) std::abort();
    }
  }
  return 0;
}
