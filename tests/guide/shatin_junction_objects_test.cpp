// Guidance objects at real motorway junctions of compiled Sha Tin: exit 12A
// of Sha Tin Road (OSM node 581848437), where three lanes (`lanes=3` on way
// 256266057) split into the motorway going on (way 256266058, two lanes) and
// the slip road to Fo Tan (way 45656628) leaving on the left, and the merge
// of the slip road 116287561 onto the motorway at node 574412290. The
// extract carries no `turn:lanes`; the approach gets the arrows its lane
// count and the exit's side give (`slight_left|through|through`) before it
// is compiled. What the objects must show is read from the OSM here, apart
// from the compiled data.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "support/shared_data.h"

#ifdef NAVI_HAVE_MAPC
#include "dal/aux_db.h"
#include "dal/aux_db/picture_files.h"
#include "guide/guide_update.h"
#include "guide/lane_info.h"
#include "guide/object_queries.h"
#include "guide/object_scan.h"
#include "guide/object_upkeep.h"
#include "guide_rig.h"
#include "mapc/junction_pictures.h"
#include "mapc/osm_reader.h"
#include "mapc/osm_tags.h"

namespace {

using guide_test::GuideOnRoute;

// From the OSM: the exit node, the merge node and the lane count of the
// approach.
constexpr double kExitLat = 22.3836817, kExitLon = 114.2014123;
constexpr double kMergeLat = 22.3809709, kMergeLon = 114.2006318;
constexpr int kApproachLanes = 3;
constexpr int64_t kUpstreamWay = 45247521, kApproachWay = 256266057, kMotorwayOn = 256266058, kSlipRoad = 45656628, kEntryRamp = 116287561;

TmqMapPoint at(double lat, double lon) {
  return {static_cast<int32_t>(std::lround(lon * 3600000.0)), static_cast<int32_t>(std::lround(lat * 3600000.0))};
}
double metres(TmqMapPoint a, int32_t x, int32_t y) { return tmq_geo_MapDistance(a.x, a.y, x, y); }

const mapc::Road* road_of(const mapc::MapModel& m, int64_t way) {
  for (const mapc::Road& r : m.roads)
    if (r.source_id == way) return &r;
  return nullptr;
}

struct ShaTin {
  mapc::MapModel model;
  std::string dir;
  std::unique_ptr<engine_test::Engine> engine;
  bool ok = false;
  ShaTin() {
    mapc::OsmReadStats rs;
    std::string err;
    if (!mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), model, rs, err)) return;
    for (mapc::Road& r : model.roads) {
      if (r.source_id != kApproachWay) continue;
      EXPECT_EQ(r.lanes.forward, kApproachLanes);
      r.lanes.forward_arrows = {mapc::kArrowSlightLeft, mapc::kArrowThrough, mapc::kArrowThrough};
    }
    dir = road_data::compile_network(model, "guide_shatin_junctions");
    engine = std::make_unique<engine_test::Engine>(dir, 48 << 20);
    // The picture reader at the size of the compiled junction pictures, as
    // the map module sets it up.
    tmq_dal_junction_cache_clear();
    ok = tmq_dal_init_picture_reader(mapc::kPictureWidth, mapc::kPictureHeight) == 0;
  }
  ~ShaTin() {
    tmq_dal_junction_cache_clear();
    if (engine) tmq_dal_close_picture_reader(tmq_dal_current());
  }
};

// The route objects ahead of the route's start, as the object scan builds
// them one after the other.
std::vector<TmqGuideObject> objects_ahead(GuideOnRoute& g) {
  std::vector<TmqGuideObject> out;
  TmqGuideObjects& slots = g.work->objects;
  tmq_gd_ResetObjects(&slots);
  for (int i = 0; i < 40; ++i) {
    TmqGuideObject o;
    if (tmq_gd_BuildNextObject(&g.engine, &o) != 0) break;
    out.push_back(o);
    // The scan goes on behind the last object in slot 0.
    slots.slots[0] = o;
    slots.routeCount = slots.count = 1;
    if (tmq_gd_IsType7Sub0(&o)) break;
  }
  tmq_gd_ResetObjects(&slots);
  return out;
}

const TmqGuideObject* object_near(const std::vector<TmqGuideObject>& objects, TmqMapPoint p, double within) {
  for (const TmqGuideObject& o : objects)
    if (o.common.type != 7 && metres(p, o.common.x, o.common.y) <= within) return &o;
  return nullptr;
}

bool plan(GuideOnRoute& g, const mapc::MapModel& m, int64_t from_way, size_t from_point, int64_t to_way) {
  const mapc::Road* a = road_of(m, from_way);
  const mapc::Road* b = road_of(m, to_way);
  if (a == nullptr || b == nullptr) return false;
  const mapc::MapPoint s = a->points[from_point], e = b->points[b->points.size() - 2];
  if (!g.plan_points({{s.x, s.y}, {e.x, e.y}})) return false;
  tmq_gd_SetArrived(0);
  return tmq_gd_RefillRing(&g.engine, 1) == 0;
}

class ShaTinJunctions : public ::testing::Test {
 protected:
  // The data set is compiled once, by the first test that runs.
  static void TearDownTestSuite() {
    delete data;
    data = nullptr;
  }
  void SetUp() override {
    NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
    if (data == nullptr) data = new ShaTin();
    ASSERT_TRUE(data != nullptr && data->ok);
    g.start(3);
  }
  static ShaTin* data;
  GuideOnRoute g;
};
ShaTin* ShaTinJunctions::data = nullptr;

// Taking exit 12A: a junction view from the map's junction pictures at the
// exit node, speaking for the fast-road exit inside it, shown as the slight
// left turn its picture's code gives, with the leftmost lane leading onto
// the route.
TEST_F(ShaTinJunctions, ExitGivesJunctionViewWithExitAndLanes) {
  ASSERT_TRUE(plan(g, data->model, kApproachWay, 1, kSlipRoad));
  const std::vector<TmqGuideObject> objects = objects_ahead(g);
  const TmqGuideObject* v = object_near(objects, at(kExitLat, kExitLon), 3.0);
  ASSERT_NE(v, nullptr) << objects.size() << " objects";
  EXPECT_EQ(v->common.type, 8);
  EXPECT_EQ(guide_object::sub_kind(v->common), 1);
  EXPECT_EQ(v->common.maneuver, 1);
  ASSERT_GE(v->subCount, 1);
  EXPECT_EQ(v->subs[0].common.type, 5);  // the fast-road exit
  EXPECT_EQ(guide_object::sub_kind(v->subs[0].common), 0);
  EXPECT_EQ(guide_object::first_code(v->common), 6);  // slight left, as the slip road leaves
  // The view names the junction whose picture the map data holds.
  TmqJunctionView view;
  EXPECT_EQ(tmq_dal_get_junction_picture(static_cast<int32_t>(v->viewKeys[0].picture),
                                         static_cast<int32_t>(v->viewKeys[1].picture),
                                         static_cast<int32_t>(v->viewWord), &view),
            0);
  EXPECT_GT(view.picture_id, 0);
  const TmqGuideLanes& l = v->common.lanes;
  ASSERT_EQ(l.count, kApproachLanes);
  EXPECT_EQ(l.lanes[0], 0x80 | 8);  // slight left, onto the route
  EXPECT_EQ(l.lanes[1], 1);
  EXPECT_EQ(l.lanes[2], 1);
  EXPECT_EQ(l.code, 3);  // keeps left
}

// Going on along the motorway: no view (the picture serves the exit) and
// no turn, but a lane hint at the exit node whose lanes onto the route are
// the two through lanes.
TEST_F(ShaTinJunctions, MotorwayOnGivesLaneHint) {
  ASSERT_TRUE(plan(g, data->model, kApproachWay, 1, kMotorwayOn));
  const std::vector<TmqGuideObject> objects = objects_ahead(g);
  const TmqGuideObject* h = object_near(objects, at(kExitLat, kExitLon), 3.0);
  ASSERT_NE(h, nullptr) << objects.size() << " objects";
  EXPECT_EQ(h->common.type, 8);
  EXPECT_EQ(guide_object::sub_kind(h->common), 7);
  EXPECT_EQ(h->common.direction, 0);  // straight on
  const TmqGuideLanes& l = h->common.lanes;
  ASSERT_EQ(l.count, kApproachLanes);
  EXPECT_EQ(l.lanes[0], 8);
  EXPECT_EQ(l.lanes[1], 0x80 | 1);
  EXPECT_EQ(l.lanes[2], 0x80 | 1);
  EXPECT_EQ(l.code, 1);
}

// From the slip road onto the motorway: a fast-road entry where the ramp
// meets it.
TEST_F(ShaTinJunctions, RampGivesFastRoadEntry) {
  ASSERT_TRUE(plan(g, data->model, kEntryRamp, 1, kApproachWay));
  const std::vector<TmqGuideObject> objects = objects_ahead(g);
  const TmqGuideObject* e = object_near(objects, at(kMergeLat, kMergeLon), 3.0);
  ASSERT_NE(e, nullptr) << objects.size() << " objects";
  EXPECT_EQ(e->common.type, 4);
  EXPECT_EQ(guide_object::sub_kind(e->common), 0);
  EXPECT_EQ(e->common.maneuver, 1);
}

// Driving towards exit 12A fix by fix from 1.1 km before it. The shortest
// route leaves the motorway at exit 12 and comes back onto it by the slip
// road 116287561, so the active objects are that exit (type 5), the entry
// where the slip road back starts (type 4), the junction view of exit 12A and
// the destination. The view is shown once the vehicle is within the range
// the gap from the entry leaves (at most 1000 m on a fast road), with the
// lanes of the approach, the exit's lane the leftmost.
TEST_F(ShaTinJunctions, DriveShowsTheViewAndLanesBeforeTheExit) {
  ASSERT_TRUE(plan(g, data->model, kUpstreamWay, 1, kSlipRoad));
  g.matched.output.status = 0;
  ASSERT_EQ(tmq_gd_Restart(&g.engine), 0);
  const TmqMapPoint exit = at(kExitLat, kExitLon);
  int shown = 0, lanes_shown = 0, hidden = 0;
  std::vector<int> seen;
  int32_t max_shown = 0, min_hidden = INT32_MAX;  // distances ahead
  for (int32_t k = 0; k < g.store.linksUsed; ++k) {
    const TmqRouteLink& l = g.store.links[static_cast<size_t>(k)];
    for (double part : {0.25, 0.75}) {
      g.place_on(static_cast<int32_t>(l.cellId), l.linkIndex, tmq_rp_LinkReverse(l) ? 1 : 0,
                 tmq_rp_LinkLength(l) * part);
      if (tmq_gd_Update(&g.engine) != 0) continue;
      TmqGuideObject* a = nullptr;
      if (tmq_gd_GetActiveObject(&g.engine, &a) != 0) continue;
      if (seen.empty() || seen.back() != a->common.type) seen.push_back(a->common.type);
      if (metres(exit, a->common.x, a->common.y) > 3.0) continue;  // behind the exit
      ASSERT_EQ(a->common.type, 8);
      ASSERT_EQ(guide_object::sub_kind(a->common), 1);
      const double to_exit = metres(exit, g.matched.output.x, g.matched.output.y);
      const int in_range = tmq_gd_NextObjectInRange(&g.engine);
      if (in_range == 4) {
        ++shown;
        max_shown = std::max(max_shown, a->common.distanceAhead);
        EXPECT_LE(a->common.distanceAhead, 1000);
        EXPECT_NEAR(a->common.distanceAhead, to_exit, 60.0);
      } else {
        min_hidden = std::min(min_hidden, a->common.distanceAhead);
        ++hidden;
      }
      TmqGuideLanes lanes;
      if (tmq_gd_GetActiveLaneInfo(&g.engine, &lanes) == 0) {
        ++lanes_shown;
        EXPECT_EQ(lanes.count, kApproachLanes);
        EXPECT_EQ(lanes.lanes[0], 0x80 | 8);
        EXPECT_LE(a->common.distanceAhead, 1050);
      }
    }
  }
  EXPECT_GT(shown, 0);
  EXPECT_GT(hidden, 0);
  EXPECT_LT(max_shown, min_hidden);  // shown once near, never before
  EXPECT_EQ(seen, (std::vector<int>{5, 4, 8, 7}));
  EXPECT_GT(lanes_shown, 0);
}

// On foot the same routes give no fast-road objects and no lane hints.
TEST_F(ShaTinJunctions, WalkingGivesNoFastRoadObjectsOrLaneHints) {
  for (int64_t to : {kSlipRoad, kMotorwayOn}) {
    SCOPED_TRACE(to);
    ASSERT_TRUE(plan(g, data->model, kUpstreamWay, 1, to));
    g.work->runMode = 1;
    const std::vector<TmqGuideObject> objects = objects_ahead(g);
    EXPECT_FALSE(objects.empty());
    for (const TmqGuideObject& o : objects) {
      EXPECT_TRUE(o.common.type != 4 && o.common.type != 5 && o.common.type != 6 && o.common.type != 10)
          << int(o.common.type);
      EXPECT_FALSE(o.common.type == 8 && guide_object::sub_kind(o.common) == 7);
    }
    g.work->runMode = 0;
  }
}

}  // namespace

#endif  // NAVI_HAVE_MAPC
