// The route line of software map windows through the route shape buffer: cut
// at the legs' ends, split at the vehicle so that the driven part can be left
// out or drawn in its own style, kept to the view, and stroked as runs with the
// route styles. Fine scales walk the shape links with the route walker; coarse
// scales draw each leg through the route's own points without reading shapes.
#include <algorithm>
#include <vector>

#include "core/routes.h"
#include "tile/render/windows.h"
#include "tile/route/route_line_soft.h"
#include "tile/route/route_run_buffer.h"
#include "tile/route/route_walker.h"
#include "tile/style/style_lookup.h"
#include "tile/view/view.h"
#include "util/geometry.h"
#include "util/polyline.h"

namespace {

constexpr int32_t kCoarseScale = 76436;    // above it legs are drawn through the route's points
constexpr uint8_t kShapeBufferFailed = 3;  // built flag of a buffer that could not be built
constexpr uint32_t kClassRouteFill = 20004;
constexpr uint32_t kDirectionMarkBits = 3u << 12;

// The route's own points of route links [first, end): each link's points in
// the shape buffer's point area, a junction shared with the next link once.
std::vector<TmqMapPoint> LinkPoints(const TmqShapeBufferHeader* b, int32_t first, int32_t end) {
  std::vector<TmqMapPoint> out;
  const TmqShapeLinkEntry* links = tmq_tile_RoutePartsOf(b);
  const TmqMapPoint* area = tmq_hc_ShapePointArea(const_cast<TmqShapeBufferHeader*>(b));
  const int32_t total = static_cast<int32_t>(b->pointCount);
  for (int32_t i = first; i < end && i < b->linkEntries; ++i) {
    const int32_t from = links[i].firstPoint;
    const int32_t to = i + 1 < b->linkEntries ? links[i + 1].firstPoint : total - 1;
    for (int32_t p = std::max(from, 0); p <= to && p < total; ++p) {
      if (!out.empty() && out.back().x == area[p].x && out.back().y == area[p].y) continue;
      out.push_back(area[p]);
    }
  }
  return out;
}

// Places a point on the polyline: the foot and the segment it lies on.
bool Foot(const std::vector<TmqMapPoint>& line, TmqMapPoint p, TmqMapPoint* foot, int32_t* segment) {
  if (line.size() < 2) return false;
  const int32_t n = static_cast<int32_t>(line.size());
  if (tmq_geo_NearestOnPolyline(n, line.data(), &p, foot, segment) != 0 || *segment < 0 || *segment > n) return false;
  if (*segment >= n - 1) *segment = n - 2;
  return true;
}

// Draws each leg through the route's own points, split at the vehicle's foot
// by the passed-route mode: -1 when a run cannot hold a leg's points.
int32_t DrawCoarse(TmqRouteDisplay* d, const TmqRouteHolderView* route, TmqRouteLineContext* c,
                   int16_t vehicleSegment) {
  const TmqShapeBufferHeader* b = d->shapes;
  const TmqTileView* v = c->view;
  const TmqMapRect visible{v->mapRect.minX, v->mapRect.minY, v->mapRect.maxX, v->mapRect.maxY};
  const uint32_t mode = d->PassedMode();
  TmqRouteRun run;
  run.Reset(c, vehicleSegment >= 0 ? mode : 0);
  int32_t firstLink = 0;
  int32_t rc = 0;
  for (int32_t k = 0; k < route->segmentCount && rc == 0; firstLink += route->segments[k].LinkCount(), ++k) {
    const TmqRouteLegView& leg = route->segments[k];
    if (leg.Completed() || (mode == 1 && vehicleSegment >= 0 && k < vehicleSegment)) continue;
    std::vector<TmqMapPoint> line = LinkPoints(b, firstLink, firstLink + leg.LinkCount());
    TmqMapPoint foot{};
    int32_t at = 0;
    if (!Foot(line, {leg.startX, leg.startY}, &foot, &at)) continue;
    line.erase(line.begin(), line.begin() + at + 1);
    line.insert(line.begin(), foot);
    if (!Foot(line, {leg.endX, leg.endY}, &foot, &at)) continue;
    line.resize(static_cast<size_t>(at) + 1);
    line.push_back(foot);
    TmqMapRect bounds{};
    tmq_tile_PointsBox(line.data(), static_cast<int32_t>(line.size()), 0, &bounds);
    if (line.size() < 2 || !tmq_geo_RectsOverlap(&bounds, &visible)) {
      // The vehicle's leg out of view: what was drawn so far is behind it.
      if (vehicleSegment >= 0 && k >= vehicleSegment && run.splitState != 1) {
        tmq_tile_FlushRouteRun(&run);
        run.splitState = 2;
      }
      continue;
    }
    const int32_t n = static_cast<int32_t>(line.size());
    if (mode != 0 && k == vehicleSegment && Foot(line, {d->vehicle.x, d->vehicle.y}, &foot, &at)) {
      if (mode == 2) rc = tmq_tile_AppendRouteRun(&run, line.data(), at + 1, 0, 1, 0);
      if (rc == 0) rc = tmq_tile_AppendRouteRun(&run, &foot, 1, 0, mode != 2, 0);
      run.splitState = 1;
      run.splitIndex = run.count - 1;
      if (rc == 0) rc = tmq_tile_AppendRouteRun(&run, line.data() + at + 1, n - at - 1, 0, 0, 0);
    } else {
      if (vehicleSegment >= 0 && k > vehicleSegment && run.splitState == 0) {
        tmq_tile_FlushRouteRun(&run);
        run.splitState = 2;
      }
      rc = tmq_tile_AppendRouteRun(&run, line.data(), n, 0, 1, 0);
    }
  }
  tmq_tile_FlushRouteRun(&run);
  return rc;
}

// The route line drawn straight from the current route's links, with the
// legs of `route`.
int32_t DrawFromLinks(TmqRouteDisplay* d, const TmqRouteHolderView* route, const TmqTileView* view, int window,
                      int32_t routeStyle) {
  const TmqRouteHolderView* held = d->route;
  d->route = route;
  const int32_t rc = tmq_tile_DrawRouteLineSoft(d, nullptr, view, window, routeStyle);
  d->route = held;
  return rc;
}

}  // namespace

int32_t tmq_tile_DrawRouteLinks(TmqRouteDisplay* d, const TmqRouteHolderView* route, const TmqTileView* view,
                                int passType, int32_t passedStyle, int32_t routeStyle, int window) {
  if (d == nullptr || d->renderer == nullptr || d->shapes == nullptr || view == nullptr) return -1;
  if (route == nullptr) route = d->route;
  if (route == nullptr || route->state == 0 || route->segments == nullptr || route->segmentCount < 1) return -1;
  if (route->segments[0].LinkCount() < 1 || route->segments[route->segmentCount - 1].LinkCount() < 1) return -1;
  if (const int rc = tmq_tile_CheckWindow(d->renderer, window); rc != 0) return rc;
  if (static_cast<int8_t>(d->shapes->built) < 1) {
    const int rc = d->buildShapes != nullptr ? d->buildShapes(d) : -1;
    // Without a shape buffer the route is drawn straight from its links.
    if (rc != 0 || static_cast<int8_t>(d->shapes->built) < 1) return DrawFromLinks(d, route, view, window, routeStyle);
  }
  if (d->shapes->built == kShapeBufferFailed) return DrawFromLinks(d, route, view, window, routeStyle);
  TmqRouteLineContext c;
  c.renderer = d->renderer;
  c.view = view;
  c.window = window;
  c.passedStyle = passedStyle;
  c.routeStyle = routeStyle;
  const TmqFillStyle* fill =
      d->renderer->style != nullptr ? tmq_tile_GetClassStyle(d->renderer->style, kClassRouteFill) : nullptr;
  c.markOption = fill != nullptr && (d->drawingMode & kDirectionMarkBits) != 0 ? 0 : -1;
  const TmqRouteHolderView* held = d->route;
  d->route = route;
  const uint32_t savedFlags = tmq_tile_UseRouteLineMode(d->renderer);
  int32_t rc = 0;
  const bool styled = d->styles != nullptr && d->styleCount > 0;
  if (tmq_hc_GetCatalogMode() == 1 && styled) {
    // Stored routes with styled ranges: one walk split at the ranges.
    const TmqMapRect visible{view->mapRect.minX, view->mapRect.minY, view->mapRect.maxX, view->mapRect.maxY};
    if (passType != 2) rc = tmq_tile_RenderRoute(d, &visible, tmq_tile_DrawRouteRunSoft, &c, kRouteSplitByStyle);
  } else if (view->scale > kCoarseScale) {
    int16_t segment = -1, inSegment = -1;
    if (d->PassedMode() != 0 && d->vehicle.OnRoute())
      tmq_tile_LocateVehicleOnRoute(d, route, nullptr, nullptr, &segment, &inSegment);
    rc = DrawCoarse(d, route, &c, segment);
  } else {
    const TmqMapRect visible{view->mapRect.minX, view->mapRect.minY, view->mapRect.maxX, view->mapRect.maxY};
    rc = tmq_tile_RenderRoute(d, &visible, tmq_tile_DrawRouteRunSoft, &c, styled ? kRouteSplitByStyle : 0);
  }
  tmq_tile_RestoreWideLineMode(d->renderer, savedFlags);
  d->route = held;
  return rc;
}
