// Reply records of the traffic provider as the engine's link reads them: a
// reply is taken only whole (header, and exactly the payload it announces),
// the link levels of a payload are only those of whole, valid entries, and a
// segment payload is taken only whole.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/traffic_link.h"
#include "util/byte_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::TrafficLinkReply reply;
  const int32_t r = plat::traffic_link_parse_reply(data, size, &reply);
  if (r != 0 && r != kTrafficLinkBadReply) std::abort();
  if (r == 0) {
    const ByteSpan in(data, size);
    if (reply.payload.size() + traffic_reply::kHeaderSize != size) std::abort();
    if (reply.payload.size() != in.u32(traffic_reply::kLength)) std::abort();
  }
  std::vector<std::pair<int32_t, int32_t>> levels;
  plat::traffic_link_parse_levels(data, size, &levels);
  if (levels.size() > size / traffic_level_entry::kSize) std::abort();
  for (const auto& [link, level] : levels)
    if (link < 1 || level < kTrafficLevelSlow || level > kTrafficLevelFree) std::abort();
  // A segment reply's payload is one whole segment with a link of index 1 or more.
  uint8_t record[traffic_segment_reply::kRecordSize];
  int32_t cell = 0, link = 0;
  if (plat::traffic_link_parse_segment(data, size, record, &cell, &link) &&
      (size != traffic_segment_reply::kSize || link < 1))
    std::abort();
  return 0;
}
