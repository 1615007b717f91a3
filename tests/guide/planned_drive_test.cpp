// Guidance's ring over routes the planner makes on compiled Sha Tin and
// Monaco: the vehicle is put on each route link in turn, and the ring must
// follow the route link by link, report the distance driven, hold the
// route's length, and finish the route once at its end; every junction of
// the ring is analysed and the objects ahead are scanned.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "support/shared_data.h"

#ifdef NAVI_HAVE_MAPC
#include "guide/facility_list.h"
#include "guide/guide_update.h"
#include "guide/junction_analysis.h"
#include "guide/maneuver_list.h"
#include "guide/object_scan.h"
#include "guide/object_upkeep.h"
#include "guide/road_names_ahead.h"
#include "guide_rig.h"
#include "mapc/osm_reader.h"
#include "rp/route_graph.h"

namespace {

using guide_test::GuideOnRoute;
using guide_test::route_metres;

int64_t by_length(const uint8_t* net) { return net_entry::length(net); }

// The objects ahead of the route's start, scanned one after the other into
// the slots as route objects.
void scan_objects(GuideOnRoute& g, int* objects) {
  TmqGuideObjects& slots = g.work->objects;
  tmq_gd_ResetObjects(&slots);
  int32_t last_distance = -1;
  int16_t last_to = -1;
  while (slots.routeCount < kGuideAheadSlots) {
    TmqGuideObject o;
    if (tmq_gd_BuildNextObject(&g.engine, &o) != 0) break;
    ++*objects;
    EXPECT_TRUE(o.common.type == 0 || o.common.type == 2 || o.common.type == 3 || o.common.type == 4 ||
                o.common.type == 5 || o.common.type == 6 || o.common.type == 7 || o.common.type == 8 ||
                o.common.type == 10)
        << int(o.common.type);
    EXPECT_LE(o.common.direction, 7);
    EXPECT_EQ(o.common.valid, 1);
    EXPECT_GE(o.fromRing, 0);
    if (o.common.type == 7) {
      // A via point or the destination stands at its segment's end.
      const int32_t k = (o.tail >> 8) & 0xFF;
      const bool destination = k == g.store.head.segmentCount - 1;
      EXPECT_EQ(guide_object::sub_kind(o.common), destination ? 0 : k + 1);
      EXPECT_EQ(o.toRing, destination ? o.fromRing : o.fromRing + 1);
      EXPECT_EQ(o.common.distanceAhead, g.work->segmentDistances[k]);
      EXPECT_EQ(o.common.timeAhead, g.work->segmentTimes[k]);
    } else {
      EXPECT_LT(o.fromRing, o.toRing);
    }
    EXPECT_GT(o.fromRing, last_to - 1);
    EXPECT_GE(o.common.distanceAhead, last_distance);
    EXPECT_EQ(g.work->ring.objectsIndex, o.toRing);
    last_distance = o.common.distanceAhead, last_to = o.toRing;
    slots.slots[slots.routeCount++] = o;
    slots.count = slots.routeCount;
    // Nothing is scanned behind the destination.
    if (tmq_gd_IsType7Sub0(&o)) {
      TmqGuideObject after;
      EXPECT_EQ(tmq_gd_BuildNextObject(&g.engine, &after), -1);
      break;
    }
  }
}

// The maneuver list from the route's start: it begins with the start item,
// passes every via point, and ends with the destination at the route's own
// length; distances grow and each one's step from the item before adds up.
// `items` counts the turns.
void page_maneuvers(GuideOnRoute& g, int* items) {
  auto list = std::make_unique<TmqManeuverList>();
  ASSERT_EQ(tmq_gd_InitManeuverList(&g.engine, 1, list.get()), 0);
  TmqManeuverItem item;
  int32_t last = 0, vias = 0;
  int r = 0;
  int32_t i = 0;
  for (; i < 2000; ++i) {
    r = tmq_gd_GetManeuverItem(list.get(), i, &item);
    ASSERT_TRUE(r == 0 || r == 4) << i;
    if (i == 0) {
      EXPECT_EQ(item.type, kManeuverRoutePoint);
      EXPECT_EQ(item.subKind, -1);
    } else {
      EXPECT_GE(item.distance, last) << i;
      EXPECT_EQ(item.fromPrevious, item.distance - last) << i;
      EXPECT_LE(item.turn, 7) << i;
    }
    last = item.distance;
    if (item.type != kManeuverRoutePoint) ++*items;
    if (item.type == kManeuverRoutePoint && item.subKind > 0) {
      EXPECT_EQ(item.subKind, ++vias) << i;
    }
    if (item.type == kManeuverRoutePoint && item.subKind == 0) break;
  }
  EXPECT_EQ(item.subKind, 0);
  EXPECT_EQ(item.distance, route_metres(g.store));
  EXPECT_EQ(vias, g.store.head.segmentCount - 1);
  EXPECT_EQ(tmq_gd_GetManeuverItem(list.get(), i + 1, &item), -1);
}

// The route followed again through the per-fix update from a restart at its
// start: the route totals are the route's own length, the objects ahead stay
// in order with the destination at the distance left, and what is left
// shrinks by what was driven.
void follow_with_updates(GuideOnRoute& g, int* fixes) {
  g.matched.output.status = 0;  // no valid fix: the restart takes the route's start
  g.cancels = 0;
  ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
  TmqGuideWork& w = *g.work;
  const int32_t last_segment = g.store.head.segmentCount - 1;
  EXPECT_EQ(w.routeDistance, route_metres(g.store));
  const int32_t links = g.store.linksUsed;
  EXPECT_NEAR(w.segmentDistances[last_segment], w.routeDistance, 2.0 * links + 2);
  const TmqGuideObjects& objects = w.objects;
  int32_t left = w.segmentDistances[last_segment];
  for (int32_t k = 0; k < links; ++k) {
    const TmqRouteLink& l = g.store.links[static_cast<size_t>(k)];
    g.place_on(static_cast<int32_t>(l.cellId), l.linkIndex, tmq_rp_LinkReverse(l) ? 1 : 0, tmq_rp_LinkLength(l) / 2.0);
    const int32_t lx = w.lastFixX, ly = w.lastFixY;
    const int r = tmq_gd_Update(&g.engine);
    const TmqLocOutput& o = g.matched.output;
    if (std::abs(o.x - lx) < 50 && std::abs(o.y - ly) < 50) continue;  // too close to the last fix
    if (k + 1 == links && r == -1) break;                              // ended inside its last link
    ASSERT_EQ(r, 0) << "link " << k << " of " << links;
    ++*fixes;
    EXPECT_EQ(ring_entry::cell(*w.ring.first), static_cast<int32_t>(l.cellId)) << k;
    ASSERT_LE(objects.routeCount, kGuideAheadSlots);
    EXPECT_GE(objects.count, objects.routeCount);
    for (int i = 0; i < objects.routeCount; ++i) {
      const TmqGuideObject& a = objects.slots[i];
      EXPECT_GE(a.common.distanceAhead, 0) << k << " " << i;
      if (i > 0) {
        EXPECT_GE(a.common.distanceAhead, objects.slots[i - 1].common.distanceAhead) << k << " " << i;
      }
      if (tmq_gd_IsType7Sub0(&a)) {
        EXPECT_EQ(i, objects.routeCount - 1);
        EXPECT_EQ(a.common.distanceAhead, w.segmentDistances[last_segment]) << k;
      }
    }
    // Nothing ahead within the window shows the far point instead.
    if (objects.routeCount == 0) {
      EXPECT_EQ(objects.slots[kGuideFarPointSlot].common.type, 8) << k;
    }
    EXPECT_LE(w.segmentDistances[last_segment], left + 2) << k;
    left = w.segmentDistances[last_segment];
  }
  const TmqRouteLink& last = g.store.links[static_cast<size_t>(links - 1)];
  g.place_on(static_cast<int32_t>(last.cellId), last.linkIndex, tmq_rp_LinkReverse(last) ? 1 : 0, 1e9);
  tmq_gd_Update(&g.engine);
  EXPECT_EQ(g.cancels, 1);
  EXPECT_EQ(objects.routeCount, 0);
}

void drive_planned_routes(const mapc::MapModel& model, const std::string& tag) {
  const std::string dir = road_data::compile_network(model, tag);
  engine_test::Engine engine(dir, 48 << 20);
  route_graph::Graph graph;
  ASSERT_NO_FATAL_FAILURE(route_graph::read_graph(model, by_length, &graph));
  const std::vector<int32_t> nodes = graph.ends();
  ASSERT_GT(nodes.size(), 100u);
  GuideOnRoute g;
  g.start(3);
  // A short look-ahead, so that the ring is topped up as the vehicle drives.
  ASSERT_EQ(tmq_gd_SetParam(&g.engine, 4, 1000), 0);
  std::mt19937 rng(20261219);
  std::uniform_int_distribution<size_t> pick(0, nodes.size() - 1);
  int driven_routes = 0, long_routes = 0;
  int results[5] = {};  // analysed, not on the route, no exit, route ends, failed
  int service = 0, objects = 0, fixes = 0, maneuvers = 0;
  for (int trial = 0; trial < 24; ++trial) {
    SCOPED_TRACE(trial);
    // Every other route goes through a via point.
    std::vector<TmqMapPoint> points;
    for (int k = 0; k < (trial % 2 ? 3 : 2); ++k) points.push_back(graph.at[nodes[pick(rng)]]);
    // Points whose own roads connect (not placed on the main car network).
    if (!g.plan_points(points) || g.planner.carReachUsed) continue;
    g.cancels = 0;
    tmq_gd_SetArrived(0);
    ASSERT_EQ(tmq_gd_RefillRing(&g.engine, 1), 0);
    TmqRouteRing& ring = g.work->ring;
    scan_objects(g, &objects);
    if (!ring_entry::segment_end(*tmq_gd_RingLast(&ring))) ++long_routes;
    // Every junction the ring holds analyses into branches the route's exit
    // lies in, or is no junction of the route.
    for (int16_t i = 0; i + 1 < ring.count; ++i) {
      TmqRouteRingEntry* e = tmq_gd_RingAt(&ring, i);
      TmqRoadStretch branches[kJunctionMaxBranches];
      int32_t count = 0, chosen = -1;
      TmqRouteRingEntry* exit = nullptr;
      const int r =
          tmq_gd_AnalyseJunction(&g.engine, e, kJunctionMaxBranches, branches, &count, &chosen, &exit, nullptr);
      ++results[r == 0 ? 0 : r == kJunctionNotOnRoute ? 1 : r == kJunctionNoExit ? 2 : r == kJunctionRouteEnds ? 3 : 4];
      // Links of kind 4 (service roads in the compiled data) are walked as
      // connectors inside a junction: a route going on along them finds no
      // branch that holds its exit.
      if (r == -1) {
        const TmqRouteRingEntry* u = tmq_gd_RingAt(&ring, static_cast<int16_t>(i + 1));
        EXPECT_EQ(ring_entry::kind(*u), 4) << "failed at " << i << " of " << ring.count;
        ++service;
      }
      if (r != 0) continue;
      EXPECT_GE(count, chosen == 0 ? 1 : 2) << i;  // a U-turn at a dead end has one
      EXPECT_TRUE(chosen == 0 || chosen == 1) << i;
      EXPECT_EQ(tmq_gd_LinkInStretch(static_cast<uint32_t>(ring_entry::cell(*e)), ring_entry::link(*e), &branches[0]),
                1)
          << i;
      ASSERT_NE(exit, nullptr);
      EXPECT_GT(tmq_gd_RingIndexOf(&ring, exit), i);
      EXPECT_EQ(tmq_gd_EntryInStretch(exit, &branches[chosen]), 1) << i;
      for (int32_t b = 0; b < count; ++b) EXPECT_TRUE(branches[b].turnAngle >= 0 && branches[b].turnAngle < 360);
    }
    // Drive: the middle of each route link in turn, then the route's end.
    int64_t driven = 0;
    const int32_t links = g.store.linksUsed;
    for (int32_t k = 0; k < links; ++k) {
      const TmqRouteLink& l = g.store.links[static_cast<size_t>(k)];
      g.place_on(static_cast<int32_t>(l.cellId), l.linkIndex, tmq_rp_LinkReverse(l) ? 1 : 0,
                 tmq_rp_LinkLength(l) / 2.0);
      int32_t d = 0;
      const int r = g.step(&d);
      if (k + 1 == links && r == -1) break;  // the route ended inside its last link
      ASSERT_EQ(r, 0) << "link " << k << " of " << links;
      ASSERT_GT(ring.count, 0);
      EXPECT_EQ(ring_entry::cell(*ring.first), static_cast<int32_t>(l.cellId)) << k;
      EXPECT_EQ(ring_entry::link(*ring.first), l.linkIndex) << k;
      int32_t sum = 0;
      for (int16_t i = 0; i < ring.count; ++i) sum += ring_entry::length(*tmq_gd_RingAt(&ring, i));
      EXPECT_EQ(ring.length, sum) << k;
      if (k > 0) driven += d;
      // The road name changes within the rest of the route, not before the
      // end of the vehicle's link; the compiled roads are no expressways.
      int64_t rest = 0;
      for (int32_t j = k; j < links; ++j) rest += tmq_rp_LinkLength(g.store.links[static_cast<size_t>(j)]);
      const int32_t to_change = tmq_gd_GetCurrentRoadDistance(&g.engine);
      EXPECT_GE(to_change, ring_entry::length(*ring.first)) << k;
      EXPECT_LE(to_change, rest + 2 * (links - k)) << k;
      EXPECT_EQ(tmq_gd_BuildFacilityList(&g.engine, 0, 3), -1) << k;
    }
    const TmqRouteLink& last = g.store.links[static_cast<size_t>(links - 1)];
    g.place_on(static_cast<int32_t>(last.cellId), last.linkIndex, tmq_rp_LinkReverse(last) ? 1 : 0, 1e9);
    int32_t d = 0;
    EXPECT_EQ(g.step(&d), -1);
    EXPECT_EQ(g.cancels, 1);
    EXPECT_EQ(tmq_gd_IsArrived(), 1);
    // Each leg's end was passed in turn.
    for (int32_t s = 0; s + 1 < g.store.head.segmentCount; ++s)
      EXPECT_EQ(tmq_rp_SegLegState(g.store.segments[static_cast<size_t>(s)]), 1) << s;
    // The distances driven add up to the route between the middles of its
    // first and last links.
    const double first_half = tmq_rp_LinkLength(g.store.links[0]) / 2.0;
    const TmqRouteSegment& tail = g.store.segments[static_cast<size_t>(g.store.head.segmentCount - 1)];
    const double last_left = tail.lastLinkDriven - tmq_rp_LinkLength(last) / 2.0;
    EXPECT_NEAR(static_cast<double>(driven), static_cast<double>(route_metres(g.store)) - first_half - last_left,
                2.0 * links + 2);
    g.store.valid = 1;
    for (int32_t s = 0; s < g.store.head.segmentCount; ++s) tmq_rp_MarkSegmentState(&g.store, s, 0);
    ASSERT_NO_FATAL_FAILURE(page_maneuvers(g, &maneuvers));
    ASSERT_NO_FATAL_FAILURE(follow_with_updates(g, &fixes));
    ASSERT_EQ(tmq_gd_SetParam(&g.engine, 4, 1000), 0);  // the update raised it to 3000
    g.store.valid = 1;
    ++driven_routes;
  }
  EXPECT_GE(driven_routes, 12);
  // Most links of a route end at a junction of the route; none fails to read.
  EXPECT_GT(results[0], 100);
  EXPECT_EQ(results[4], service) << results[0] << " analysed, " << results[1] << " not on the route, " << results[2]
                                 << " without exit, " << results[3] << " at the end";
  EXPECT_GE(long_routes, 1);
  EXPECT_GT(objects, driven_routes);  // most routes turn somewhere
  EXPECT_GT(fixes, 100);
  EXPECT_GT(maneuvers, driven_routes);  // most routes turn somewhere
}

TEST(ShaTinDrive, RingFollowsPlannedRoutesToTheirEnd) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  mapc::MapModel model;
  mapc::OsmReadStats rs;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), model, rs, err)) << err;
  drive_planned_routes(model, "guide_shatin");
}

TEST(MonacoDrive, RingFollowsPlannedRoutesToTheirEnd) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  mapc::MapModel model;
  ASSERT_NO_FATAL_FAILURE(road_data::read_monaco(&model));
  drive_planned_routes(model, "guide_monaco");
}

}  // namespace
#endif
