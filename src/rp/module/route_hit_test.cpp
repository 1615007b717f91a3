// Hit test of the held routes.
#include "rp/module/route_hit_test.h"

#include <cstdlib>
#include <vector>

#include "rp/module/module_state.h"
#include "util/polyline.h"

namespace {

constexpr int32_t kScratchPoints = 2048;

// The default drawer, which ignores the view. It joins each leg's start on its link and the nodes
// of its links into one line and tests that as a single stretch.
int32_t draw_nodes(const void*, const TmqRouteStore* route, TmqRouteHit* hit) {
  std::vector<TmqMapPoint> points;
  for (int32_t g = 0; g < route->head.segmentCount; ++g) {
    const TmqRouteSegment& seg = route->segments[g];
    points.push_back({seg.startOnLinkX, seg.startOnLinkY});
    for (int32_t k = 0; k < tmq_rp_SegLinkCount(seg); ++k) {
      const TmqRouteLink& l = route->links[seg.firstLink + k];
      points.push_back({l.nodeX, l.nodeY});
    }
  }
  std::vector<TmqMapPoint> scratch(kScratchPoints);
  return tmq_hc_rp_HitHook(hit, points.data(), 0, static_cast<int32_t>(points.size()), scratch.data(), kScratchPoints);
}

TmqRouteHitDrawFn g_draw = draw_nodes;

// A hit is signalled only by the hook clearing the point in the hit record; the drawer's return
// value is not used. Any drawer must therefore pass this record on to the hook.
bool hits(const void* view, const TmqRouteStore& route, const TmqMapPoint* point, int32_t tolerance) {
  TmqRouteHit hit{point, tolerance};
  tmq_hc_rp_GuidanceLock();
  g_draw(view, &route, &hit);
  tmq_hc_rp_GuidanceUnlock();
  return hit.point == nullptr;
}

// Imports a scheme into a store set up with the held route's waypoint limit. False means the
// scheme is not marked valid or did not import, and callers skip it.
bool scheme_route(const TmqHcRpState& s, const TmqMultiRouteItem& r, TmqRouteStore* out) {
  if ((r.attributes & kSchemeValid) == 0) return false;
  tmq_rp_InitRouteStore(out, s.store.waypointLimit);
  return tmq_rp_ImportRoute(out, &r.route, r.buffer.data(), static_cast<int64_t>(r.buffer.size())) == kRpOk &&
         out->valid != 0;
}

}  // namespace

void tmq_hc_rp_SetHitDrawer(TmqRouteHitDrawFn fn) { g_draw = fn != nullptr ? fn : draw_nodes; }

int32_t tmq_hc_rp_HitHook(TmqRouteHit* hit, const TmqMapPoint* points, int32_t first, int32_t end,
                          TmqMapPoint* scratch, int32_t capacity) {
  if (hit == nullptr || hit->point == nullptr || points == nullptr || scratch == nullptr || capacity < 1) return 0;
  // The stretch starts one point early, so the piece joining it to the previous stretch is tested
  // too: first = 5 starts at point 4.
  const int32_t from = first > 0 ? first - 1 : 0;
  if (end <= from) return 0;
  // Points closer than half the tolerance to the last kept one on both axes are dropped. With
  // tolerance 10, points at x = 0, 3, 6, 20 on a level line keep 0, 6 and 20. A tolerance of 0 or
  // 1 makes the step 0 and drops none.
  const int32_t step = hit->tolerance / 2;
  int32_t n = 0;
  scratch[n++] = points[from];
  for (int32_t k = from + 1; k < end && n < capacity; ++k) {
    const bool last = k == end - 1;
    if (last || std::abs(points[k].x - scratch[n - 1].x) >= step || std::abs(points[k].y - scratch[n - 1].y) >= step)
      scratch[n++] = points[k];
  }
  // The distance is 0 for a tap right on the drawn line: that is a hit too
  // (the stretch always has a point here).
  const int32_t d = tmq_geo_PointPolylineDistance(hit->point->x, hit->point->y, hit->tolerance, scratch, n);
  if (d >= 0 && d <= hit->tolerance) {
    // Clearing the point records the hit and makes later calls with the same record return 0 at
    // once.
    hit->point = nullptr;
    return -1;
  }
  return 0;
}

int32_t tmq_hc_rp_HitTestRoutes(const TmqMapPoint* point, int32_t tolerance, int32_t count, const void* view) {
  if (view == nullptr || count < 1 || point == nullptr) return -22;
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || (s->stateFlags & 1) == 0) return -29;
  if (s->heldPlanType == 0) return -1;
  if (tmq_hc_rp_IsSingleType(s->heldPlanType) && s->result.routeCount == 0) return -28;
  if (s->result.routeCount > 0) {
    // Chooses how the answer names the route: by a value from its attributes, or by its position
    // in the list.
    const bool classes = s->request.vehicle.kind != 0 && s->request.routeSetRequest != 2 && s->heldPlanType != 27;
    for (int32_t i = 0; i < s->result.routeCount && i < static_cast<int32_t>(s->schemes.size()); ++i) {
      TmqRouteStore route;
      if (!scheme_route(*s, s->schemes[i], &route) || !hits(view, route, point, tolerance)) continue;
      // Attribute bits 10 to 16 move to bits 11 to 17 above the plan type: value 3 with plan type
      // 1 gives 1 + 6144 = 6145.
      if (classes) return s->planType | static_cast<int32_t>(((s->schemes[i].attributes >> 10) & 0x7F) << 11);
      // The position counts from 1, so the second route with plan type 1 gives 1 + 512 = 513.
      // Skipped schemes still use up their position.
      return s->planType | ((i + 1) << 8);
    }
    return 0;
  }
  // The order of this list decides which route answers when several lie under the point. The kind
  // is compared before the import, so a scheme is not unpacked in the passes of other kinds.
  for (uint32_t kind : {1u, 2u, 16u, 8u}) {
    for (const TmqMultiRouteItem& r : s->schemes) {
      TmqRouteStore route;
      if ((r.attributes & 0xFF) != kind || !scheme_route(*s, r, &route)) continue;
      if (hits(view, route, point, tolerance)) return static_cast<int32_t>(kind);
    }
  }
  return 0;
}
