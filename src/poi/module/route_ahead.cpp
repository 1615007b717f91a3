// Where the along-route searches take the route ahead from: the route
// planner's held route, from the vehicle's matched position on, and the
// vehicle itself.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "loc/module.h"
#include "poi/module/poi_module.h"
#include "rp/module.h"
#include "util/geodesy.h"

namespace {

bool matched_vehicle(TmqMapPoint* at) {
  const TmqMatchedPos* m = tmq_hc_loc_GetMatchedPos();
  if (m == nullptr || (m->output.x == 0 && m->output.y == 0)) return false;
  *at = {m->output.x, m->output.y};
  return true;
}

int32_t matched_heading() {
  const TmqMatchedPos* m = tmq_hc_loc_GetMatchedPos();
  return m != nullptr ? m->output.heading : -1;
}

// The held route's shape in travel order, each point once.
std::vector<TmqMapPoint> held_route_shape() {
  std::vector<TmqMapPoint> shape;
  TmqHcRpState* s = tmq_hc_rp_GetState();
  const TmqRouteLinkList* list = tmq_hc_rp_RouteLinks(s);
  if (list == nullptr || s->linkServices.entryShape == nullptr) return shape;
  TmqMapPoint piece[2048];
  for (const TmqRouteLinkEntry& e : list->entries) {
    const int32_t n = s->linkServices.entryShape(e, piece, 2048);
    for (int32_t k = 0; k < n; ++k) {
      if (!shape.empty() && shape.back().x == piece[k].x && shape.back().y == piece[k].y) continue;
      shape.push_back(piece[k]);
    }
  }
  return shape;
}

int32_t held_route_ahead(int32_t selector, int32_t length, TmqMapPoint* points, int32_t capacity) {
  if (selector < 0 || points == nullptr || capacity <= 0) return 0;
  const std::vector<TmqMapPoint> shape = held_route_shape();
  if (shape.size() < 2) return 0;
  // From the shape point nearest the vehicle (the route's start without one).
  size_t from = 0;
  TmqMapPoint at;
  if (matched_vehicle(&at)) {
    int64_t best = INT64_MAX;
    for (size_t i = 0; i < shape.size(); ++i) {
      const int64_t dx = shape[i].x - at.x, dy = shape[i].y - at.y;
      if (dx * dx + dy * dy < best) best = dx * dx + dy * dy, from = i;
    }
  }
  int32_t n = 0;
  double walked = 0;
  for (size_t i = from; i < shape.size() && n < capacity; ++i) {
    if (n > 0) walked += tmq_geo_MapDistance(points[n - 1].x, points[n - 1].y, shape[i].x, shape[i].y);
    points[n++] = shape[i];
    if (length > 0 && walked >= length) break;
  }
  return n >= 2 ? n : 0;
}

TmqPoiRouteSource g_source{held_route_ahead, matched_vehicle, matched_heading};

}  // namespace

void tmq_poi_SetRouteSource(const TmqPoiRouteSource* source) {
  g_source = source != nullptr ? *source : TmqPoiRouteSource{held_route_ahead, matched_vehicle, matched_heading};
}

const TmqPoiRouteSource* tmq_poi_GetRouteSource() { return &g_source; }
