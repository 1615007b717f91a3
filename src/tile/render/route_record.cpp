#include "tile/render/route_record.h"

int tmq_tile_SetRoute(TmqTileRenderer* r, const TmqMapPoint* points, int32_t count) {
  if (r == nullptr) return -1;
  TmqTileRouteCopy& c = r->routeCopy;
  if (points == nullptr || count < 2) {
    r->engine.route = nullptr;
    c.route = TmqTileRoute{};
    c.segment = TmqTileRouteSegment{};
    c.points.clear();
    return 0;
  }
  c.points.resize(2 * static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    c.points[2 * i] = points[i].x;
    c.points[2 * i + 1] = points[i].y;
  }
  c.segment = TmqTileRouteSegment{points[0].x,         points[0].y,         points[count - 1].x,
                                  points[count - 1].y, c.points.data() + 2, count};
  c.route.state = 1;
  c.route.segmentCount = 1;
  c.route.segments = &c.segment;
  r->engine.route = &c.route;
  return 0;
}
