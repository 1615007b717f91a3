// Path sets from the roads near the track's anchor.
#include "loc/match/path_sets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dal/road_network.h"
#include "loc/geometry/loc_geometry.h"
#include "loc/match/chain_lookups.h"
#include "loc/match/link_end_tests.h"
#include "loc/match/link_fetch.h"
#include "loc/match/link_reader.h"
#include "loc/match/shape_projection.h"

namespace {

// Builds chain blocks for three questions about the roads around the vehicle. The first search
// takes an anchor behind the vehicle, ranks the links near it and expands each one not yet
// covered. The turn profile joins each path's points into one line and sums its heading changes,
// and the matched-road path strings together the route link before, the matched link and a single
// way on. The route steers all three: it ranks the starts, replaces a short matched link and is
// required for the matched-road path. Entries point into a point store, which must outlive the
// blocks.
constexpr double kAnchorBehindMetres = 180.0;
constexpr double kNearMetres = 30.0;
constexpr int32_t kHeadingTolerance = 30;
constexpr int32_t kStraightTolerance = 5;
constexpr int kNearbyCapacity = 20;
constexpr int kStartMax = 100;

// Route index of a link (-1 none) and whether the route runs along its digitised direction.
int RouteIndex(int32_t cell, int16_t link, bool* along) {
  // A missing service or getter counts as an empty route, so the answer is -1 and *along keeps the
  // caller's value.
  const TmqDalRouteService* svc = tmq_dal_route_service();
  const TmqDalRouteShapeEntry* list = nullptr;
  const int32_t n = svc != nullptr && svc->get_shape_buffer != nullptr ? svc->get_shape_buffer(svc->self, &list) : 0;
  for (int32_t i = 0; i < n && list != nullptr; ++i) {
    // The low 16 bits of link_word hold the link; the three bits above them are 0 when the route
    // runs along the digitised direction. A word of 0x0001002A is link 42, driven against it.
    if (list[i].cell_id == cell && static_cast<int16_t>(list[i].link_word & 0xFFFF) == link) {
      *along = ((list[i].link_word >> 16) & 7) == 0;
      return i;
    }
  }
  return -1;
}

}  // namespace

// Two route links rank by their place on the route, so index 3 comes before index 7 whatever the
// distances. Otherwise the distance decides, and as route links are stored with distance 0 they
// come before links farther away.
int tmq_loc_CompareStartRecords(const TmqLocStartRecord& a, const TmqLocStartRecord& b) {
  if (a.route_index != -1 && b.route_index != -1)
    return a.route_index < b.route_index ? -1 : a.route_index > b.route_index;
  if (a.distance < b.distance) return -1;
  if (b.distance < a.distance) return 1;
  return 0;
}

TmqMapPoint tmq_loc_PathAnchor(const TmqLocTrackInput& in, TmqMapPoint centre, int32_t half_w, int32_t half_h) {
  // Without a track the vehicle's own position is the only sound anchor.
  if (in.history == nullptr || in.history_count < 2) return in.pose;
  // The differences are widened to 64 bits because two 32-bit coordinates can lie further apart
  // than an int32_t holds.
  auto inside = [&](TmqMapPoint p) {
    return std::abs(static_cast<int64_t>(p.x) - centre.x) <= half_w &&
           std::abs(static_cast<int64_t>(p.y) - centre.y) <= half_h;
  };
  double behind = 0;
  // Walks from the newest point back, adding up the distance along the track. The point returned
  // is the first one outside the window or beyond 180 m, not the last one within: with points 50 m
  // apart it is the fourth one back, at 200 m. A shorter track gives its oldest point.
  for (int32_t i = in.history_count - 1; i > 0; --i) {
    const TmqMapPoint p = in.history[i - 1];
    behind += tmq_loc_MetresBetween(in.history[i], p, in.units_x, in.units_y);
    if (!inside(p) || behind > kAnchorBehindMetres) return p;
  }
  return in.history[0];
}

// On entry *block_count is the capacity. It is overwritten only on success, so after -1 it still
// holds the capacity and the result must be checked first.
int tmq_loc_ExpandFromNearbyRoads(const TmqLocTrackInput& in, TmqMapPoint centre, int32_t half_w, int32_t half_h,
                                  int32_t limit, TmqLocChainBlock* blocks, int32_t* block_count, TmqMapPoint* store,
                                  int32_t* point_count) {
  if (block_count == nullptr || *block_count <= 0) return -1;
  const double ux = in.units_x, uy = in.units_y;
  const TmqMapPoint anchor = tmq_loc_PathAnchor(in, centre, half_w, half_h);
  // The reference heading: the current one (the route's roads near the anchor are
  // preferred below through their route index).
  const int32_t reference = ((in.heading % 360) + 360) % 360;
  TmqLinkRef near[kNearbyCapacity];
  int32_t n = 0;
  // The search radius is in map units, from the mean of the two axis scales.
  tmq_loc_FetchNearbyLinks(anchor.x, anchor.y, static_cast<int32_t>((ux + uy) / 2 * kNearMetres), kNearbyCapacity, &n,
                           near);
  if (n == 0) return -1;
  TmqLocStartRecord starts[kStartMax];
  int count = 0;
  for (int32_t i = 0; i < n && count < kStartMax; ++i) {
    const auto link = static_cast<int16_t>(near[i].code & 0xFFFF);
    TmqMapPoint pts[kLocShapeMax];
    int32_t k = kLocShapeMax;
    TmqLocLinkInfo info;
    if (tmq_loc_ReadLinkShape(near[i].cell_id, link, &info, 0, pts, &k) != 0 || k < 2) continue;
    const int code = tmq_loc_LinkTravel(info);
    if (code == kLocTravelClosed) continue;
    TmqLocStartRecord r{near[i].cell_id, link, 255, static_cast<uint8_t>(code), 0, info.startNode, info.endNode, -1};
    bool along = true;
    r.route_index = static_cast<int16_t>(RouteIndex(r.cell, link, &along));
    TmqLocProjection p;
    if (!tmq_loc_ProjectOnShape(anchor, pts, 0, k - 1, ux, uy, &p)) continue;
    // A route link takes its direction from the route and skips the heading and distance tests, so
    // it stays a start even where it runs across the current heading.
    if (r.route_index >= 0) {
      r.travel = along ? 1 : 0;
      r.distance = 0;
    } else {
      // A straight piece near the anchor running with the reference heading.
      TmqLocStraightPiece pieces[kLocShapeMax];
      const int32_t m = tmq_loc_BuildStraightPieces(pts, k, kStraightTolerance, ux, uy, pieces, kLocShapeMax);
      int best = -1;
      for (int32_t j = 0; j < m && best < 0; ++j) {
        // A piece covers the segments from first up to but not including last, since last is the
        // index of its end point.
        if (p.segment < pieces[j].first || p.segment >= pieces[j].last) continue;
        const int32_t fwd =
            tmq_loc_AngleDiffAbs(static_cast<int16_t>(pieces[j].heading), static_cast<int16_t>(reference));
        const int32_t back = tmq_loc_AngleDiffAbs(static_cast<int16_t>((pieces[j].heading + 180) % 360),
                                                  static_cast<int16_t>(reference));
        const bool may_fwd = code != kLocTravelBackward, may_back = code != kLocTravelForward;
        // travel 1 means along the digitised direction, 0 against it. A piece heading 80 with a
        // reference of 250 is 170 degrees off forwards but 10 off backwards, so a two-way link
        // gets 0, and a link open only forwards is dropped.
        if (may_fwd && fwd <= kHeadingTolerance && (!may_back || fwd <= back))
          best = 1;
        else if (may_back && back <= kHeadingTolerance)
          best = 0;
      }
      // The distance is checked again in metres, because the fetch used a radius averaged over
      // both axes.
      if (best < 0 || p.metres > kNearMetres) continue;
      r.travel = static_cast<uint8_t>(best);
      r.distance = p.metres;
    }
    starts[count++] = r;
  }
  if (count == 0) return -1;
  std::stable_sort(starts, starts + count, [](const TmqLocStartRecord& a, const TmqLocStartRecord& b) {
    return tmq_loc_CompareStartRecords(a, b) < 0;
  });
  const int32_t capacity = *block_count;
  int32_t built = 0;
  bool used[kStartMax] = {};
  for (int i = 0; i < count && built < capacity; ++i) {
    // A start link that an earlier path already runs through would only repeat that road, so it is
    // passed over and its share of the capacity goes to later starts.
    if (used[i]) continue;
    const TmqLocStartRecord& r = starts[i];
    // The path goes on at the end node when the link is open only forwards or is driven along its
    // digitised direction, and otherwise at the start node.
    const bool at_end = r.code == kLocTravelForward || r.travel == 1 || (r.code != kLocTravelBackward && r.travel != 0);
    int32_t room = capacity - built;
    const TmqLocBox box{centre.x - half_w, centre.x + half_w, centre.y - half_h, centre.y + half_h};
    // Each start gets the capacity still left and appends to the same point store. A start that
    // cannot be expanded is skipped without using up blocks or points.
    if (tmq_loc_ExpandRoadPaths(r.cell, r.link, at_end ? r.end_node : r.start_node, box, limit, blocks + built, &room,
                                store, point_count, ux, uy) != 0)
      continue;
    // Only the blocks just built need testing; earlier blocks were tested against these starts
    // when they were built.
    for (int j = i + 1; j < count; ++j)
      for (int32_t b = built; b < built + room && !used[j]; ++b)
        used[j] = tmq_loc_BlockHasLink(starts[j].cell, starts[j].link, &blocks[b]) == 1;
    built += room;
  }
  *block_count = built;
  // The result is 0 even when no start could be expanded; *block_count is 0 then.
  return 0;
}

namespace {

constexpr double kProfileBoxMetres = 30.0;
constexpr double kShortLinkMetres = 30.0;
constexpr int32_t kTurnSumFloor = 29;  // degrees of heading change in all before a path counts as turning
constexpr int32_t kTurnAround = 180;
constexpr int32_t kProfilePoints = 512;
constexpr int32_t kPathCapacity = 50;

// The node at the far end of a link entered at `node` (its other node).
int16_t FarNode(int32_t cell, int16_t link, int16_t node) {
  // Only the link's attributes are read here, without its shape. A node that is neither end of the
  // link gives the start node.
  TmqLocLinkInfo info;
  if (tmq_loc_ReadLinkShape(cell, link, &info, 0, nullptr, nullptr) != 0) return -1;
  return info.startNode == node ? info.endNode : info.startNode;
}

}  // namespace

// The return value is 0 in every case, so the caller must look at *path_count and profile->count.
// On entry *path_count is the capacity, of which at most 50 is used. Given junction blocks are
// profiled as they are; without them, paths are expanded from the matched link around the
// position.
int tmq_loc_BuildTurnProfile(int32_t cell, int16_t link, int16_t travel, TmqMapPoint position, double units_x,
                             double units_y, const TmqLocChainBlock* junction, int32_t junction_count,
                             TmqLocChainBlock* paths, int32_t* path_count, TmqMapPoint* store, int32_t* point_count,
                             TmqLocTurnProfile* profile) {
  profile->count = 0;
  const int32_t capacity = std::min<int32_t>(*path_count, kPathCapacity);
  *path_count = 0;
  *point_count = 0;
  TmqMapPoint pts[kLocShapeMax];
  TmqLocLinkInfo info;
  int32_t n = kLocShapeMax;
  if (tmq_loc_ReadLinkShape(cell, link, &info, 0, pts, &n) != 0 || n < 1) return 0;
  int16_t node = travel == 1 ? info.endNode : info.startNode;
  // A short matched link: its way on along the route takes its place.
  if (tmq_loc_MetresBetween(pts[0], pts[n - 1], units_x, units_y) <= kShortLinkMetres) {
    int32_t exit_cell = 0;
    int16_t exit_link = 0;
    if (tmq_loc_FindRouteExit(cell, link, node, &exit_cell, &exit_link) == 1) {
      // Node numbers are compared directly, which needs both links in the same cell. An exit in
      // another cell, or a far node not above 0, leaves the matched link in place.
      const int16_t far = exit_cell == cell ? FarNode(exit_cell, exit_link, node) : -1;
      if (far > 0) cell = exit_cell, link = exit_link, node = far;
    }
  }
  if (junction != nullptr) {
    *path_count = std::min(junction_count, capacity);
    // The copied entries still point to the points of the junction list, whose store must stay
    // alive; *point_count remains 0 because nothing goes into this store.
    std::copy(junction, junction + *path_count, paths);
  } else {
    // Half the box side in map units, so the box reaches 30 m from the position in each direction.
    const auto hx = static_cast<int32_t>(kProfileBoxMetres * units_x);
    const auto hy = static_cast<int32_t>(kProfileBoxMetres * units_y);
    const TmqLocBox box{position.x - hx, position.x + hx, position.y - hy, position.y + hy};
    int32_t built = capacity;
    // A limit of -1 means no distance limit: the box, the run of form 4 links and the block sizes
    // bound the paths.
    if (tmq_loc_ExpandRoadPaths(cell, link, node, box, -1, paths, &built, store, point_count, units_x, units_y) == 0)
      *path_count = built;
  }
  TmqMapPoint line[kProfilePoints];
  for (int32_t b = 0; b < *path_count && profile->count < kLocTurnProfileMax; ++b) {
    const TmqLocChainBlock& block = paths[b];
    int32_t k = 0;
    for (int16_t e = 0; e < block.count && k < kProfilePoints; ++e) {
      const TmqLocChainEntry& entry = block.entries[e];
      if (entry.points == nullptr || entry.pointCount < 1) continue;
      TmqMapPoint part[kProfilePoints];
      // A link driven against its digitised order is turned round first, so that the joined line
      // runs in driving order and its heading changes are those the vehicle would make.
      const int32_t got = tmq_loc_CopyShapePoints(entry.points, entry.pointCount, entry.reversed, part, kProfilePoints);
      // The point two entries share is taken once.
      const int32_t from = k > 0 && part[0].x == line[k - 1].x && part[0].y == line[k - 1].y ? 1 : 0;
      for (int32_t i = from; i < got && k < kProfilePoints; ++i) line[k++] = part[i];
    }
    // total is the net turn with its sign, sum the turning in both directions added up. at is the
    // point where the sharpest change happens, and of equally sharp ones the first.
    int32_t total = 0, sum = 0, sharpest = -1, at = -1, previous = -1;
    for (int32_t i = 0; i + 1 < k; ++i) {
      const int32_t h = tmq_loc_GroundHeading(line[i], line[i + 1], units_x, units_y);
      // A segment without a heading is skipped and previous is kept, so the next change is
      // measured from the last usable segment.
      if (h < 0) continue;
      if (previous >= 0) {
        const int32_t change = tmq_loc_AngleDiff(static_cast<int16_t>(h), static_cast<int16_t>(previous));
        total += change;
        sum += std::abs(change);
        if (std::abs(change) > sharpest) sharpest = std::abs(change), at = i;
      }
      previous = h;
    }
    TmqLocTurnProfileEntry& out = profile->entries[profile->count++];
    out.block = static_cast<int16_t>(b);
    out.total_turn = total;
    // Straight-line distance in whole metres from the position to the sharpest bend; 0 when the
    // path has fewer than two usable headings.
    out.distance = at >= 0 ? static_cast<int32_t>(tmq_loc_MetresBetween(position, line[at], units_x, units_y)) : 0;
    out.turn_class = 0;
    // Class 0 is a path with little turning, 3 a net turn of at least 180 degrees, 1 a positive
    // net turn and 2 the rest. Changes of +90 and +100 give class 3; +20 and -20 give a sum of 40
    // but a total of 0, and so class 2.
    if (sum > kTurnSumFloor) out.turn_class = std::abs(total) >= kTurnAround ? 3 : total > 0 ? 1 : 2;
  }
  return 0;
}

// Returns 0 when the matched link is not on the route, -1 when a needed link cannot be used, and 1
// with a path of two or three links. The store is filled from its beginning, so points already in
// it are overwritten.
int tmq_loc_BuildMatchedRoadPath(int32_t cell, int16_t link, double units_x, double units_y, TmqLocChainBlock* block,
                                 TmqMapPoint* store, int32_t* point_count, int32_t* count) {
  *count = 0;
  *point_count = 0;
  block->count = 0;
  bool along = true;
  if (RouteIndex(cell, link, &along) < 0) return 0;
  TmqMapPoint pts[kLocShapeMax];
  TmqLocLinkInfo info;
  int32_t n = kLocShapeMax;
  if (tmq_loc_ReadLinkShape(cell, link, &info, 0, pts, &n) != 0 || n < 1 ||
      tmq_loc_LinkTravel(info) == kLocTravelClosed)
    return -1;
  const int16_t entry_node = along ? info.startNode : info.endNode, exit_node = along ? info.endNode : info.startNode;
  const TmqMapPoint entry_point = along ? pts[0] : pts[n - 1], exit_point = along ? pts[n - 1] : pts[0];
  // The route link before: connected at the entry node and leading into this one.
  TmqLinkRef refs[kNearbyCapacity];
  int32_t k = 0;
  tmq_loc_FetchConnectedLinks(cell, entry_node, kNearbyCapacity, &k, refs);
  int32_t before = -1;
  for (int32_t i = 0; i < k && before < 0; ++i) {
    const auto l = static_cast<int16_t>(refs[i].code & 0xFFFF);
    bool a = true;
    // The matched link itself is left out, as are side roads off the route; the first remaining
    // link that leads into the matched one is taken.
    if ((refs[i].cell_id == cell && l == link) || RouteIndex(refs[i].cell_id, l, &a) < 0) continue;
    if (tmq_loc_LinkRelation(refs[i].cell_id, l, cell, link, nullptr) == 1) before = i;
  }
  if (before < 0) return -1;
  TmqMapPoint q[kLocShapeMax];
  TmqLocLinkInfo qi;
  int32_t qn = kLocShapeMax;
  const auto before_link = static_cast<int16_t>(refs[before].code & 0xFFFF);
  if (tmq_loc_ReadLinkShape(refs[before].cell_id, before_link, &qi, 0, q, &qn) != 0 || qn < 1 ||
      tmq_loc_LinkTravel(qi) == kLocTravelClosed)
    return -1;
  int32_t fill = 0;
  // The link before is driven towards the entry point, so having its first point there means it
  // runs reversed. For the matched link, which starts there, it is the last point that tells.
  const uint8_t before_reversed = q[0].x == entry_point.x && q[0].y == entry_point.y ? 1 : 0;
  tmq_loc_MakeChainEntry(refs[before].cell_id, before_link, qi, q, qn, before_reversed, store, &fill, units_x, units_y,
                         &block->entries[0]);
  const uint8_t reversed = pts[n - 1].x == entry_point.x && pts[n - 1].y == entry_point.y ? 1 : 0;
  tmq_loc_MakeChainEntry(cell, link, info, pts, n, reversed, store, &fill, units_x, units_y, &block->entries[1]);
  block->count = 2;
  // The way on: the only link at the exit node that may be entered there.
  tmq_loc_FetchConnectedLinks(cell, exit_node, kNearbyCapacity, &k, refs);
  int ways = 0;
  for (int32_t i = 0; i < k; ++i) {
    const auto l = static_cast<int16_t>(refs[i].code & 0xFFFF);
    if (refs[i].cell_id == cell && l == link) continue;
    qn = kLocShapeMax;
    if (tmq_loc_ReadLinkShape(refs[i].cell_id, l, &qi, 0, q, &qn) != 0 || qn < 1) continue;
    const int travel = tmq_loc_LinkTravel(qi);
    const bool from_first = q[0].x == exit_point.x && q[0].y == exit_point.y;
    // A link touching the exit with its first point must not be open only backwards, and one
    // touching it with its last point not only forwards.
    if (travel == kLocTravelClosed || travel == (from_first ? kLocTravelBackward : kLocTravelForward)) continue;
    if (++ways == 1) {
      const uint8_t rev = q[qn - 1].x == exit_point.x && q[qn - 1].y == exit_point.y ? 1 : 0;
      tmq_loc_MakeChainEntry(refs[i].cell_id, l, qi, q, qn, rev, store, &fill, units_x, units_y, &block->entries[2]);
      block->count = 3;
    } else {
      // The third entry stays written but no longer counts; its points remain included in
      // *point_count.
      block->count = 2;  // the road forks: the path stops at the matched link
      break;
    }
  }
  *point_count = fill;
  *count = 1;
  return 1;
}
