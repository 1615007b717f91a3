// The road-ahead view drawn into a software window: the roads around the route
// ahead, then the route's links ahead over them, centred on the guidance point,
// and the turn arrow at the guidance point.
#include <cmath>
#include <memory>
#include <vector>

#include "tile/draw/draw.h"
#include "tile/fill/polygon_fill.h"
#include "tile/module/overlay_lines.h"
#include "tile/module/road_ahead.h"
#include "tile/render/render.h"
#include "tile/render/window_view.h"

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

// The links ahead as one line of window points in the direction of travel, with
// the guidance index at the last point of the guidance point's link: false when
// that link is not among them or the line is too short for an arrow.
bool BuildArrowLine(TmqTileRenderer* r, int window, const TmqRoadAheadState& s, TmqShapeReader reader, void* host,
                    std::vector<int32_t>& shape, TmqRoadAheadOverlay& o) {
  o.count = 0;
  o.guidance = -1;
  for (int32_t i = 0; i < s.linksAheadCount && o.count < kMaxRoadAheadPoints; ++i) {
    const TmqLinkAhead& l = s.linksAhead[i];
    const int n = reader(host, &l, shape.data(), kRoadAheadShapeCapacity);
    const bool against = (l.flags & kTmqAheadAgainst) != 0;
    for (int k = 0; k < n && o.count < kMaxRoadAheadPoints; ++k) {
      const int at = against ? n - 1 - k : k;
      int32_t x = 0, y = 0;
      if (tmq_tile_MapToScreenSimple(r, shape[2 * at], shape[2 * at + 1], &x, &y, window) != 0) return false;
      if (o.count > 0 && o.points[o.count - 1][0] == x && o.points[o.count - 1][1] == y) continue;
      o.points[o.count][0] = x;
      o.points[o.count][1] = y;
      ++o.count;
    }
    if (n > 0 && l.cell_id == s.record.cell && l.link == s.record.link) o.guidance = o.count - 1;
  }
  return o.guidance >= 0 && o.count > 2;
}

int DrawTurnArrow(TmqTileRenderer* r, int window, const TmqRoadAheadState& s, const TmqRoadAheadPens& pens,
                  TmqShapeReader reader, void* host, std::vector<int32_t>& shape) {
  if (pens.arrowWidth < 1) return 0;
  auto o = std::make_unique<TmqRoadAheadOverlay>();
  if (!BuildArrowLine(r, window, s, reader, host, shape, *o)) return 0;
  const int32_t w = pens.arrowWidth + 2 * pens.arrowOutlineWidth;
  if (tmq_tile_MarkArrowSection(o.get(), 0, w) != 0 || o->arrowEnd <= o->arrowStart) return 0;
  std::vector<int32_t> body;
  for (int32_t i = o->arrowStart; i <= o->arrowEnd; ++i) {
    body.push_back(o->points[i][0]);
    body.push_back(o->points[i][1]);
  }
  int rc = tmq_tile_DrawScreenPolyline(r, body.data(), static_cast<int32_t>(body.size() / 2), pens.arrow,
                                       pens.arrowOutline, pens.arrowWidth, pens.arrowOutlineWidth, window);
  if (rc != 0) return rc;
  // The head: its apex w beyond the end along the last segment (east for a
  // segment of no length), its base corners w behind the end and w to either side.
  const int32_t* e = o->points[o->arrowEnd];
  const int32_t* p = o->points[o->arrowEnd - 1];
  double ux = e[0] - p[0], uy = e[1] - p[1];
  const double len = std::hypot(ux, uy);
  if (len > 0) {
    ux /= len;
    uy /= len;
  } else {
    ux = 1;
    uy = 0;
  }
  auto at = [&](double along, double side) {
    return TmqMapPoint{static_cast<int32_t>(std::lround(e[0] + ux * along - uy * side)),
                       static_cast<int32_t>(std::lround(e[1] + uy * along + ux * side))};
  };
  const TmqMapPoint head[3] = {at(w, 0), at(-w, w), at(-w, -w)};
  if (tmq_tile_FillPolygon(r, head, 3, pens.arrowOutlineWidth, pens.arrowOutline, pens.arrow, 0, 0, 0, nullptr, nullptr,
                           window) == 0)
    return 0;
  // Without the fill's work area the head is stroked.
  const int32_t outline[8] = {head[0].x, head[0].y, head[1].x, head[1].y, head[2].x, head[2].y, head[0].x, head[0].y};
  rc = tmq_tile_DrawScreenPolyline(r, outline, 4, pens.arrow, pens.arrowOutline, pens.arrowWidth,
                                   pens.arrowOutlineWidth, window);
  return rc;
}

}  // namespace

void tmq_tile_CentreRoadAheadView(TmqTileRenderer* r, int window, const TmqRoadAheadState* s) {
  const TmqMapWindow& w = r->windows[window];
  TmqTileViewRect rect;
  rect.left = 0;
  rect.top = 0;
  rect.right = w.width - 1;
  rect.bottom = w.height - 1;
  rect.anchorX = static_cast<int16_t>(w.width / 2);
  rect.anchorY = static_cast<int16_t>(w.height / 2);
  // The view beside the map fills its own part of the window.
  const int32_t* v = s->viewRect;
  if (v[0] >= 0 && v[1] >= 0 && v[0] < v[2] && v[1] < v[3] && v[2] < w.width && v[3] < w.height) {
    rect.left = v[0];
    rect.top = v[1];
    rect.right = v[2];
    rect.bottom = v[3];
    rect.anchorX = static_cast<int16_t>(s->viewCentre[0]);
    rect.anchorY = static_cast<int16_t>(s->viewCentre[1]);
  }
  tmq_tile_PrepareWindowDraw(r, window, s->record.x, s->record.y, &rect, s->scale, s->rotation, 0, 0, w.view);
  // The window origin, so that the window composes into another at the same place.
  w.view->anchorX = rect.anchorX;
  w.view->anchorY = rect.anchorY;
}

int tmq_tile_DrawRoadAheadLines(TmqTileRenderer* r, int window, const TmqRoadAheadState* s,
                                const TmqRoadAheadPens* pens, TmqShapeReader reader, void* host) {
  if (!r || !s || !pens || !reader) return kBadArgument;
  if (tmq_tile_CheckWindow(r, window) != 0 || r->windows[window].view == nullptr) return kBadWindow;
  tmq_tile_CentreRoadAheadView(r, window, s);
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
  return DrawTurnArrow(r, window, *s, *pens, reader, host, shape);
}
