// Path sets from the roads near the track's anchor.
#include "loc/match/path_sets.h"

#include <algorithm>
#include <cmath>

#include "dal/road_network/route_service.h"
#include "loc/geometry/loc_geometry.h"
#include "loc/match/chain_lookups.h"
#include "loc/match/link_fetch.h"
#include "loc/match/link_reader.h"
#include "loc/match/shape_projection.h"

namespace {

constexpr double kAnchorBehindMetres = 180.0;
constexpr double kNearMetres = 30.0;
constexpr int32_t kHeadingTolerance = 30;
constexpr int32_t kStraightTolerance = 5;
constexpr int kNearbyCapacity = 20;
constexpr int kStartMax = 100;

// Route index of a link (-1 none) and whether the route runs along its digitised direction.
int RouteIndex(int32_t cell, int16_t link, bool* along) {
  const TmqDalRouteService* svc = tmq_dal_route_service();
  const TmqDalRouteShapeEntry* list = nullptr;
  const int32_t n = svc != nullptr && svc->get_shape_buffer != nullptr ? svc->get_shape_buffer(svc->self, &list) : 0;
  for (int32_t i = 0; i < n && list != nullptr; ++i) {
    if (list[i].cell_id == cell && static_cast<int16_t>(list[i].link_word & 0xFFFF) == link) {
      *along = ((list[i].link_word >> 16) & 7) == 0;
      return i;
    }
  }
  return -1;
}

}  // namespace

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
  auto inside = [&](TmqMapPoint p) {
    return std::abs(static_cast<int64_t>(p.x) - centre.x) <= half_w &&
           std::abs(static_cast<int64_t>(p.y) - centre.y) <= half_h;
  };
  double behind = 0;
  for (int32_t i = in.history_count - 1; i > 0; --i) {
    const TmqMapPoint p = in.history[i - 1];
    behind += tmq_loc_MetresBetween(in.history[i], p, in.units_x, in.units_y);
    if (!inside(p) || behind > kAnchorBehindMetres) return p;
  }
  return in.history[0];
}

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
    if (r.route_index >= 0) {
      r.travel = along ? 1 : 0;
      r.distance = 0;
    } else {
      // A straight piece near the anchor running with the reference heading.
      TmqLocStraightPiece pieces[kLocShapeMax];
      const int32_t m = tmq_loc_BuildStraightPieces(pts, k, kStraightTolerance, ux, uy, pieces, kLocShapeMax);
      int best = -1;
      for (int32_t j = 0; j < m && best < 0; ++j) {
        if (p.segment < pieces[j].first || p.segment >= pieces[j].last) continue;
        const int32_t fwd =
            tmq_loc_AngleDiffAbs(static_cast<int16_t>(pieces[j].heading), static_cast<int16_t>(reference));
        const int32_t back = tmq_loc_AngleDiffAbs(static_cast<int16_t>((pieces[j].heading + 180) % 360),
                                                  static_cast<int16_t>(reference));
        const bool may_fwd = code != kLocTravelBackward, may_back = code != kLocTravelForward;
        if (may_fwd && fwd <= kHeadingTolerance && (!may_back || fwd <= back))
          best = 1;
        else if (may_back && back <= kHeadingTolerance)
          best = 0;
      }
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
    if (used[i]) continue;
    const TmqLocStartRecord& r = starts[i];
    const bool at_end = r.code == kLocTravelForward || r.travel == 1 || (r.code != kLocTravelBackward && r.travel != 0);
    int32_t room = capacity - built;
    const TmqLocBox box{centre.x - half_w, centre.x + half_w, centre.y - half_h, centre.y + half_h};
    if (tmq_loc_ExpandRoadPaths(r.cell, r.link, at_end ? r.end_node : r.start_node, box, limit, blocks + built, &room,
                                store, point_count, ux, uy) != 0)
      continue;
    for (int j = i + 1; j < count; ++j)
      for (int32_t b = built; b < built + room && !used[j]; ++b)
        used[j] = tmq_loc_BlockHasLink(starts[j].cell, starts[j].link, &blocks[b]) == 1;
    built += room;
  }
  *block_count = built;
  return 0;
}
