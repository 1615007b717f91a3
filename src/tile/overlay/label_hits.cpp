#include "tile/overlay/label_hits.h"

#include <cstring>
#include <new>

#include "util/geometry.h"

int tmq_tile_AllocLabelHits(TmqLabelHitList* list, bool withGlArea) {
  if (list == nullptr) return -2;
  if (list->items != nullptr) return 0;
  const size_t bytes = withGlArea ? kLabelHitBytesWithGl : sizeof(TmqLabelHit) * kLabelHitCapacity;
  uint8_t* block = new (std::nothrow) uint8_t[bytes];
  if (block == nullptr) return 3;
  std::memset(block, 0, bytes);
  list->block = block;
  list->items = reinterpret_cast<TmqLabelHit*>(block);
  list->glLabelArea = withGlArea ? block + kLabelHitGlAreaOffset : nullptr;
  list->hitCount = 0;
  return 0;
}

int tmq_tile_FreeLabelHits(TmqLabelHitList* list) {
  if (list == nullptr) return -2;
  list->glLabelArea = nullptr;
  list->hitCount = 0;
  delete[] list->block;
  list->block = nullptr;
  list->items = nullptr;
  return 0;
}

int tmq_tile_AddLabelHit(TmqLabelHitList* list, const TmqLabelHit& hit) {
  if (list == nullptr || list->items == nullptr || list->hitCount < 0 || list->hitCount >= kLabelHitCapacity) {
    return 0;
  }
  list->items[list->hitCount++] = hit;
  return 1;
}

int tmq_tile_HitTestPoiIcons(const TmqLabelHitList* list, int32_t x, int32_t y, TmqLabelHit* items,
                             int32_t* capacity) {
  if (list == nullptr || capacity == nullptr) return -2;
  // A buffer without room would take every hit past its end.
  if (items != nullptr && *capacity < 1) return -2;
  if (list->items == nullptr || list->hitCount <= 0) return -1;
  const int32_t count = list->hitCount < kLabelHitCapacity ? list->hitCount : kLabelHitCapacity;
  int32_t hits = 0;
  for (int32_t i = 0; i < count; ++i) {
    const TmqLabelHit& h = list->items[i];
    if (tmq_geo_PointInRect(x, y, h.left, h.top, h.right, h.bottom) == 0) continue;
    if (items != nullptr) {
      items[hits] = h;
      if (++hits == *capacity) return 0;
    } else {
      ++hits;
    }
  }
  *capacity = hits;
  return 0;
}
