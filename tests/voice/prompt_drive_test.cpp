// Prompts chosen for guidance objects built from routes planned on drawn
// maps and on compiled Sha Tin and Monaco: the objects are scanned from the
// route's start, scheduled at the road level of their ring entries, and the
// vehicle drives towards them in small steps at chosen speeds; each step
// asks the selection for the active object's due prompt, and a passed object
// is retired and the next one scanned, as the per-fix update does.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/shared_data.h"

#ifdef NAVI_HAVE_MAPC
#include "guide/object_scan.h"
#include "guide_rig.h"
#include "mapc/osm_reader.h"
#include "rp/route_graph.h"
#include "voice/prompt_events.h"

namespace {

using guide_test::GuideOnRoute;
using guide_test::GuideRig;
using namespace prompt_event;

struct Heard {
  int objectType;
  int kind;
  int subKind;
  int32_t start;     // the event's window start (the distance a prompt says)
  int32_t distance;  // the object's distance when it was chosen
};

struct PromptDrive {
  GuideOnRoute& g;
  TmqVoiceGuide vg;
  int32_t driven = 0;
  std::vector<int32_t> builtAt;  // each slot's distance from the start
  std::vector<Heard> heard;
  int passed = 0, announced = 0, destinationsHeard = 0;
  std::vector<bool> heardSlots = std::vector<bool>(kGuideAheadSlots, false);
  bool destinationBuilt = false;  // nothing is scanned behind it

  explicit PromptDrive(GuideOnRoute& rig) : g(rig) {
    vg.guide = &g.engine;
    EXPECT_EQ(tmq_voice_InitPromptTables(&vg), 0);
  }

  TmqGuideObjects& objects() { return g.work->objects; }

  int level_of(const TmqGuideObject& o) {
    const TmqRouteRingEntry* e = tmq_gd_RingAt(&g.work->ring, o.fromRing);
    return e != nullptr ? tmq_gd_RingEntryLevel(e) : 1;
  }

  // Scans the next object into the first free slot and schedules it.
  bool append() {
    TmqGuideObjects& s = objects();
    if (s.routeCount >= kGuideAheadSlots || destinationBuilt) return false;
    TmqGuideObject o;
    if (tmq_gd_BuildNextObject(&g.engine, &o) != 0) return false;
    destinationBuilt = tmq_gd_IsType7Sub0(&o) != 0;
    const int slot = s.routeCount;
    builtAt.resize(static_cast<size_t>(slot + 1));
    builtAt[static_cast<size_t>(slot)] = o.common.distanceAhead;
    // The gap from the last announced object, as the advance sets it.
    o.common.gap = o.common.distanceAhead - driven;
    for (int i = slot - 1; i >= 0; --i)
      if (s.slots[i].common.maneuver != 0) {
        o.common.gap = o.common.distanceAhead - (builtAt[static_cast<size_t>(i)] + s.slots[i].innerLength);
        break;
      }
    o.common.distanceAhead -= driven;
    s.slots[slot] = o;
    s.count = ++s.routeCount;
    const int r = tmq_voice_ScheduleObjectPrompts(&vg, slot, level_of(o));
    EXPECT_EQ(r, 0) << "slot " << slot << " type " << int(o.common.type);
    return true;
  }

  void start() {
    tmq_gd_ResetObjects(&objects());
    vg.startState = TMQ_PROMPT_START_RESTART;
    while (append()) {
    }
  }

  // The objects ahead move up one slot; the next one is scanned.
  void retire_first() {
    TmqGuideObjects& s = objects();
    ++passed;
    if (heardSlots[0]) ++announced;
    if (heardSlots[0] && tmq_gd_IsType7Sub0(&s.slots[0])) ++destinationsHeard;
    heardSlots.erase(heardSlots.begin());
    heardSlots.push_back(false);
    EXPECT_EQ(tmq_voice_RetireObjectEvents(&vg, 0), 0);
    for (int i = 0; i + 1 < s.routeCount; ++i) s.slots[i] = s.slots[i + 1];
    builtAt.erase(builtAt.begin());
    s.count = --s.routeCount;
    append();
  }

  // Drives `metres` in steps, choosing the due prompt at each step.
  void drive(int kmh, int32_t metres, int32_t step) {
    g.matched.output.speed = kmh * 1000;
    for (int32_t d = 0; d < metres && objects().routeCount > 0; d += step) {
      driven += step;
      TmqGuideObjects& s = objects();
      for (int i = 0; i < s.routeCount; ++i) s.slots[i].common.distanceAhead = builtAt[static_cast<size_t>(i)] - driven;
      if (s.slots[0].common.distanceAhead < -step) {
        retire_first();
        continue;
      }
      TmqPromptEvent first, second;
      const int r = tmq_voice_SelectEvent(&vg, 0, 0, 0, &first, &second);
      if (r == 0) continue;
      const TmqGuideObject& o = s.slots[0];
      heard.push_back({o.common.type, kind(first), sub_kind(first), first.start, o.common.distanceAhead});
      heardSlots[0] = true;
      // A joined second object is announced with the first.
      if (r == 2 && slot(second) < kGuideAheadSlots) heardSlots[static_cast<size_t>(slot(second))] = true;
      EXPECT_LE(vg.eventCount, kTmqPromptEventsMax);
    }
  }
};

std::string describe(const std::vector<Heard>& h) {
  std::string s;
  for (const Heard& e : h)
    s += "type " + std::to_string(e.objectType) + " kind " + std::to_string(e.kind) + " sub " +
         std::to_string(e.subKind) + " start " + std::to_string(e.start) + " at " + std::to_string(e.distance) + "\n";
  return s;
}

// A right turn 1200 m ahead on a long main road, then 500 m to the end of a
// side road.
const char* kLongApproach = R"(
    a-----------x---------b
                |
                c
)";
const char* kLongApproachRoads = "| nodes | name | class |\n| axb | Main | primary |\n| xc | Side | |\n";

TEST(DrawnRoutePrompts, TurnAndDestinationAtATableOfSpeeds) {
  drawn::Options wide;
  wide.metres_x = 100;
  wide.metres_y = 500;
  // Heard prompts as (object type, sub-kind, distance said), per speed: an
  // announcement at the start, the windows from 1050 m down, the turn's now
  // prompt, whose distance grows with the speed (the window's 45 m, the
  // speed lead and the primary road's class lead of 12), then the destination
  // 1 km beyond the turn (its announcement from 1 km less its lead of 35).
  const std::vector<std::vector<int>> prompts = {{0, 6, 1200}, {0, 4, 1050}, {0, 3, 550}, {0, 2, 350},
                                                 {0, 1, 150},  {0, 0, 45},   {7, 6, 964}, {7, 3, 550},
                                                 {7, 2, 350},  {7, 1, 150},  {7, 0, 75}};
  const struct {
    int kmh;
    int32_t nowAt;  // where the turn's now prompt is chosen
  } cases[] = {{30, 61}, {50, 56}, {90, 71}, {130, 81}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kmh << " km/h");
    GuideRig g{drawn::DrawnMap(kLongApproach, kLongApproachRoads, wide)};
    ASSERT_TRUE(g.d.engine);
    ASSERT_TRUE(g.plan("ac"));
    ASSERT_EQ(tmq_gd_RefillRing(&g.engine, 1), 0);
    PromptDrive drive(g);
    drive.start();
    ASSERT_GE(g.work->objects.routeCount, 2);
    EXPECT_EQ(g.work->objects.slots[0].common.type, 0);
    EXPECT_EQ(g.work->objects.slots[0].common.direction, kTurnRight);
    drive.drive(c.kmh, 3000, 5);
    SCOPED_TRACE(describe(drive.heard));
    ASSERT_EQ(drive.heard.size(), prompts.size());
    for (size_t i = 0; i < prompts.size(); ++i) {
      EXPECT_EQ(drive.heard[i].objectType, prompts[i][0]) << i;
      EXPECT_EQ(drive.heard[i].subKind, prompts[i][1]) << i;
      EXPECT_NEAR(drive.heard[i].start, prompts[i][2], 10) << i;
    }
    EXPECT_EQ(drive.heard[5].distance, c.nowAt);
    EXPECT_EQ(drive.destinationsHeard, 1);
  }
}

// Over many planned routes: every announced object is heard before it is
// passed, a distance prompt never says less than is left to drive nor more
// than one step beyond it, and the destination is announced on arrival.
void drive_planned_routes(const mapc::MapModel& model, const std::string& tag) {
  const std::string dir = road_data::compile_network(model, tag);
  engine_test::Engine engine(dir, 48 << 20);
  route_graph::Graph graph;
  ASSERT_NO_FATAL_FAILURE(route_graph::read_graph(
      model, [](const uint8_t* net) { return net_entry::length(net); }, &graph));
  const std::vector<int32_t> nodes = graph.ends();
  ASSERT_GT(nodes.size(), 100u);
  GuideOnRoute g;
  g.start(3);
  std::mt19937 rng(20261219);
  std::uniform_int_distribution<size_t> pick(0, nodes.size() - 1);
  const int speeds[] = {30, 60, 100};
  int routes = 0, passed = 0, announced = 0, distancePrompts = 0, arrivals = 0, destinations = 0;
  for (int trial = 0; trial < 18; ++trial) {
    SCOPED_TRACE(trial);
    if (!g.plan_points({graph.at[nodes[pick(rng)]], graph.at[nodes[pick(rng)]]})) continue;
    ASSERT_EQ(tmq_gd_RefillRing(&g.engine, 1), 0);
    const int kmh = speeds[trial % 3];
    PromptDrive drive(g);
    drive.start();
    if (g.work->objects.routeCount == 0) continue;
    ++routes;
    drive.drive(kmh, 8000, 5);
    passed += drive.passed;
    announced += drive.announced;
    destinations += drive.destinationsHeard;
    if (drive.destinationBuilt && g.work->objects.routeCount == 0) ++arrivals;
    for (const Heard& h : drive.heard) {
      if (h.subKind == 0 || h.subKind == 6 || h.kind != TMQ_EVENT_WINDOW) continue;
      ++distancePrompts;
      EXPECT_GE(h.start, h.distance) << describe(drive.heard);
      // A side-road warning aligned with the window may take the step before.
      EXPECT_LE(h.start - h.distance, 10) << describe(drive.heard);
    }
  }
  std::printf("%s: %d routes, %d objects passed, %d announced\n", tag.c_str(), routes, passed, announced);
  EXPECT_GE(routes, 10);
  EXPECT_GT(distancePrompts, routes);
  // An object less than 100 m behind the one before has only a single
  // prompt, which is said joined to the prompt before when the object may be
  // joined (a sharp turn may not); nearly every object is heard.
  EXPECT_GE(announced * 10, passed * 9) << announced << " of " << passed;
  EXPECT_EQ(destinations, arrivals);
}

TEST(ShaTinPrompts, PlannedRoutesAreAnnouncedObjectByObject) {
  NAVI_REQUIRE_SHARED_DATA("osm/shatin.osm.bz2");
  mapc::MapModel model;
  mapc::OsmReadStats rs;
  std::string err;
  ASSERT_TRUE(mapc::read_osm(navi_test::shared_data_path("osm/shatin.osm.bz2"), model, rs, err)) << err;
  drive_planned_routes(model, "voice_shatin");
}

TEST(MonacoPrompts, PlannedRoutesAreAnnouncedObjectByObject) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  mapc::MapModel model;
  ASSERT_NO_FATAL_FAILURE(road_data::read_monaco(&model));
  drive_planned_routes(model, "voice_monaco");
}

}  // namespace
#endif
