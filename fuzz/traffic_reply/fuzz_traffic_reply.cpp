// Reply records of the traffic provider as the engine's link reads them: a
// reply is taken only whole (header, and exactly the payload it announces),
// and the link levels of a payload are only those of whole, valid entries.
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
  return 0;
}
