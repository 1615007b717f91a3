// Closed roads from the closure writer to the route: a closure listed on road
// b-c is put on the drawn map's link by the writer, written as its closure
// file, built into the road-event table by the engine's own build, and then
// the route's closure check lists b-c while the route uses it, and the route
// search goes round it when closures are avoided.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#ifdef NAVI_HAVE_MAPC
#include "closurec/closure_list.h"
#include "dal/road_events/road_event_table.h"
#include "dal/road_events/road_event_table_build.h"
#include "rp/plan/planner.h"
#include "rp/plan/route_links.h"
#include "road_data_util.h"
#include "support/drawn_map.h"
#include "support/trex_input_fixture.h"

namespace {

using road_data::DrawnEngine;

// a to c: straight over b (120 m), or round by d and e (200 m); b-c is the
// closed road.
//   a-----b-----c
//   |           |
//   d-----------e
const char* const kDrawing = R"(
      a-----b-----c
      |           |
      d-----------e
  )";

constexpr double kUnitsPerDegree = 3600000.0;

struct Planned {
  bool round = false;
  std::vector<TmqRpResultItem> closed;
};

// One planner for every plan, as the route module keeps it: what it has
// read of a cell without the time records must not hide them later.
Planned plan(const DrawnEngine& d, TmqRpPlanner& p, const TmqRouteStore& store, const TmqRpDate& date, bool avoid) {
  tmq_rp_SetDate(&p, &date);
  tmq_rp_SetTimeRestrictions(&p, avoid ? 1 : 0);
  TmqRpRequest r;
  r.start = {d.set.at('a').x, d.set.at('a').y};
  r.points = {{d.set.at('c').x, d.set.at('c').y}};
  r.preferenceFlags = kRpFlagPlainLength;
  EXPECT_EQ(tmq_rp_Plan(&p, &r), 0);
  Planned out;
  int64_t metres = 0;
  for (int32_t i = 0; i < store.linksUsed; ++i) metres += tmq_rp_LinkLength(store.links[i]);
  out.round = metres > 160;
  std::vector<TmqRpResultItem> items(16);
  const int32_t n = tmq_rp_ExtractResult(&p, kRpCheckClosures, items.data(), 16, nullptr);
  EXPECT_GE(n, 0);
  for (int32_t i = 0; i < n; ++i)
    if (items[static_cast<size_t>(i)].marks & kRpMarkClosed) out.closed.push_back(items[static_cast<size_t>(i)]);
  return out;
}

TEST(ClosureRouteCheck, WrittenClosuresAreListedOnTheRouteAndAvoided) {
  DrawnEngine d(drawn::DrawnMap(kDrawing, "| nodes | name |\n| ab | Main |\n| bc | Closed |\n| adec | Ring |\n"));
  ASSERT_TRUE(d.engine);
  const DrawnEngine::Link bc = d.link('b', 'c');
  // The closure listed at the middle of b-c, from March to May 2026.
  const mapc::MapPoint b = d.set.at('b'), c = d.set.at('c');
  std::vector<closurec::ListedClosure> listed;
  std::string error;
  const std::string list = "# the road b-c\n" + std::to_string((b.y + c.y) / 2 / kUnitsPerDegree) + " " +
                           std::to_string((b.x + c.x) / 2 / kUnitsPerDegree) + " 2026-03-01 2026-05-31 1 77\n";
  ASSERT_TRUE(closurec::ParseClosureList(list, &listed, &error)) << error;
  ASSERT_EQ(listed.size(), 1u);
  closurec::PlacedClosure placed;
  ASSERT_TRUE(closurec::PlaceClosure(listed[0], &placed, &error)) << error;
  EXPECT_EQ(placed.cell, bc.cell);
  const std::string input = d.set.dir + "/closure.qvd";
  ASSERT_TRUE(trex_input::write_file(input, closurec::EncodeClosureFile({placed})));
  const int32_t size = tmq_dal_trex_work_size();
  auto mem = std::make_unique<uint64_t[]>(static_cast<size_t>(size) / 8 + 1);
  ASSERT_EQ(tmq_dal_trex_open(mem.get(), size, input.c_str()), 1);
  ASSERT_EQ(tmq_dal_trex_count(mem.get()), 1);
  tmq_dal_trex_collect(mem.get(), nullptr);
  EXPECT_EQ(tmq_dal_trex_refused_years(mem.get()), 0);
  EXPECT_EQ(tmq_dal_trex_close(mem.get()), 1);
  ASSERT_EQ(tmq_dal_open_trex(), 0);
  tmq_dal_install_callbacks(d.engine->work);

  struct Case {
    const char* what;
    TmqRpDate date;
    bool avoid;
    bool round;
    size_t closed;
  };
  const Case cases[] = {
      {"inside the window, closures kept: straight over b-c, listed", {2026, 4, 10}, false, false, 1},
      {"inside the window, closures avoided: round by d and e", {2026, 4, 10}, true, true, 0},
      {"after the window: straight, nothing closed", {2026, 7, 1}, false, false, 0},
  };
  TmqRouteStore store;
  tmq_rp_InitRouteStore(&store, 2);
  TmqRpPlanner planner;
  ASSERT_EQ(tmq_rp_Init(&planner, &store), 0);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Planned p = plan(d, planner, store, k.date, k.avoid);
    EXPECT_EQ(p.round, k.round);
    ASSERT_EQ(p.closed.size(), k.closed);
    if (k.closed == 0) continue;
    EXPECT_EQ(static_cast<int32_t>(p.closed[0].cellId), bc.cell);
    EXPECT_EQ(static_cast<int>((p.closed[0].word >> 2) & 0xFFFF), bc.link);
  }
  tmq_dal_close_trex();
}

// A listed point with no road near it is refused with its line.
TEST(ClosureRouteCheck, APointAwayFromTheRoadsIsRefused) {
  DrawnEngine d(drawn::DrawnMap(kDrawing, "| nodes | name |\n| ab | Main |\n| bc | Closed |\n| adec | Ring |\n"));
  ASSERT_TRUE(d.engine);
  closurec::ListedClosure far;
  far.lat = d.set.at('a').y / kUnitsPerDegree + 0.05;
  far.lon = d.set.at('a').x / kUnitsPerDegree;
  far.line = 3;
  closurec::PlacedClosure placed;
  std::string error;
  EXPECT_FALSE(closurec::PlaceClosure(far, &placed, &error));
  EXPECT_EQ(error.rfind("line 3:", 0), 0u) << error;
}

}  // namespace
#endif
