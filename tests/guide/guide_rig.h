// Guidance over a drawn map: the map compiled and opened, a route planned by
// the route planner, the core's shape buffer built from it, a matched
// position the test moves along the route, and guidance started on top.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/routes/route_catalog.h"
#include "core/routes/shape_buffer.h"
#include "dal/road_network/link_records.h"
#include "guide/guide.h"
#include "road_data_util.h"
#include "rp/plan/planner.h"
#include "rp/record/stored_route.h"
#include "support/drawn_map.h"
#include "util/geodesy.h"

namespace guide_test {

using road_data::DrawnEngine;

// The metres of the route from its start point to its end point: the first
// link's part after the start, the links between, the last link's part up
// to the end.
inline int32_t route_metres(const TmqRouteStore& s) {
  int32_t sum = 0;
  for (int32_t i = 0; i < s.head.segmentCount; ++i) {
    const TmqRouteSegment& seg = s.segments[static_cast<size_t>(i)];
    const int32_t n = tmq_rp_SegLinkCount(seg);
    sum += seg.firstLinkDriven + seg.lastLinkDriven;
    if (n == 1) sum -= tmq_rp_LinkLength(s.links[static_cast<size_t>(seg.firstLink)]);
    for (int32_t k = 1; k + 1 < n; ++k) sum += tmq_rp_LinkLength(s.links[static_cast<size_t>(seg.firstLink + k)]);
  }
  return sum;
}

// Guidance over whatever data set the data engine has open.
struct GuideOnRoute {
  TmqRouteStore store;
  TmqRpPlanner planner;
  TmqMatchedPos matched{};
  std::unique_ptr<TmqGuideWork> work = std::make_unique<TmqGuideWork>();
  TmqGuideEngine engine;
  int cancels = 0;

  static GuideOnRoute*& current() {
    static GuideOnRoute* rig = nullptr;
    return rig;
  }
  static const TmqShapeRoute* route_source() {
    static TmqShapeRouteView view;
    GuideOnRoute* r = current();
    if (r == nullptr || !r->store.valid) return nullptr;
    tmq_rp_ShapeRouteOf(&r->store, &view);
    return &view.route;
  }

  // Starts guidance; the data engine must be open.
  void start(int16_t via_points) {
    current() = this;
    tmq_rp_InitRouteStore(&store, via_points);
    EXPECT_EQ(tmq_rp_Init(&planner, &store), 0);
    EXPECT_EQ(tmq_hc_CatalogCreateSized(0, 0), 0);
    tmq_hc_SetShapeRouteSource(&GuideOnRoute::route_source);
    engine.work = work.get();
    engine.route = &store;
    engine.matched = &matched;
    engine.maxViaPoints = via_points;
    engine.cancelRoute = [] { ++current()->cancels; };
    tmq_gd_SetEngine(&engine);
    EXPECT_EQ(tmq_gd_Init(&engine), 0);
  }
  GuideOnRoute() = default;
  ~GuideOnRoute() {
    tmq_gd_Shutdown(&engine);
    tmq_gd_SetEngine(nullptr);
    tmq_hc_SetShapeRouteSource(nullptr);
    tmq_hc_CatalogDestroy(nullptr);
    current() = nullptr;
  }
  GuideOnRoute(const GuideOnRoute&) = delete;
  GuideOnRoute& operator=(const GuideOnRoute&) = delete;

  // Plans through the points (shortest by length).
  bool plan_points(const std::vector<TmqMapPoint>& points) {
    TmqRpRequest r;
    r.start = points.front();
    r.points.assign(points.begin() + 1, points.end());
    r.preferenceFlags = kRpFlagPlainLength;
    const int32_t st = tmq_rp_Plan(&planner, &r);
    tmq_hc_ResetShapeBuffer(nullptr);
    return st == 0 && store.valid != 0;
  }

  // Puts the vehicle on a link driven in `direction`, `metres` along it in
  // travel direction.
  void place_on(int32_t cell, int32_t link, int direction, double metres) {
    TmqMapPoint pts[512];
    int32_t n = 512;
    ASSERT_EQ(tmq_dal_read_link(link, cell, nullptr, 0, pts, &n), 0);
    ASSERT_GE(n, 2);
    // Walk in travel direction; piece indices count in the link's own order.
    std::vector<int32_t> order;
    for (int32_t i = 0; i < n; ++i) order.push_back(direction ? n - 1 - i : i);
    double left = metres;
    TmqMapPoint at = pts[order.back()];
    int32_t piece = direction ? 0 : n - 2;
    for (int32_t k = 0; k + 1 < n; ++k) {
      const TmqMapPoint a = pts[order[k]], b = pts[order[k + 1]];
      const double len = tmq_geo_MapDistance(a.x, a.y, b.x, b.y);
      if (left <= len) {
        const double f = len > 0 ? left / len : 0;
        at = {a.x + static_cast<int32_t>(std::lround((b.x - a.x) * f)),
              a.y + static_cast<int32_t>(std::lround((b.y - a.y) * f))};
        piece = direction ? order[k + 1] : order[k];
        break;
      }
      left -= len;
    }
    TmqLocOutput& o = matched.output;
    o.x = at.x, o.y = at.y;
    o.cellId = cell;
    o.linkId = static_cast<int16_t>(link);
    o.segment = static_cast<int16_t>(piece);
    o.status = (o.status & ~(kOutAlongLink | kOutKindMask)) | (direction ? 0u : kOutAlongLink) | (1u << kOutKindShift);
  }

  // One fix: the ring advanced to the matched link (refilled when the link
  // is not in it) and topped up, as the per-fix update does.
  int step(int32_t* driven = nullptr) {
    TmqRouteRing& ring = work->ring;
    const TmqLocOutput& o = matched.output;
    const int32_t at = tmq_gd_RingFind(&ring, 0, o.cellId, o.linkId, (o.status & kOutAlongLink) ? 0 : 1);
    if (at < 0) return tmq_gd_RefillRing(&engine, 0);
    int32_t pops = at;
    const int r = tmq_gd_AdvanceRing(&engine, &pops, driven, nullptr);
    if (r != 0) return r;
    const TmqRouteRingEntry* last = tmq_gd_RingLast(&ring);
    if (ring.length < work->params.lookAhead + kGuideTopUpMargin && last && !ring_entry::segment_end(*last))
      return tmq_gd_TopUpRing(&engine);
    return 0;
  }
};

// Guidance over a drawn map.
struct GuideRig : GuideOnRoute {
  DrawnEngine d;

  explicit GuideRig(const drawn::DrawnMap& map, int16_t via_points = 3) : d(map) { start(via_points); }

  // Plans from the first node through the others (shortest by length).
  bool plan(const std::string& nodes) {
    std::vector<TmqMapPoint> points;
    for (char c : nodes) points.push_back({d.set.at(c).x, d.set.at(c).y});
    return plan_points(points);
  }

  // Puts the vehicle on the link from `from` to `to`, `metres` after `from`.
  void place(char from, char to, double metres) {
    const DrawnEngine::Link l = d.link(from, to);
    place_on(l.cell, l.link, l.direction, metres);
  }

  // The live ring entries as "cell:link" pairs of drawn node letters.
  DrawnEngine::Link link(char from, char to) const { return d.link(from, to); }
  bool entry_is(const TmqRouteRingEntry* e, char from, char to) const {
    const DrawnEngine::Link l = d.link(from, to);
    return e != nullptr && ring_entry::cell(*e) == l.cell && ring_entry::link(*e) == l.link &&
           ring_entry::against(*e) == l.direction;
  }
};

// A right turn at b and a left turn at d, with side roads at both. Its roads
// are primary and secondary: the compiled data gives minor streets the link
// kind guidance reads as a ramp, where no maneuver run ends.
inline const char* const kDogLeg = R"(
    a---------------b---------------c
                    |
                    |
                    |
                    |
                    d---------------e
                    |
                    f
)";
inline const char* const kDogLegRoads =
    "| nodes | name | class |\n| abc | High Street | primary |\n| bdf | Side Street | secondary |\n"
    "| de | Low Street | primary |\n";

}  // namespace guide_test
