// The link a road was entered from, looked for at the road's node behind the
// vehicle: found on the match trail, it gives the junction the matcher weighs the
// crossing from again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loc/match/link_end_tests.h"
#include "loc/match/link_fetch.h"
#include "loc/match/link_reader.h"
#include "loc/match/road_trails.h"

#ifdef NAVI_HAVE_MAPC
#include "road_data_util.h"

namespace {

using road_data::DrawnEngine;

// a-b one way towards b, b-c both ways, b-d one way away from b (or, `south`
// "-1", towards b).
DrawnEngine Junction(const char* south) {
  return DrawnEngine{drawn::DrawnMap(R"(
    a---------------b---------------c
                    |
                    |
                    d
  )",
                                     std::string(R"(
    | nodes | name  | oneway |
    | ab    | In    | yes    |
    | bc    | On    |        |
    | bd    | South | )") + south + " |\n")};
}

TmqLocTrail TrailOf(std::vector<std::pair<DrawnEngine::Link, int>> entries) {
  TmqLocTrail t{};
  for (const auto& [l, dir] : entries)
    t.refs[t.count++] = TmqLinkRef{static_cast<uint32_t>(l.link) | static_cast<uint32_t>(dir) << 16, l.cell};
  return t;
}

TEST(EntryBehind, TheWayInOnTheTrailAtANodeWithAnotherWay) {
  DrawnEngine net = Junction("yes");
  ASSERT_NE(net.engine, nullptr);
  const DrawnEngine::Link ab = net.link('a', 'b'), bc = net.link('b', 'c');
  // b as the compiled map has it: b-c's first point.
  TmqLocLinkInfo info;
  ASSERT_EQ(tmq_loc_ReadLinkShape(bc.cell, static_cast<int16_t>(bc.link), &info, 0, nullptr, nullptr), 0);
  const TmqMapPoint bp = info.start, far{0, 0};
  struct Case {
    const char* what;
    int16_t travel;  // on b-c
    TmqLocTrail trail;
    TmqMapPoint behind;  // the node last anchored
    int want;
  };
  const Case cases[] = {
      {"entered from a-b, travelling to b", 1, TrailOf({{ab, 1}}), far, 1},
      {"a-b on the trail the other way", 1, TrailOf({{ab, 0}}), far, 0},
      {"nothing on the trail", 1, TrailOf({}), far, 0},
      {"b was the node last anchored", 1, TrailOf({{ab, 1}}), bp, 0},
      {"towards b: the node behind is c, a dead end", 0, TrailOf({{ab, 1}}), far, 0},
  };
  for (const Case& c : cases) {
    int16_t node = -1;
    TmqMapPoint at{};
    TmqLinkRef entry{};
    EXPECT_EQ(tmq_loc_FindEntryLinkBehind(bc.cell, static_cast<int16_t>(bc.link), c.travel, c.trail, c.behind, &node,
                                          &at, &entry),
              c.want)
        << c.what;
    if (c.want != 1) continue;
    EXPECT_EQ(node, info.startNode) << c.what;
    EXPECT_TRUE(at.x == bp.x && at.y == bp.y) << c.what;
    EXPECT_EQ(static_cast<int>(entry.code & 0xFFFF), ab.link) << c.what;
    EXPECT_EQ(entry.cell_id, ab.cell) << c.what;
    EXPECT_EQ(tmq_loc_RefTravel(entry), 1) << c.what;  // one way, start to end
    EXPECT_EQ((entry.code >> 16) & 7, 1u) << c.what;   // travelled into b along it
  }
}

// Both other links bring traffic into b and none leads away: there is no other
// way, so no junction, whatever the trail holds.
TEST(EntryBehind, NoOtherWayAtTheNode) {
  DrawnEngine net = Junction("-1");
  ASSERT_NE(net.engine, nullptr);
  const DrawnEngine::Link ab = net.link('a', 'b'), bc = net.link('b', 'c'), bd = net.link('b', 'd');
  int16_t node = -1;
  TmqMapPoint at{};
  TmqLinkRef entry{};
  EXPECT_EQ(tmq_loc_FindEntryLinkBehind(bc.cell, static_cast<int16_t>(bc.link), 1, TrailOf({{ab, 1}, {bd, 0}, {bd, 1}}),
                                        TmqMapPoint{0, 0}, &node, &at, &entry),
            0);
}

}  // namespace
#endif
