// The planned route's road under the browse cursor: the road nearest the browse
// centre is looked for, checked against the planned route by the route module and
// drawn over the map in its highlight style; with their display switch on, the
// avoided roads are drawn instead. The result code is kept in the redraw word.
#include <vector>

#include "dal/road_network.h"
#include "tile/module/map_layers.h"
#include "tile/module/map_symbols.h"

namespace {

constexpr int32_t kBrowseRoadRadius = 20;     // metres around the browse centre
constexpr int32_t kRoadShapeCapacity = 512;   // shape points drawn of the road
constexpr int32_t kRuleBrowseRoad = 10060;    // highlight style of the road
constexpr int32_t kRuleAvoidedRoads = 10070;  // style of the avoided roads
constexpr int32_t kAvoidedRoadsAll = 64511;   // the avoided-road kinds asked for

void SetResult(TmqHcMapState* s, int code) {
  s->redraw = (s->redraw & ~(7u << kRedrawBrowseRoadShift)) | (static_cast<uint32_t>(code) << kRedrawBrowseRoadShift);
}

}  // namespace

int tmq_hc_map_DrawRoadShape(TmqHcMapState* s, int32_t cellId, int32_t link, int window) {
  if (!s) return -1;
  std::vector<TmqMapPoint> shape(kRoadShapeCapacity);
  int32_t got = kRoadShapeCapacity;
  if (tmq_dal_get_road_shape(cellId, link, &got, shape.data()) <= 0 || got < 2) return -1;
  uint32_t inner = 0, outer = 0;
  int32_t width = 0, half = 0;
  if (tmq_hc_map_GetStyleValues(kRuleBrowseRoad, &inner, &outer, &width, &half) != 0) return -1;
  return tmq_hc_map_DrawMapPolylineRuns(nullptr, &shape[0].x, 2, got, inner, outer, width, half, window, 0);
}

int tmq_hc_map_DrawRouteRoadAtCursor(TmqHcMapState* s, int window) {
  if (!s) return kBrowseRoadNone;
  const TmqHcMapNeighbours& n = s->neighbours;
  int code = kBrowseRoadNone;
  const uint32_t gesture = (s->redraw >> kRedrawGestureShift) & 3u;
  if (s->redraw & kRedrawAvoidedRoads) {
    code = kBrowseRoadAvoidedShown;
  } else if (((s->mode1 >> kMode1BrowseShift) & 3u) != 1 || gesture == 1 || gesture == 2) {
    code = kBrowseRoadNotBrowsing;
  } else if (!n.hasPlannedRoute || n.hasPlannedRoute() != 1) {
    code = kBrowseRoadNoRoute;
  } else {
    TmqNearRoad road{};
    int32_t count = 1;
    if (tmq_dal_find_nearest_road(s->browseX, s->browseY, kBrowseRoadRadius, &count, &road) == 0 && count > 0 &&
        n.routeHoldsRoad && n.routeHoldsRoad(&road) == 1) {
      code = kBrowseRoadOnRoute;
      tmq_hc_map_DrawRoadShape(s, road.cell_id, road.link, window);
    }
  }
  SetResult(s, code);
  const TmqHcMapUserData& ud = tmq_hc_map_UserData();
  if ((s->redraw & kRedrawAvoidedRoads) && ud.hasAvoidedRoads && ud.drawAvoidedRoads &&
      ud.hasAvoidedRoads(kAvoidedRoadsAll) == 1) {
    uint32_t inner = 0, outer = 0;
    int32_t width = 0, half = 0;
    if (tmq_hc_map_GetStyleValues(kRuleAvoidedRoads, &inner, &outer, &width, &half) == 0)
      ud.drawAvoidedRoads(inner, outer, width, half, window);
  }
  return code;
}
