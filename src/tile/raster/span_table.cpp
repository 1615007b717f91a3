// Span-table set-up and bound recording, shared by the three pixel depths.
#include "tile/raster/span_table.h"

#include <algorithm>
#include <cstring>

#include "tile/raster/edge_step.h"

int tmq_tile_WorkAreaSpanTable(TmqDrawWorkArea* area, TmqSpanTable* table) {
  if (area == nullptr || area->block == nullptr || area->clipTail == nullptr) return -1;
  table->first = area->spanFirst;
  table->last = area->spanLast;
  table->entries = reinterpret_cast<TmqSpanEntry*>(area->clipTail);
  return 0;
}

int tmq_tile_InitSpanTable(const TmqThickSegment* s, int16_t byRows, TmqSpanTable* table) {
  auto key = [byRows](const TmqQuadCorner& c) -> int64_t { return byRows != 0 ? c.y : c.x; };
  const int64_t lo = std::min({key(s->cornerA), key(s->cornerC), key(s->cornerB), key(s->cornerD)});
  const int64_t hi = std::max({key(s->cornerA), key(s->cornerC), key(s->cornerB), key(s->cornerD)});
  // Keys are 16-bit: a shape beyond that range would wrap, so it is refused like a too wide one.
  if (!tile_px::InRasterRange(lo) || !tile_px::InRasterRange(hi) || hi - lo + 1 > kSpanTableMaxKeys) return -1;
  table->first = static_cast<int16_t>(lo);
  table->last = static_cast<int16_t>(hi);
  std::memset(table->entries, 0, static_cast<size_t>(hi - lo + 1) * sizeof(TmqSpanEntry));
  return 0;
}

void tmq_tile_RecordSpanBound(int32_t a, int32_t b, int32_t swap, int32_t side, int32_t keep, TmqSpanTable* t) {
  const int32_t k = swap != 0 ? b : a;
  // Values are held in 16 bits; beyond that they only need to stay beyond the clip.
  const int16_t v = static_cast<int16_t>(std::clamp<int32_t>(swap != 0 ? a : b, INT16_MIN, INT16_MAX));
  if (k < t->first || k > t->last) return;
  TmqSpanEntry& e = t->entries[k - t->first];
  const uint16_t bit = side == 1 ? 1u : static_cast<uint16_t>(side);
  int16_t& bound = side == 1 ? e.bound1 : e.bound2;
  if ((e.flags & bit) == 0) {
    e.flags = static_cast<uint16_t>(e.flags | bit);
    bound = v;
  } else if (keep == 1 ? v > bound : v < bound) {
    bound = v;
  }
}
