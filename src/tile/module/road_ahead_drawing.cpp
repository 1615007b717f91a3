// The road-ahead view drawn into a software window: the roads around the route
// ahead, then the route's links ahead over them, centred on the guidance point.
#include <vector>

#include "tile/draw/draw.h"
#include "tile/module/overlay_lines.h"
#include "tile/module/road_ahead.h"
#include "tile/render/render.h"

namespace {

constexpr int32_t kBadArgument = -2;
constexpr int32_t kBadWindow = -8;

bool OnRoute(const TmqRoadAheadState& s, const TmqLinkAhead& l) {
  for (int32_t i = 0; i < s.linksAheadCount; ++i)
    if (s.linksAhead[i].cell_id == l.cell_id && s.linksAhead[i].link == l.link) return true;
  return false;
}

// Draws one link's shape; a link whose shape cannot be read is left out.
int DrawLink(TmqTileRenderer* r, int window, const TmqLinkAhead& l, TmqShapeReader reader, void* host,
             std::vector<int32_t>& shape, std::vector<int32_t>& buffer, uint32_t colour, uint32_t outline,
             int32_t width, int32_t outlineWidth) {
  const int n = reader(host, &l, shape.data(), kRoadAheadShapeCapacity);
  if (n < 2) return 0;
  const int rc = tmq_tile_DrawOverlayPolyline(r, shape.data(), buffer.data(), n, colour, outline, width, outlineWidth,
                                              nullptr, 1, 0, window);
  return rc == kBadArgument ? 0 : rc;
}

}  // namespace

int tmq_tile_DrawRoadAheadLines(TmqTileRenderer* r, int window, const TmqRoadAheadState* s,
                                const TmqRoadAheadPens* pens, TmqShapeReader reader, void* host) {
  if (!r || !s || !pens || !reader) return kBadArgument;
  if (tmq_tile_CheckWindow(r, window) != 0 || r->windows[window].view == nullptr) return kBadWindow;
  const TmqMapWindow& w = r->windows[window];
  TmqTileViewRect rect;
  rect.left = 0;
  rect.top = 0;
  rect.right = w.width - 1;
  rect.bottom = w.height - 1;
  rect.anchorX = static_cast<int16_t>(w.width / 2);
  rect.anchorY = static_cast<int16_t>(w.height / 2);
  tmq_tile_PrepareWindowDraw(r, window, s->record.x, s->record.y, &rect, s->scale, s->rotation, 0, 0, w.view);
  // The window origin, so that the window composes into another at the same place.
  w.view->anchorX = rect.anchorX;
  w.view->anchorY = rect.anchorY;
  int rc = tmq_tile_ClearWindow(r, pens->background, window);
  if (rc != 0) return rc;
  std::vector<int32_t> shape(2 * kRoadAheadShapeCapacity), buffer(2 * kRoadAheadShapeCapacity);
  for (int32_t i = 0; i < s->roadCount; ++i) {
    if (OnRoute(*s, s->roads[i])) continue;
    rc = DrawLink(r, window, s->roads[i], reader, host, shape, buffer, pens->road, pens->roadOutline, pens->roadWidth,
                  pens->roadOutlineWidth);
    if (rc != 0) return rc;
  }
  for (int32_t i = 0; i < s->linksAheadCount; ++i) {
    rc = DrawLink(r, window, s->linksAhead[i], reader, host, shape, buffer, pens->route, pens->routeOutline,
                  pens->routeWidth, pens->routeOutlineWidth);
    if (rc != 0) return rc;
  }
  return 0;
}
