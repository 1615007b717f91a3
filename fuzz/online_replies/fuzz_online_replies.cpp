// Replies of the online service as the engine reads them: the link's frame
// head, the reply head and its data, the category result items, the
// point-query answer and the district-table reply. Input: the bytes of one
// reply frame (head and body); its first byte also picks the radii of the
// point-query reading.
#include <memory>
#include <vector>

#include "platform/online_link.h"
#include "poi/online_module.h"
#include "poi/online_service.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::OnlineFrameHead head;
  const uint8_t* body = data;
  size_t body_size = size;
  if (plat::online_frame_parse_head(data, size, &head) && size - plat::kOnlineFrameHead >= head.length) {
    body = data + plat::kOnlineFrameHead;
    body_size = head.length;
  }
  TmqPoiOnlineReply reply;
  if (!tmq_poi_ParseOnlineReply(body, body_size, &reply)) return 0;
  const ByteSpan items(reply.data, static_cast<size_t>(reply.data_size));
  std::vector<TmqPoiResult> results(200);
  tmq_poi_CopyOnlineCategoryResults(items, reply.item_count, results.data(), 200, size > 0 ? data[0] & 1 : 0);
  const uint32_t radii = size > 0 ? (uint32_t{data[0]} << 16) | (uint32_t{data[0]} * 3u) : 0;
  TmqPoiOnlinePlace place;
  char16_t name[32];
  tmq_poi_ReadPointReply(items, radii, &place, name, 32);
  TmqOnlineDistrictTable table;
  if (tmq_poi_AllocOnlineDistricts(&table)) {
    tmq_poi_ReadOnlineDistrictReply(&table, items);
    tmq_poi_FreeOnlineDistricts(&table);
  }
  return 0;
}
