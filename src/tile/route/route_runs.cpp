// Route runs drawn in software windows: the part behind the vehicle in the
// passed-route style (or left out), the rest in the style of its range's
// display kind, both through the route arrow pass of the map drawing.
#include "tile/draw/draw.h"
#include "tile/render/route_style.h"
#include "tile/route/route_walker.h"
#include "tile/view/view.h"

namespace {

constexpr int kRouteLineKind = 5;
constexpr int32_t kKindStyles[] = {10096, 10093, 10095, 10092, 10094};

// Below this scale the run is put on the screen here; above it the arrow pass
// converts the map points itself.
constexpr int32_t kConvertScale = 76437;

// Draws count points of the run (12-byte points) with the pen of `style`.
int DrawPart(TmqRouteLineContext* c, const TmqShapePoint* run, int32_t count, int32_t style, int32_t* scratch) {
  if (tmq_tile_GetRouteStyle(c->renderer, c->view, kRouteLineKind, static_cast<uint32_t>(style), c->window) < 0)
    return 0;
  return tmq_tile_DrawRouteArrowPass(c->renderer, c->window, c->view, reinterpret_cast<const int32_t*>(run), count, 1,
                                     scratch, c->markOption);
}

}  // namespace

int tmq_tile_DrawRouteRunSoft(TmqRouteDisplay* d, void* context, TmqShapePoint* run, int32_t count, int32_t passed,
                              int32_t* scratch, int32_t capacity, const TmqRouteSegmentStyle* style) {
  auto* c = static_cast<TmqRouteLineContext*>(context);
  if (d == nullptr || c == nullptr || c->renderer == nullptr || c->view == nullptr || run == nullptr ||
      scratch == nullptr)
    return 0;
  if (int64_t{capacity} * 8 < int64_t{count} * 12) return 0;
  if (c->view->scale < kConvertScale) {
    for (int32_t i = 0; i < count; ++i) {
      int32_t sx = 0, sy = 0;
      if (c->view->Kind() == kViewKindPerspective)
        tmq_tile_MapToViewPlane(c->view, run[i].x, run[i].y, &sx, &sy);
      else
        tmq_tile_MapToScreen(c->view, run[i].x, run[i].y, &sx, &sy);
      run[i] = TmqShapePoint{sx, sy, 0};
    }
  }
  const uint32_t mode = d->PassedMode();
  int32_t from = 0;
  if (mode != 0 && passed > 1) {
    if (mode == 2) {
      const int rc = DrawPart(c, run, passed, c->passedStyle, scratch);
      if (rc != 0) return rc;
    }
    from = passed - 1;
  }
  if (count - from < 2) return 0;
  const uint32_t kind = style != nullptr ? (style->style & 0xF) : 0xFF;
  const int32_t id = kind < 5 ? kKindStyles[kind] : c->routeStyle;
  return DrawPart(c, run + from, count - from, id, scratch);
}
