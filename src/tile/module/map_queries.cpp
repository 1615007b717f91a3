// Queries of the pages: the tile quad keys covering a map rectangle and the POI
// classes the map shows.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tile/module/map_module.h"
#include "tile/view/tile_grid.h"

namespace {

bool Overlap(const int32_t* a, const int32_t* b) { return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3]; }

}  // namespace

// Keys are written into slots of kQuadKeySlotBytes, which hold the longest key
// (zoom 21) with its terminator.
int tmq_hc_map_ListTileKeysInRect(const int32_t* rect, int32_t a, int32_t b, int zoom, char* keys, int32_t* count) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!keys || !count || *count <= 0 || a < 0 || b < 0) return kMapBadArgument;
  if (!rect) return 40;
  if (!s || !s->renderer) return kMapNotReady;
  const int32_t capacity = *count;
  std::memset(keys, 0, static_cast<size_t>(capacity) * kQuadKeySlotBytes);
  const int32_t area[4] = {std::min(rect[0], rect[2]), std::min(rect[1], rect[3]), std::max(rect[0], rect[2]),
                           std::max(rect[1], rect[3])};
  int32_t found = 0;
  int64_t x = area[0];
  while (x <= area[2]) {
    int64_t y = area[1];
    bool readOne = false;
    int64_t nextX = x;
    while (y <= area[3]) {
      char* slot = keys + static_cast<size_t>(found) * kQuadKeySlotBytes;
      if (zoom < 0 || zoom > kMaxQuadZoom) break;
      int32_t dx = 0, dy = 0;
      if (tmq_tile_PointToQuadKey(s->renderer, static_cast<int32_t>(x), static_cast<int32_t>(y), zoom, slot, &dx,
                                  &dy) != 0)
        break;
      int32_t tile[4];
      if (tmq_tile_QuadKeyToRect(s->renderer, slot, &tile[0], &tile[1], &tile[2], &tile[3]) != 0) break;
      readOne = true;
      nextX = int64_t{tile[2]} + 1;
      if (!Overlap(tile, area)) break;
      if (++found == capacity) return kMapOk;
      y = int64_t{tile[3]} + 1;
      if (tile[3] < y - 1 || tile[3] == INT32_MAX) break;
    }
    // A key written but not counted is overwritten by the next one; clear it.
    if (found < capacity) std::memset(keys + static_cast<size_t>(found) * kQuadKeySlotBytes, 0, kQuadKeySlotBytes);
    if (!readOne || nextX <= x) break;
    x = nextX;
  }
  *count = found;
  return kMapOk;
}

int tmq_hc_map_SetShownPoiClasses(const int32_t* classes, int32_t count) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s) return kMapNotReady;
  tmq_hc_map_SetRedrawStage(s, 1);
  if (s->renderer) s->renderer->redraw = 1;
  std::free(s->shownClasses);
  s->shownClasses = nullptr;
  s->shownClassCount = 0;
  uint32_t& mode = s->display ? s->display->word2 : s->reserved;
  if (classes && count >= 0) {
    // The caller's list is sorted in place; the module keeps its own copy.
    int32_t* list = const_cast<int32_t*>(classes);
    std::sort(list, list + count);
    if (count > 0) {
      s->shownClasses = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(count)));
      if (!s->shownClasses) return kMapNoMemory;
      std::memcpy(s->shownClasses, list, sizeof(int32_t) * static_cast<size_t>(count));
    }
    s->shownClassCount = count;
    mode = (mode & ~7u) | 3u;
  } else {
    mode = (mode & ~7u) | 2u;
  }
  return kMapOk;
}
