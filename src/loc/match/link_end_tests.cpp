// Fork, exit and qualification tests at link ends.
#include "loc/match/link_end_tests.h"

#include "loc/match/link_fetch.h"
#include "loc/match/link_reader.h"

namespace {

constexpr int kConnections = 20;
constexpr double kRampMinMetres = 60.0;

// Ways on from the node other than the link itself: links whose travel allows
// leaving the node along them.
int WaysOn(int32_t cell, int16_t link, TmqMapPoint node_point, const TmqLinkRef* refs, int32_t n) {
  int ways = 0;
  for (int32_t i = 0; i < n; ++i) {
    const auto l = static_cast<int16_t>(refs[i].code & 0xFFFF);
    if (l == link && refs[i].cell_id == cell) continue;
    TmqLocLinkInfo info;
    if (tmq_loc_ReadLinkShape(refs[i].cell_id, l, &info, 0, nullptr, nullptr) != 0) continue;
    const int d = tmq_loc_LinkTravel(info);
    if (d == kLocTravelClosed) continue;
    const bool starts_here = info.start.x == node_point.x && info.start.y == node_point.y;
    if (starts_here ? d != kLocTravelBackward : d != kLocTravelForward) ++ways;
  }
  return ways;
}

int EndTest(int32_t cell, int16_t link, int16_t node, bool arriving, int needed) {
  TmqLinkRef refs[kConnections];
  int32_t n = 0;
  if (tmq_loc_FetchConnectedLinks(cell, node, kConnections, &n, refs) != 1 || n <= 2) return 0;
  TmqLocLinkInfo info;
  if (tmq_loc_ReadLinkShape(cell, link, &info, 0, nullptr, nullptr) != 0) return 0;
  const int d = tmq_loc_LinkTravel(info);
  if (d == kLocTravelClosed || (node != info.startNode && node != info.endNode)) return 0;
  const bool at_end = node == info.endNode;
  // Arriving at the end node means travelling forward; at the start node, backward.
  const bool ok = arriving ? (at_end ? d != kLocTravelBackward : d != kLocTravelForward)
                           : (at_end ? d != kLocTravelForward : d != kLocTravelBackward);
  if (!ok) return 0;
  return WaysOn(cell, link, at_end ? info.end : info.start, refs, n) >= needed ? 1 : 0;
}

}  // namespace

int tmq_loc_HasForkAhead(int32_t cell, int16_t link, int16_t node) { return EndTest(cell, link, node, true, 2); }

int tmq_loc_HasExitBehind(int32_t cell, int16_t link, int16_t node) { return EndTest(cell, link, node, false, 1); }

int tmq_loc_MatchedLinkQualifies(int32_t cell, int16_t link, double units_x, double units_y) {
  TmqLocLinkInfo info;
  TmqMapPoint pts[kLocShapeMax];
  int32_t n = kLocShapeMax;
  if (cell <= 0 || link <= 0 || tmq_loc_ReadLinkShape(cell, link, &info, 0, pts, &n) != 0) return 0;
  for (const int16_t node : {info.startNode, info.endNode}) {
    TmqLinkRef refs[kConnections];
    int32_t k = 0;
    tmq_loc_FetchConnectedLinks(cell, node, kConnections, &k, refs);
    if (k <= 1) return 0;
  }
  const int form = tmq_loc_LinkForm(info);
  if (form == 4) return 0;
  if (form != 3) return 1;
  return tmq_loc_PolylineMetres(pts, n, units_x, units_y) >= kRampMinMetres ? 1 : 0;
}
