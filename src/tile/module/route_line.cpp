// The planned route in a map window after the map: the route module's held
// route through the route shape buffer (route display's route line), or else
// the renderer's route as one polyline, split at the vehicle's place on it into
// the driven part and the part ahead, each drawn with its route class's pen,
// and direction arrows along the part ahead. The route-style selector (display word 0 bits 4-6) decides the driven
// part: 0 the whole route in the route's pen, 1 the driven part hidden, any other
// value the driven part in its own pen. The route record is filled from the core's
// shape buffer whenever the route module's route changes.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/routes.h"
#include "tile/module/map_layers.h"
#include "tile/module/map_slots.h"
#include "tile/module/overlay_lines.h"
#include "tile/render/render.h"
#include "tile/render/window_view.h"

namespace {

struct Pen {
  uint32_t colour, outline;
  int32_t width, half;
};
// Pens when the style has no rule of a class.
constexpr Pen kRoutePen{0xFF2A7FD4u, 0xFF1A4F8Au, 6, 1};
constexpr Pen kDrivenPen{0xFFA0A8B4u, 0xFF6E7682u, 6, 1};
constexpr Pen kArrowPen{0xFFFFFFFFu, 0xFFFFFFFFu, 2, 0};
// The vehicle counts as on the route within about 200 m (map units).
constexpr double kOnRouteUnits = 6600.0;

Pen ClassPen(int32_t cls, const Pen& fallback) {
  Pen p{};
  if (tmq_hc_map_GetStyleValues(cls, &p.colour, &p.outline, &p.width, &p.half) != 0 || p.width < 1) return fallback;
  return p;
}

// The route's points in order, repeated points dropped.
std::vector<int32_t> RoutePoints(const TmqTileRoute& route) {
  std::vector<int32_t> out;
  auto add = [&](int32_t x, int32_t y) {
    const size_t n = out.size();
    if (n >= 2 && out[n - 2] == x && out[n - 1] == y) return;
    out.push_back(x);
    out.push_back(y);
  };
  for (int32_t i = 0; i < route.segmentCount; ++i) {
    const TmqTileRouteSegment& s = route.segments[i];
    if (s.pointCount < 1) continue;
    add(s.startX, s.startY);
    if (s.shape)
      for (int32_t k = 0; k < s.pointCount - 2; ++k) add(s.shape[2 * k], s.shape[2 * k + 1]);
    if (s.pointCount > 1) add(s.endX, s.endY);
  }
  return out;
}

// The nearest place of (x, y) on the polyline: the segment it lies on and the point.
struct Place {
  int32_t segment = -1;
  int32_t x = 0, y = 0;
  double distance = 1e300;
};
Place Nearest(const std::vector<int32_t>& p, int32_t x, int32_t y) {
  Place best;
  const int32_t count = static_cast<int32_t>(p.size() / 2);
  for (int32_t i = 0; i + 1 < count; ++i) {
    const double ax = p[2 * i], ay = p[2 * i + 1], bx = p[2 * i + 2], by = p[2 * i + 3];
    const double dx = bx - ax, dy = by - ay, len = dx * dx + dy * dy;
    double t = len > 0 ? ((x - ax) * dx + (y - ay) * dy) / len : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double qx = ax + t * dx, qy = ay + t * dy;
    const double d = std::hypot(qx - x, qy - y);
    if (d < best.distance) {
      best = {i, static_cast<int32_t>(std::lround(qx)), static_cast<int32_t>(std::lround(qy)), d};
    }
  }
  return best;
}

int DrawLine(TmqTileRenderer* r, const std::vector<int32_t>& points, const Pen& pen, int window) {
  if (points.size() < 4) return 0;
  std::vector<int32_t> buffer(points.size());
  return tmq_tile_DrawOverlayPolyline(r, points.data(), buffer.data(), static_cast<int32_t>(points.size() / 2),
                                      pen.colour, pen.outline, pen.width, pen.half, nullptr, 1, 0, window);
}

// Chevrons pointing along the line every spacing pixels, the first half a spacing in.
int DrawArrows(TmqTileRenderer* r, const std::vector<int32_t>& points, const Pen& pen, int32_t size, int window) {
  const TmqMapWindow& w = r->windows[window];
  std::vector<double> screen;
  for (size_t i = 0; i + 1 < points.size(); i += 2) {
    int32_t sx = 0, sy = 0;
    if (tmq_tile_MapToScreenSimple(r, points[i], points[i + 1], &sx, &sy, window) != 0) return 0;
    screen.push_back(sx);
    screen.push_back(sy);
  }
  const double spacing = kRouteArrowSpacing;
  double next = spacing / 2, walked = 0;
  int drawn = 0;
  for (size_t i = 0; i + 3 < screen.size(); i += 2) {
    const double ax = screen[i], ay = screen[i + 1], dx = screen[i + 2] - ax, dy = screen[i + 3] - ay;
    const double len = std::hypot(dx, dy);
    if (len <= 0) continue;
    const double ux = dx / len, uy = dy / len;
    for (; next <= walked + len; next += spacing) {
      const double cx = ax + ux * (next - walked), cy = ay + uy * (next - walked);
      if (cx < 0 || cy < 0 || cx >= w.width || cy >= w.height) continue;
      const int32_t chevron[6] = {static_cast<int32_t>(std::lround(cx - ux * size - uy * size)),
                                  static_cast<int32_t>(std::lround(cy - uy * size + ux * size)),
                                  static_cast<int32_t>(std::lround(cx + ux * size)),
                                  static_cast<int32_t>(std::lround(cy + uy * size)),
                                  static_cast<int32_t>(std::lround(cx - ux * size + uy * size)),
                                  static_cast<int32_t>(std::lround(cy - uy * size - ux * size))};
      if (tmq_tile_DrawScreenPolyline(r, chevron, 3, pen.colour, pen.outline, pen.width, pen.half, window) == 0)
        ++drawn;
    }
    walked += len;
  }
  return drawn;
}

}  // namespace

int tmq_hc_map_DrawRouteLine(TmqHcMapState* s, int window) {
  if (!s || !s->renderer) return -1;
  // The held route through the route shape buffer; without one, the renderer's
  // copy of the route as straight pieces.
  if (tmq_hc_map_DrawHeldRoute(s, window) == 0) return 0;
  TmqTileRenderer* r = s->renderer;
  const TmqTileRoute* route = r->engine.route;
  if (!route || route->state != 1 || route->segmentCount < 1 || !route->segments) return -1;
  if (tmq_tile_CheckWindow(r, window) != 0) return -1;
  const std::vector<int32_t> points = RoutePoints(*route);
  if (points.size() < 4) return -1;
  const uint32_t passed = (r->display.labelFlags >> kRouteStyleShift) & 7u;
  const Pen aheadPen = ClassPen(kClassRouteAhead, kRoutePen);
  std::vector<int32_t> driven, ahead = points;
  const Place at = Nearest(points, s->position.x, s->position.y);
  if (passed != 0 && s->position.hasFix && at.segment >= 0 && at.distance <= kOnRouteUnits) {
    driven.assign(points.begin(), points.begin() + 2 * (at.segment + 1));
    driven.push_back(at.x);
    driven.push_back(at.y);
    ahead.assign(1, at.x);
    ahead.push_back(at.y);
    ahead.insert(ahead.end(), points.begin() + 2 * (at.segment + 1), points.end());
  }
  if (passed > 1) {
    const int rc = DrawLine(r, driven, ClassPen(kClassRouteDriven, kDrivenPen), window);
    if (rc != 0) return rc;
  }
  const int rc = DrawLine(r, ahead, aheadPen, window);
  if (rc != 0) return rc;
  return DrawArrows(r, ahead, ClassPen(kClassRouteArrow, kArrowPen), std::max(2, aheadPen.width / 2 + 1), window) >= 0
             ? 0
             : -1;
}

void tmq_hc_map_TakeCurrentRoute(TmqTileRenderer* r) {
  if (!r) return;
  TmqMapPoint* points = nullptr;
  const int32_t count = tmq_hc_GetShapePoints(&points, nullptr);
  tmq_tile_SetRoute(r, points, count);
  tmq_hc_map_RouteWindowRouteChanged();
  tmq_hc_map_RequestRedrawAll(1, 0);
}

int tmq_hc_map_DrawRendererRoute(TmqTileRenderer* r, int window) {
  TmqHcMapState* s = tmq_hc_map_GetState();
  if (!s || s->renderer != r) return -1;
  const int rc = s->neighbours.drawPlannedRoute ? -1 : tmq_hc_map_DrawRouteLine(s, window);
  tmq_hc_map_DrawModuleRoutes(s, window);  // over it the routes only the route module holds
  return rc;
}
