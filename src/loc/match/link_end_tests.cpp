// Fork, exit and qualification tests at link ends.
#include "loc/match/link_end_tests.h"

#include <cmath>
#include <cstdlib>

#include "dal/road_network.h"
#include "loc/engine/loc_state.h"
#include "loc/match/link_fetch.h"
#include "loc/match/link_reader.h"
#include "loc/match/road_trails.h"

namespace {

// Capacity given to every connected-links fetch here. The count a fetch returns includes the link
// being asked about, which is why the tests below compare it with 1 or 2 rather than 0.
constexpr int kConnections = 20;
constexpr double kRampMinMetres = 60.0;

// The travel of a link met at a node, read into *info: kLocTravelClosed for
// the link (cell, link) itself and for a link whose shape does not read.
int OtherLinkTravel(const TmqLinkRef& ref, int32_t cell, int16_t link, TmqLocLinkInfo* info) {
  const auto l = static_cast<int16_t>(ref.code & 0xFFFF);
  // The index alone does not identify a link: a link of a neighbour cell may carry the same one,
  // so the cell must match too before the link is taken for itself.
  if (l == link && ref.cell_id == cell) return kLocTravelClosed;
  if (tmq_loc_ReadLinkShape(ref.cell_id, l, info, 0, nullptr, nullptr) != 0) return kLocTravelClosed;
  return tmq_loc_LinkTravel(*info);
}

// Ways on from the node other than the link itself: links whose travel allows
// leaving the node along them.
int WaysOn(int32_t cell, int16_t link, TmqMapPoint node_point, const TmqLinkRef* refs, int32_t n) {
  int ways = 0;
  for (int32_t i = 0; i < n; ++i) {
    TmqLocLinkInfo info;
    const int d = OtherLinkTravel(refs[i], cell, link, &info);
    if (d == kLocTravelClosed) continue;
    // The link met may belong to another cell with its own node numbers, so its end at the node is
    // found by coordinates, which must be exactly equal.
    const bool starts_here = info.start.x == node_point.x && info.start.y == node_point.y;
    // A link that starts here is entered along its digitised direction, one that ends here against
    // it. A forward one-way link ending at the node therefore adds nothing, while a two-way link
    // counts from either end.
    if (starts_here ? d != kLocTravelBackward : d != kLocTravelForward) ++ways;
  }
  return ways;
}

// Shared by the fork and exit tests: first the link itself must allow the asked movement at the
// node, then the ways on are counted against `needed`. Any failed read or fetch gives 0.
int EndTest(int32_t cell, int16_t link, int16_t node, bool arriving, int needed) {
  TmqLinkRef refs[kConnections];
  int32_t n = 0;
  // n includes the link itself, so a node joining just two links gives 0 even when one way on
  // would satisfy `needed`.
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

// Two ways on are needed because with a single one the vehicle has no choice at the node.
int tmq_loc_HasForkAhead(int32_t cell, int16_t link, int16_t node) { return EndTest(cell, link, node, true, 2); }

int tmq_loc_HasExitBehind(int32_t cell, int16_t link, int16_t node) { return EndTest(cell, link, node, false, 1); }

int tmq_loc_MatchedLinkQualifies(int32_t cell, int16_t link, double units_x, double units_y) {
  TmqLocLinkInfo info;
  TmqMapPoint pts[kLocShapeMax];
  int32_t n = kLocShapeMax;
  if (cell <= 0 || link <= 0 || tmq_loc_ReadLinkShape(cell, link, &info, 0, pts, &n) != 0) return 0;
  // Both ends must pass whatever the travel direction. The fetch result is not checked: the count
  // stays 0 when nothing is found, and that fails as a dead end does.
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

int tmq_loc_IsDeadEndLink(int32_t cell, int16_t link) {
  TmqLocLinkInfo info;
  // An unreadable link counts as a dead end here, whereas the fork and exit tests answer 0 for
  // one.
  if (tmq_loc_ReadLinkShape(cell, link, &info, 0, nullptr, nullptr) != 0) return 1;
  for (const int16_t node : {info.startNode, info.endNode}) {
    TmqLinkRef refs[kConnections];
    int32_t k = 0;
    tmq_loc_FetchConnectedLinks(cell, node, kConnections, &k, refs);
    if (k <= 1) return 1;
  }
  return 0;
}

namespace {

// Half the side of a box in metres, not a radius: a node 45 m east and 45 m north of the match,
// about 64 m away, is still inside.
constexpr double kJunctionBox = 50.0;
constexpr int kRouteExitsKept = 5;
constexpr int kWalkNodes = 5;

// The ways on from the node at `at`, other than (cell, link): their references.
int32_t WaysOnFrom(int32_t cell, int16_t link, int16_t node, TmqMapPoint at, TmqLinkRef* out, int32_t cap) {
  TmqLinkRef refs[kConnections];
  int32_t n = 0;
  if (tmq_loc_FetchConnectedLinks(cell, node, kConnections, &n, refs) != 1) return 0;
  int32_t k = 0;
  // Stops once cap links are kept, so a result equal to cap means "at least that many". The kept
  // references stay in fetch order.
  for (int32_t i = 0; i < n && k < cap; ++i) {
    TmqLocLinkInfo info;
    const int d = OtherLinkTravel(refs[i], cell, link, &info);
    if (d == kLocTravelClosed) continue;
    const bool starts_here = info.start.x == at.x && info.start.y == at.y;
    if (starts_here ? d == kLocTravelBackward : d == kLocTravelForward) continue;
    out[k++] = refs[i];
  }
  return k;
}

}  // namespace

int tmq_loc_BranchKindAhead(const TmqLocLinkInfo& link, int16_t travel) {
  const int d = tmq_loc_LinkTravel(link);
  if (d == kLocTravelClosed) return 0;
  const int own = tmq_loc_LinkAttribute(link);
  if (own == 3) return 1;
  if (own == 4) return 2;
  const int form = tmq_loc_LinkForm(link);
  if (form != 3 && form != 5) return 0;
  // A link open forward only leads to its end node whatever `travel` says; otherwise travel 1
  // picks the end node and any other value the start node.
  const int16_t node = (d == kLocTravelForward || travel == 1) ? link.endNode : link.startNode;
  TmqLinkRef refs[kConnections];
  int32_t n = 0;
  tmq_loc_FetchConnectedLinks(link.cell, node, kConnections, &n, refs);
  for (int32_t i = 0; i < n; ++i) {
    const auto l = static_cast<int16_t>(refs[i].code & 0xFFFF);
    if (l == link.link && refs[i].cell_id == link.cell) continue;
    uint32_t attr = 0;
    // Travel sits in bits 4-5 of the attribute word and the link attribute in bits 8-11: 0x310
    // holds travel 1 and attribute 3. Direction is not tested, so a link that merely arrives at
    // the node counts too, and the first match in fetch order decides.
    if (tmq_loc_ReadLinkAttr(refs[i].cell_id, l, &attr) != 0 || ((attr >> 4) & 3) == kLocTravelClosed) continue;
    const uint32_t a = (attr >> 8) & 0xF;
    if (a == 3) return 1;
    if (a == 4) return 2;
  }
  return 0;
}

// The early -1 returns leave the three outputs untouched, while the final -1 comes after they are
// written. Callers therefore cannot take -1 as a sign that the points are unset.
int tmq_loc_NearJunction(const TmqLocState* s, TmqMapPoint* ahead, TmqMapPoint* behind, int16_t* ahead_node) {
  if (s->match_cell <= 0 || s->match_link <= 0 ||
      tmq_loc_MatchedLinkQualifies(s->match_cell, s->match_link, s->units_per_metre_x, s->units_per_metre_y) == 0)
    return -1;
  TmqLocLinkInfo info;
  TmqMapPoint pts[kLocShapeMax];
  int32_t n = kLocShapeMax;
  if (tmq_loc_ReadLinkShape(s->match_cell, s->match_link, &info, 0, pts, &n) != 0 || n <= 0 ||
      tmq_loc_LinkTravel(info) == kLocTravelClosed)
    return -1;
  const bool forward = s->match_dir == 1;
  *ahead = forward ? pts[n - 1] : pts[0];
  *behind = forward ? pts[0] : pts[n - 1];
  *ahead_node = forward ? info.endNode : info.startNode;
  const int16_t behind_node = forward ? info.startNode : info.endNode;
  const double hx = s->units_per_metre_x * kJunctionBox, hy = s->units_per_metre_y * kJunctionBox;
  // The metre box is scaled separately for x and y: at 2 units per metre in x, hx is 100 map
  // units.
  auto in_box = [&](TmqMapPoint p) {
    return std::abs(static_cast<double>(p.x) - s->match_x) <= hx &&
           std::abs(static_cast<double>(p.y) - s->match_y) <= hy;
  };
  // Computed once because it serves twice: with the node in the box it gives 1, and after the node
  // behind has been ruled out it still gives 0 for a farther fork.
  const int fork = tmq_loc_HasForkAhead(s->match_cell, s->match_link, *ahead_node);
  if (in_box(*ahead) && fork) return 1;
  if (in_box(*behind) && tmq_loc_HasExitBehind(s->match_cell, s->match_link, behind_node)) return 1;
  return fork ? 0 : -1;
}

int tmq_loc_FindRouteExit(int32_t cell, int16_t link, int16_t node, int32_t* out_cell, int16_t* out_link) {
  TmqLocLinkInfo info;
  if (tmq_loc_ReadLinkShape(cell, link, &info, 0, nullptr, nullptr) != 0) return 0;
  const TmqMapPoint at = node == info.endNode ? info.end : info.start;
  TmqLinkRef ways[kRouteExitsKept];
  const int32_t k = WaysOnFrom(cell, link, node, at, ways, kRouteExitsKept);
  const TmqDalRouteService* svc = tmq_dal_route_service();
  const TmqDalRouteShapeEntry* list = nullptr;
  const int32_t n = svc != nullptr && svc->get_shape_buffer != nullptr ? svc->get_shape_buffer(svc->self, &list) : 0;
  // The ways on form the outer loop, so when several lie on the route the first in fetch order
  // wins, not the earliest on the route. Without a route service n is 0 and the outputs stay
  // unwritten.
  for (int32_t i = 0; i < k; ++i)
    for (int32_t j = 0; j < n && list != nullptr; ++j)
      if (list[j].cell_id == ways[i].cell_id && (list[j].link_word & 0xFFFF) == (ways[i].code & 0xFFFF)) {
        *out_cell = ways[i].cell_id;
        *out_link = static_cast<int16_t>(ways[i].code & 0xFFFF);
        return 1;
      }
  return 0;
}

// The given link's own length is not counted; the sum starts with the link after `node`.
int32_t tmq_loc_UnbranchedLength(int32_t cell, int16_t link, int16_t node, int32_t limit, double units_x,
                                 double units_y) {
  int32_t total = 0;
  int32_t seen_cells[kWalkNodes];
  int16_t seen_nodes[kWalkNodes];
  int seen = 0;
  for (;;) {
    TmqLocLinkInfo info;
    if (tmq_loc_ReadLinkShape(cell, link, &info, 0, nullptr, nullptr) != 0) return total;
    const TmqMapPoint at = node == info.endNode ? info.end : info.start;
    TmqLinkRef ways[2];
    // Room for two is enough to tell a single way on from a fork. Links that can only arrive at
    // the node are not ways on and do not end the walk.
    if (WaysOnFrom(cell, link, node, at, ways, 2) != 1) return total;
    TmqMapPoint pts[kLocShapeMax];
    int32_t n = kLocShapeMax;
    TmqLocLinkInfo next;
    const auto l = static_cast<int16_t>(ways[0].code & 0xFFFF);
    if (tmq_loc_ReadLinkShape(ways[0].cell_id, l, &next, 0, pts, &n) != 0 || n < 2) return total;
    // Each length is cut to whole metres before adding, so the sum may fall short by up to a metre
    // per link.
    const auto len = static_cast<int32_t>(tmq_loc_PolylineMetres(pts, n, units_x, units_y));
    // A link that would pass the limit is left out whole: with limit 200 and links of 120 and 90 m
    // the result is 120.
    if (total + len > limit) return total;
    total += len;
    const int16_t far = (next.start.x == at.x && next.start.y == at.y) ? next.endNode : next.startNode;
    // Reaching a noted node again means the road loops. The link that closed the loop is already
    // in the total.
    for (int i = 0; i < seen; ++i)
      if (seen_cells[i] == ways[0].cell_id && seen_nodes[i] == far) return total;
    // This check follows the addition, so up to six links can be summed although five nodes are
    // noted. It also keeps the arrays from overrunning.
    if (seen == kWalkNodes) return total;
    seen_cells[seen] = ways[0].cell_id;
    seen_nodes[seen++] = far;
    // Cell, link and node move on together, since a node number is looked up within its cell.
    cell = ways[0].cell_id;
    link = l;
    node = far;
  }
}

int tmq_loc_FindEntryLinkBehind(int32_t cell, int16_t link, int16_t travel, const TmqLocTrail& match_trail,
                                TmqMapPoint behind, int16_t* node, TmqMapPoint* point, TmqLinkRef* entry) {
  TmqLocLinkInfo info;
  TmqMapPoint pts[kLocShapeMax];
  int32_t n = kLocShapeMax;
  if (tmq_loc_ReadLinkShape(cell, link, &info, 0, pts, &n) != 0 || n <= 0 ||
      tmq_loc_LinkTravel(info) == kLocTravelClosed)
    return 0;
  auto same = [](TmqMapPoint a, TmqMapPoint b) { return a.x == b.x && a.y == b.y; };
  if (same(pts[0], behind) || same(pts[n - 1], behind)) return 0;
  const int16_t at_node = travel == 1 ? info.startNode : info.endNode;
  const TmqMapPoint at = travel == 1 ? pts[0] : pts[n - 1];
  TmqLinkRef refs[kConnections];
  int32_t k = 0;
  // Fewer than three links cannot hold the candidate, a way in and another way.
  if (tmq_loc_FetchConnectedLinks(cell, at_node, kConnections, &k, refs) != 1 || k <= 2) return 0;
  bool other_way = false;
  // Overwritten by each later link that can lead into the node, so the last in fetch order is the
  // one tested.
  int32_t remembered = -1;
  int arrival = 0;
  int remembered_travel = 0;
  for (int32_t i = 0; i < k; ++i) {
    TmqLocLinkInfo o;
    const int d = OtherLinkTravel(refs[i], cell, link, &o);
    if (d == kLocTravelClosed) continue;
    const bool starts_here = same(o.start, at);
    // A link that only leaves the node is another way, never the way in.
    if ((starts_here && d == kLocTravelForward) || (!starts_here && d == kLocTravelBackward)) {
      other_way = true;
      continue;
    }
    remembered = i;
    remembered_travel = d;
    // Travelling into the node: against the digitised direction when the link
    // starts there, along it when it ends there.
    arrival = starts_here ? 0 : 1;
    // A two-way link can be the way in and also serve as the other way. Two one-way links that
    // both only arrive leave other_way false, and the answer is 0.
    if (d == kLocTravelBoth) other_way = true;
  }
  if (remembered < 0 || !other_way) return 0;
  const TmqLinkRef& r = refs[remembered];
  const auto l = static_cast<int16_t>(r.code & 0xFFFF);
  // The trail is asked about the remembered link alone; earlier links that could also lead in are
  // not tried.
  if (tmq_loc_FindInTrailDir(match_trail, r.cell_id, l, static_cast<int16_t>(arrival)) < 0) return 0;
  *node = at_node;
  *point = at;
  // The index fills the low 16 bits and the arrival direction starts at bit 16: link 37 entered
  // along its digitised direction gives 65536 + 37 = 65573 before the travel is added.
  TmqLinkRef out{static_cast<uint32_t>(l) | static_cast<uint32_t>(arrival) << 16, r.cell_id};
  tmq_loc_SetRefTravel(&out, remembered_travel);
  *entry = out;
  return 1;
}
