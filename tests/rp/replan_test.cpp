// Re-planning from the vehicle's position over drawn road networks: modes 1
// and 2, passed legs, detours, and failures that leave the held route and the
// request copy whole; the backup store and the continuation count it uses.
#include "rp/plan/replan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "rp/plan/leg_ends.h"
#include "rp/plan/route_backup.h"

#ifdef NAVI_HAVE_MAPC
#include "road_data_util.h"
#include "support/drawn_map.h"
#endif

namespace {

TEST(RouteBackup, PathIsBoundedAndDistancesByClass) {
  char path[kRpBackupPathCapacity];
  EXPECT_EQ(tmq_rp_BackupPath("/data", path, sizeof path), 0);
  EXPECT_STREQ(path, "/data/BkRoute.qvd");
  const std::string long_root(200, 'r');
  char guarded[kRpBackupPathCapacity + 4];
  std::memset(guarded, 'x', sizeof guarded);
  EXPECT_EQ(tmq_rp_BackupPath(long_root.c_str(), guarded, kRpBackupPathCapacity), -1);
  EXPECT_EQ(guarded[0], '\0');
  EXPECT_EQ(guarded[kRpBackupPathCapacity], 'x');  // nothing written past the capacity
  EXPECT_EQ(tmq_rp_ReplanDistance(0), 1500000);
  EXPECT_EQ(tmq_rp_ReplanDistance(1), 1200000);
  EXPECT_EQ(tmq_rp_ReplanDistance(2), 750000);
}

#ifdef NAVI_HAVE_MAPC
using road_data::DrawnEngine;

TmqMapPoint at(const DrawnEngine& d, char c) { return {d.set.at(c).x, d.set.at(c).y}; }

struct Fixture {
  std::unique_ptr<DrawnEngine> d;
  TmqRouteStore store;
  TmqRpPlanner planner;
  std::vector<int32_t> codes;
  explicit Fixture(const drawn::DrawnMap& map, int32_t waypoints = 2) : d(std::make_unique<DrawnEngine>(map)) {
    tmq_rp_InitRouteStore(&store, waypoints);
    EXPECT_EQ(tmq_rp_Init(&planner, &store), 0);
    planner.progress = [](void* c, int32_t code) { static_cast<std::vector<int32_t>*>(c)->push_back(code); };
    planner.progressContext = &codes;
  }
  int32_t plan(char start, std::vector<char> points) {
    TmqRpRequest r;
    r.start = at(*d, start);
    for (char c : points) r.points.push_back(at(*d, c));
    r.preferenceFlags = kRpFlagPlainLength;
    return tmq_rp_Plan(&planner, &r);
  }
  // The vehicle at node `node`, matched on the link toward `toward`.
  void vehicle(char node, char toward, uint8_t match_class = 0) {
    const DrawnEngine::Link l = d->link(node, toward);
    planner.position =
        TmqRpMatchedPos{at(*d, node).x, at(*d, node).y, l.link, l.cell, 90, match_class, l.direction == 1};
  }
  // The vehicle at node `node`, matched on the link nearest to it.
  void vehicle_at(char node) {
    TmqRpLegEnd e;
    ASSERT_EQ(tmq_rp_FindLegEnd(2, at(*d, node).x, at(*d, node).y, 0, kRpFlagPlainLength, &e), 0);
    planner.position = TmqRpMatchedPos{e.x, e.y, e.link, e.cellId, 90, 0, false};
  }
  std::vector<std::pair<uint32_t, int16_t>> links() const {
    std::vector<std::pair<uint32_t, int16_t>> out;
    for (int32_t i = 0; i < store.head.segmentCount; ++i)
      for (int32_t k = 0; k < tmq_rp_SegLinkCount(store.segments[i]); ++k) {
        const TmqRouteLink& l = store.links[store.segments[i].firstLink + k];
        out.emplace_back(l.cellId, l.linkIndex);
      }
    return out;
  }
};

const char* kBlock = R"(
      a----b----c    g----h
      |         |
      d----e----f
)";

// Mode 1 replaces the current leg from the vehicle and keeps the later legs;
// passed legs are dropped with their request points.
TEST(Replan, Mode1KeepsLaterLegsAndDropsPassedOnes) {
  Fixture f{drawn::DrawnMap(kBlock)};
  ASSERT_TRUE(f.d->engine);
  ASSERT_EQ(f.plan('a', {'c', 'e'}), 0);
  const TmqRouteSegment later = f.store.segments[1];
  const TmqRouteLink later_first = f.store.links[later.firstLink];
  f.vehicle('d', 'e');
  f.codes.clear();
  ASSERT_EQ(tmq_rp_ReplanMode1(&f.planner), 0);
  EXPECT_EQ(f.codes.front(), 1);
  EXPECT_EQ(f.codes.back(), 2);
  ASSERT_EQ(f.store.head.segmentCount, 2);
  EXPECT_EQ(f.store.segments[0].startX, at(*f.d, 'd').x);
  EXPECT_EQ(f.store.segments[0].endX, at(*f.d, 'c').x);
  EXPECT_EQ(tmq_rp_SegLinkCount(f.store.segments[1]), tmq_rp_SegLinkCount(later));
  EXPECT_EQ(f.store.links[f.store.segments[1].firstLink].linkIndex, later_first.linkIndex);
  EXPECT_EQ(f.store.segments[1].firstLink, tmq_rp_SegLinkCount(f.store.segments[0]));
  EXPECT_EQ(f.planner.copy.points.size(), 2u);

  // The first leg passed: one leg from the vehicle to the destination.
  tmq_rp_SetSegLegState(f.store.segments[0], 1);
  f.vehicle('b', 'c');
  ASSERT_EQ(tmq_rp_Replan(&f.planner, 1), 0);
  EXPECT_EQ(f.store.head.segmentCount, 1);
  EXPECT_EQ(f.planner.copy.points.size(), 1u);
  EXPECT_EQ(f.store.segments[0].startX, at(*f.d, 'b').x);
  EXPECT_EQ(f.store.segments[0].endX, at(*f.d, 'e').x);
}

// Failures keep the held route and the request copy: a vehicle on a road
// cut off from the route, a cancel, a vehicle matched on the route.
TEST(Replan, FailuresKeepTheHeldRoute) {
  Fixture f{drawn::DrawnMap(kBlock)};
  ASSERT_TRUE(f.d->engine);
  ASSERT_EQ(f.plan('a', {'c', 'e'}), 0);
  const auto before = f.links();
  const struct {
    const char* what;
    char node, toward;
    uint8_t match_class;
    bool cancel;
    int32_t status, last_code;
  } cases[] = {
      {"island", 'g', 'h', 0, false, kRpNoRoute, 0},
      {"cancelled", 'd', 'e', 0, true, kRpCancelled, 10},
      {"on the route", 'd', 'e', 1, false, 0, -1},
  };
  for (const auto& c : cases) {
    f.vehicle(c.node, c.toward, c.match_class);
    f.codes.clear();
    if (c.cancel) {
      f.planner.progress = [](void* self, int32_t code) {
        auto* fx = static_cast<Fixture*>(self);
        fx->codes.push_back(code);
        if (code == kRpProgressLegStarted) tmq_rp_RequestCancel(&fx->planner);
      };
      f.planner.progressContext = &f;
    }
    EXPECT_EQ(tmq_rp_ReplanMode1(&f.planner), c.status) << c.what;
    EXPECT_EQ(f.links(), before) << c.what;
    EXPECT_EQ(f.store.head.segmentCount, 2) << c.what;
    EXPECT_EQ(f.store.valid, 1) << c.what;
    EXPECT_EQ(f.planner.copy.points.size(), 2u) << c.what;
    if (c.last_code >= 0) {
      ASSERT_FALSE(f.codes.empty()) << c.what;
      EXPECT_EQ(f.codes.back(), c.last_code) << c.what;
    } else {
      EXPECT_TRUE(f.codes.empty()) << c.what;
    }
  }
  // Without a plan there is nothing to re-plan from.
  TmqRouteStore empty;
  tmq_rp_InitRouteStore(&empty, 2);
  TmqRpPlanner fresh;
  tmq_rp_Init(&fresh, &empty);
  EXPECT_EQ(tmq_rp_Replan(&fresh, 1), kRpNoRequest);
}

// Mode 2 far from the leg's end rejoins the old leg at the nearest link end
// and keeps the rest of it; near the end it is mode 1.
TEST(Replan, Mode2RejoinsTheOldLeg) {
  drawn::Options big;
  big.metres_x = 5000, big.metres_y = 5000;
  Fixture f(drawn::DrawnMap(R"(
                v
                |
      a---------b---------c
  )",
                            std::vector<std::pair<std::string, drawn::Road>>{}, big));
  ASSERT_TRUE(f.d->engine);
  ASSERT_EQ(f.plan('a', {'c'}), 0);
  const auto old_links = f.links();
  const TmqMapPoint v = at(*f.d, 'v');
  int32_t rejoin = -1;
  ASSERT_EQ(tmq_rp_FindRejoinLink(&f.store, 0, v.x, v.y, tmq_rp_ReplanDistance(0), &rejoin), 0);
  ASSERT_GE(rejoin, 0);
  ASSERT_LT(rejoin, static_cast<int32_t>(old_links.size()) - 1);  // the rest of the old leg is kept
  const std::vector<std::pair<uint32_t, int16_t>> kept(old_links.begin() + rejoin + 1, old_links.end());
  f.vehicle_at('v');
  ASSERT_EQ(tmq_rp_ReplanMode2(&f.planner), 0);
  ASSERT_EQ(f.store.head.segmentCount, 1);
  const auto links = f.links();
  ASSERT_GT(links.size(), kept.size());
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), links.end() - kept.size()));
  // The new leg starts on the side road and drives none of the old leg's links from a to b.
  EXPECT_EQ(std::count(old_links.begin(), old_links.end(), links[0]), 0);
  EXPECT_EQ(std::count(links.begin(), links.end(), old_links[0]), 0);
  EXPECT_EQ(f.store.segments[0].endX, at(*f.d, 'c').x);
  EXPECT_EQ(f.store.linksUsed, static_cast<int16_t>(links.size()));
  int32_t index = 0;
  EXPECT_EQ(tmq_rp_FindRejoinLink(&f.store, 0, at(*f.d, 'v').x, at(*f.d, 'v').y - 3000000, 1000, &index),
            kRpNoRouteLinkNear);
  EXPECT_EQ(index, -1);
}

// A detour avoids the link behind the next junction ahead; a full detour
// list is emptied before another entry goes in.
TEST(Replan, DetourAvoidsTheLinkBehindTheJunction) {
  Fixture f(drawn::DrawnMap(R"(
      a----b----c
           |    |
           d----e
  )"));
  ASSERT_TRUE(f.d->engine);
  ASSERT_EQ(f.plan('a', {'c'}), 0);
  const DrawnEngine::Link bc = f.d->link('b', 'c');
  f.vehicle('a', 'b');
  EXPECT_EQ(tmq_rp_ReplanFromRoute(&f.planner), -1);  // not matched on the route
  f.planner.position.matchClass = 1;
  ASSERT_EQ(tmq_rp_ReplanFromRoute(&f.planner), 0);
  EXPECT_EQ(f.planner.detours.count, 1);
  EXPECT_EQ(f.planner.detours.active, 0);
  for (const auto& l : f.links()) EXPECT_FALSE(l.first == static_cast<uint32_t>(bc.cell) && l.second == bc.link);
  EXPECT_TRUE(f.planner.search.marks.empty());

  ASSERT_EQ(f.plan('a', {'c'}), 0);
  f.planner.detours.count = kRpDetourCapacity;
  ASSERT_EQ(tmq_rp_ReplanFromRoute(&f.planner), 0);
  EXPECT_EQ(f.planner.detours.count, 1);
}

// The vehicle halfway along a-b, driving towards a against the link's
// digitised direction, re-plans to b, behind it. The new route leaves the
// link the way the vehicle drives it, round the block, instead of starting
// with a turn on the spot back to b.
//
//      a<---- vehicle ----b
//      |                  |
//      c------------------d
TEST(Replan, TheNewRouteLeavesTheVehiclesLinkTheWayItDrives) {
  Fixture f(drawn::DrawnMap(R"(
      a--------------------b
      |                    |
      c--------------------d
  )"));
  ASSERT_TRUE(f.d->engine);
  ASSERT_EQ(f.plan('c', {'b'}), 0);
  const DrawnEngine::Link ab = f.d->link('b', 'a');
  ASSERT_EQ(ab.direction, 1) << "a-b is digitised from a to b";
  const TmqMapPoint a = at(*f.d, 'a'), b = at(*f.d, 'b');
  f.planner.position = TmqRpMatchedPos{(a.x + b.x) / 2, (a.y + b.y) / 2, ab.link, ab.cell, 270, 0, true};
  ASSERT_EQ(tmq_rp_ReplanMode1(&f.planner), 0);
  ASSERT_EQ(f.store.head.segmentCount, 1);
  const TmqRouteLink& first = f.store.links[f.store.segments[0].firstLink];
  EXPECT_EQ(first.cellId, static_cast<uint32_t>(ab.cell));
  EXPECT_EQ(first.linkIndex, ab.link);
  EXPECT_TRUE(tmq_rp_LinkReverse(first));  // towards a, as the vehicle drives
  // Round by c and d: more than the 100 m back to b.
  int32_t metres = 0;
  for (int32_t k = 0; k < tmq_rp_SegLinkCount(f.store.segments[0]); ++k)
    metres += tmq_rp_LinkLength(f.store.links[f.store.segments[0].firstLink + k]);
  EXPECT_GT(metres, 400);

  // Driving along the link, towards b: both ways are open and the route goes
  // straight on to b.
  const DrawnEngine::Link ba = f.d->link('a', 'b');
  f.planner.position = TmqRpMatchedPos{(a.x + b.x) / 2, (a.y + b.y) / 2, ba.link, ba.cell, 90, 0, false};
  ASSERT_EQ(f.plan('c', {'b'}), 0);
  ASSERT_EQ(tmq_rp_ReplanMode1(&f.planner), 0);
  EXPECT_EQ(tmq_rp_SegLinkCount(f.store.segments[0]), 1);
  EXPECT_FALSE(tmq_rp_LinkReverse(f.store.links[f.store.segments[0].firstLink]));
}

// Ways on at a link end: a junction, a dead end, and a ring of service roads
// (special links) that must end instead of going round for ever.
TEST(RouteBackup, ContinuationsThroughSpecialLinks) {
  DrawnEngine d(drawn::DrawnMap(R"(
      a----b----c    p----q----r
           |    |         |
           d----e         s
  )",
                                "| nodes | name | class | kind |\n| ab | A | | |\n| bc | R1 | service | 4 |\n"
                                "| ce | R2 | service | 4 |\n| ed | R3 | service | 4 |\n| db | R4 | service | 4 |\n"
                                "| pq | P | | |\n| qr | Q | | |\n| qs | S | | |\n"));
  ASSERT_TRUE(d.engine);
  TmqRpSearch s;
  tmq_rp_InitCostParams(&s.cost, 0);
  const auto ends_at = [&](char from, char to) {
    const DrawnEngine::Link l = d.link(from, to);
    return tmq_rp_CountContinuations(s, true, l.cell, l.link, l.direction == 0 ? 1 : 0);
  };
  EXPECT_EQ(ends_at('p', 'q'), 2);
  EXPECT_EQ(ends_at('q', 'r'), 0);
  EXPECT_EQ(ends_at('a', 'b'), 0);  // the ring leads nowhere but round
  TmqRpLinkRef refs[2];
  int32_t n = 0;
  EXPECT_EQ(tmq_rp_GetConnectedLinks(5, 3, refs, 2, &n), 0);
  EXPECT_EQ(n, 1);
}

TEST(RouteBackup, WorkAreaByMemoryClass) {
  DrawnEngine d{drawn::DrawnMap(kBlock)};
  ASSERT_TRUE(d.engine);
  TmqRouteStore store;
  tmq_rp_InitRouteStore(&store, 2);
  TmqRpPlanner p;
  tmq_rp_Init(&p, &store);
  TmqRpRequest r;
  r.start = at(d, 'a');
  r.points = {at(d, 'e')};
  ASSERT_EQ(tmq_rp_Plan(&p, &r), 0);
  TmqRpWorkArea w;
  ASSERT_EQ(tmq_rp_OpenWorkFile(1, nullptr, &store, &w), 0);
  EXPECT_EQ(w.kind, 0);
  EXPECT_EQ(w.size, tmq_rp_GetRouteBlockSize(&store));
  tmq_rp_CloseWorkFile(&w);
  const std::string dir = ::testing::TempDir() + "rp_backup_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  ASSERT_EQ(tmq_rp_OpenWorkFile(2, dir.c_str(), &store, &w), 0);
  EXPECT_EQ(w.kind, 1);
  tmq_rp_CloseWorkFile(&w);
  EXPECT_TRUE(std::filesystem::exists(dir + "/BkRoute.qvd"));
  EXPECT_EQ(tmq_rp_OpenWorkFile(2, (dir + "/missing/deeper").c_str(), &store, &w), 3);
  std::filesystem::remove_all(dir);
}
#endif

}  // namespace
