// The online service's route event block parsed into event items; the items
// and their texts are read back so that a pointer outside the block shows.
#include <cstring>
#include <vector>

#include "rp/module/route_event_items.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  const int32_t length = static_cast<int32_t>(size);
  std::vector<uint8_t> buffer(static_cast<size_t>(tmq_hc_rp_EventBufferSize(length)));
  std::memcpy(buffer.data(), data, size);
  TmqRouteEventList list;
  if (tmq_hc_rp_ParseEventItems(buffer.data(), static_cast<int32_t>(buffer.size()), length, &list) != 0) return 0;
  volatile uint32_t sum = 0;
  for (int32_t i = 0; i < list.count; ++i) {
    for (uint32_t w : list.items[i].words) sum = sum + w;
    for (uint32_t k = 0; k < list.items[i].textLength; ++k) sum = sum + list.items[i].text[k];
  }
  if (list.extra != nullptr) sum = sum + list.extra[static_cast<size_t>(list.count) * event_block::kExtraSize - 1];
  return 0;
}
