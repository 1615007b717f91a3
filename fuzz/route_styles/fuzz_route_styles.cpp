// The route segment style blocks that route owners hand to the renderer with a
// route (the style block of a stored route's data file): the head and every
// record checked against the block's length, the records read back.
//
// Input: the block as it is stored.
#include <cstdint>
#include <vector>

#include "tile/route/route.h"
#include "tile/route/route_in_window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<TmqRouteSegmentStyle> styles;
  const int32_t length = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(size);
  if (tmq_tile_ReadRouteStyleBlock(data, length, &styles)) {
    uint32_t sum = 0;
    for (const TmqRouteSegmentStyle& s : styles) sum += s.key + s.first + s.last + s.style;
    (void)sum;
  }
  return 0;
}
