// The wide polyline: window points drawn as a ribbon, segment by segment, with
// short interior segments merged into the next so that dense shape points do not
// pile joints on each other.
#include <cstdlib>

#include "tile/draw/draw.h"
#include "tile/raster/ribbon_writers.h"

namespace {

constexpr int32_t kMergeDistance = 2;  // pixels, in x and in y

// Wide-line modes 1-3 (drawModeBits) leave the ribbon out; 0 and 4-7 draw it.
bool RibbonMode(const TmqTileRenderer* r) {
  const uint32_t mode = r->DrawModeBits();
  return mode == 0 || (mode & 4u) != 0;
}

}  // namespace

int tmq_tile_DrawWidePolyline(TmqTileRenderer* r, const int32_t* points, int32_t count, int32_t direction, int window) {
  if (r == nullptr || window < 0 || window >= kMapWindowCount) return kWideNoPixelBuffer;
  TmqMapWindow& w = r->windows[window];
  if (w.pixelBuffer == nullptr) return kWideNoPixelBuffer;
  if (points == nullptr || count < 2) return 0;
  const bool draw = RibbonMode(r);
  const int type = w.PixelType();
  const TmqTileView* view = w.view;
  TmqScreenPoint s{points[0], points[1]};
  int32_t notFirst = 0;
  for (int32_t i = 0; i + 1 < count; ++i) {
    const TmqScreenPoint e{points[2 * i + 2], points[2 * i + 3]};
    const bool interior = i != 0 && i != count - 2;
    if (interior && std::llabs(int64_t{e.x} - s.x) <= kMergeDistance &&
        std::llabs(int64_t{e.y} - s.y) <= kMergeDistance) {
      continue;
    }
    if (draw) {
      switch (type) {
        case 2:
          tmq_tile_DrawRibbonSegment16(r, view, w.pixelBuffer, &s, &e, notFirst, direction, window);
          break;
        case 3:
          tmq_tile_DrawRibbonSegment24(r, view, w.pixelBuffer, &s, &e, notFirst, direction, window);
          break;
        case 4:
          tmq_tile_DrawRibbonSegment32(r, view, w.pixelBuffer, &s, &e, notFirst, direction, window);
          break;
        default:
          break;
      }
    }
    notFirst = 1;
    s = e;
  }
  return 0;
}
