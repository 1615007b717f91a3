// Road chains: every link of one road collected across nodes and cell borders.
// Hand-built cells (through the outside cell provider) pin the walk's choices;
// compiled data sets (sketch maps, the synthetic town, Monaco) check that the
// chains the engine collects are whole, unbroken and free of repeats.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "dal/data_files.h"
#include "dal/link_records.h"
#include "dal/road_chain.h"
#include "engine_test_util.h"
#include "road_fixture.h"

namespace {

constexpr int16_t kNorth = 0, kEast = 90 * 64, kSouth = 180 * 64, kWest = 270 * 64;

std::vector<std::pair<int32_t, int>> links_of(const TmqLinkRef* list, int32_t count) {
  std::vector<std::pair<int32_t, int>> v;
  for (int32_t i = 0; i < count; ++i) v.push_back({list[i].cell_id, tmq_link_ref_link(list[i])});
  return v;
}

// The ends of a referenced link in its travel direction.
bool ends_of(const TmqLinkRef& r, TmqMapPoint* from, TmqMapPoint* to) {
  TmqMapPoint pts[4096];
  int32_t n = 4096;
  if (tmq_dal_read_link(tmq_link_ref_link(r), r.cell_id, nullptr, 0, pts, &n) != 0 || n < 1) return false;
  const bool along = tmq_link_ref_direction(r) == 0;
  *from = along ? pts[0] : pts[n - 1];
  *to = along ? pts[n - 1] : pts[0];
  return true;
}

// Each link starts where the one before it ends, and no link comes twice.
void expect_unbroken(const TmqLinkRef* list, int32_t count) {
  std::set<std::pair<int32_t, int>> seen;
  TmqMapPoint prev_to{};
  for (int32_t i = 0; i < count; ++i) {
    EXPECT_TRUE(seen.insert({list[i].cell_id, tmq_link_ref_link(list[i])}).second) << "repeated at " << i;
    TmqMapPoint from, to;
    ASSERT_TRUE(ends_of(list[i], &from, &to)) << i;
    if (i > 0) {
      EXPECT_EQ(from.x, prev_to.x) << "gap before " << i;
      EXPECT_EQ(from.y, prev_to.y) << "gap before " << i;
    }
    prev_to = to;
  }
}

// Two level-1 cells side by side (b east of a) and their level-2 parent.
struct RoadChains : ::testing::Test {
  engine_test::Engine engine{"/nowhere", 1 << 20};
  road_fixture::Cell a, b;
  int32_t ym = 0;
  void SetUp() override {
    const int32_t px = 407700000, py = 83100000;
    a.id = tmq_dal_cell_id_at(1, px, py, nullptr);
    tmq_dal_cell_rect(a.id, &a.x0, &a.y0, &a.x1, &a.y1);
    b.id = tmq_dal_cell_id_at(1, a.x1 + 10, py, nullptr);
    tmq_dal_cell_rect(b.id, &b.x0, &b.y0, &b.x1, &b.y1);
    ym = a.y0 + (a.y1 - a.y0) / 2;
    a.neighbour[1] = b.id;
    b.neighbour[3] = a.id;
  }
  void TearDown() override { road_fixture::remove(); }

  // Road 7 runs west to east: a1-a2-a3 | b1-b2-b3, a3 and b1 on the border.
  // At a2 a branch of road 7 leaves north and road 9 crosses north-south.
  void road_across_border() {
    const int32_t w = a.x1 - a.x0;
    const int16_t a1 = a.add_node(a.x0 + w / 8, ym), a2 = a.add_node(a.x0 + w / 2, ym), a3 = a.add_node(a.x1, ym);
    const int16_t a4 = a.add_node(a.x0 + w / 2, ym + 3000), a5 = a.add_node(a.x0 + w / 2, ym - 3000);
    const int16_t a6 = a.add_node(a.x0 + w / 2 + 50, ym + 3000);
    a.add_link(a1, a2, 7, kEast, kWest);     // 1
    a.add_link(a2, a4, 7, kNorth, kSouth);   // 2: branch, turns off
    a.add_link(a5, a2, 9, kNorth, kSouth);   // 3: other road
    a.add_link(a3, a2, 7, kWest, kEast);     // 4: digitised east to west
    a.add_link(a2, a6, 9, kNorth + 64, kSouth + 64);  // 5: other road, straight on
    a.nodes[static_cast<size_t>(a3 - 1)].border = true;
    a.nodes[static_cast<size_t>(a3 - 1)].side = 1;
    const int16_t b1 = b.add_node(b.x0, ym), b2 = b.add_node(b.x0 + w / 2, ym), b3 = b.add_node(b.x1 - 100, ym);
    b.nodes[static_cast<size_t>(b1 - 1)].border = true;
    b.nodes[static_cast<size_t>(b1 - 1)].side = 3;
    b.nodes[static_cast<size_t>(b1 - 1)].partner = a3;
    a.nodes[static_cast<size_t>(a3 - 1)].partner = b1;
    b.add_link(b1, b2, 7, kEast, kWest);  // 1
    b.add_link(b3, b2, 7, kWest, kEast);  // 2
  }
};

TEST_F(RoadChains, RoadAcrossABorderIsOneChainChosenByHeading) {
  road_across_border();
  road_fixture::install({a, b});
  TmqLinkRef list[16];
  int32_t count = 16;
  ASSERT_EQ(tmq_dal_collect_road_links_in_box(a.id, 7, list, &count, -1), 0);
  // The start link is a's link 1 (first of road 7); forwards it goes east, the
  // list is then turned round, so it reads east to west.
  const std::vector<std::pair<int32_t, int>> want = {{b.id, 2}, {b.id, 1}, {a.id, 4}, {a.id, 1}};
  EXPECT_EQ(links_of(list, count), want);
  // Directions follow travel: b2 digitised west, travelled west: along.
  EXPECT_EQ(tmq_link_ref_direction(list[0]), 0);
  EXPECT_EQ(tmq_link_ref_direction(list[1]), 1);
  EXPECT_EQ(tmq_link_ref_direction(list[2]), 0);
  EXPECT_EQ(tmq_link_ref_direction(list[3]), 1);
  for (int32_t i = 0; i < count; ++i) EXPECT_EQ(tmq_link_ref_level(list[i]), 1);  // road-record flags bits 4-5
  expect_unbroken(list, count);
  EXPECT_EQ(list[4].code, 0u);  // the rest of the list is cleared

  // The same road found from the other cell comes out as the same set.
  count = 16;
  ASSERT_EQ(tmq_dal_collect_road_links_in_box(b.id, 7, list, &count, -1), 0);
  EXPECT_EQ(count, 4);
  expect_unbroken(list, count);
  TmqLinkRef plain[16];
  ASSERT_EQ(tmq_dal_collect_road_links(b.id, 7, plain, 16), 0);
  EXPECT_EQ(links_of(plain, 4), links_of(list, 4));
  EXPECT_EQ(plain[4].code, 0u);
}

TEST_F(RoadChains, BoxEndsTheWalkAtTheFirstLinkWithNoEndInside) {
  road_across_border();
  road_fixture::install({a, b});
  TmqLinkRef list[16];
  int32_t count = 16;
  // b's link 1 starts on the border (inside the grown box), its link 2 lies wholly east of it.
  ASSERT_EQ(tmq_dal_collect_road_links_in_box(a.id, 7, list, &count, 10), 0);
  const std::vector<std::pair<int32_t, int>> want = {{b.id, 1}, {a.id, 4}, {a.id, 1}};
  EXPECT_EQ(links_of(list, count), want);
}

TEST_F(RoadChains, FailuresAndAFullList) {
  road_across_border();
  road_fixture::install({a, b});
  TmqLinkRef list[4];
  int32_t count = 2;
  EXPECT_EQ(tmq_dal_collect_road_links_in_box(a.id, 7, list, &count, -1), kTmqDalNoMemory);
  EXPECT_EQ(count, 2);
  count = 0;
  EXPECT_EQ(tmq_dal_collect_road_links_in_box(a.id, 7, list, &count, -1), kTmqDalBadArgument);
  count = 4;
  EXPECT_EQ(tmq_dal_collect_road_links_in_box(a.id, 12345, list, &count, -1), kTmqDalNotFound);
  EXPECT_EQ(count, 0);
  count = 4;
  EXPECT_EQ(tmq_dal_collect_road_links_in_box(0, 7, list, &count, -1), kTmqDalBadArgument);
  EXPECT_EQ(tmq_dal_collect_road_links(a.id, 7, list, 0), kTmqDalBadArgument);
}

TEST_F(RoadChains, LoopsAndSingleLinksEndWithoutRepeats) {
  const int32_t w = a.x1 - a.x0;
  // Road 11, a triangle.
  const int16_t l1 = a.add_node(a.x0 + w / 4, ym), l2 = a.add_node(a.x0 + w / 2, ym), l3 = a.add_node(a.x0 + w / 3, ym + 2000);
  a.add_link(l1, l2, 11, kEast, kWest);
  a.add_link(l2, l3, 11, kNorth + 2000, kSouth + 2000);
  a.add_link(l3, l1, 11, kSouth - 500, kNorth - 500);
  // Road 13, one link.
  const int16_t s1 = a.add_node(a.x0 + 10, a.y0 + 10), s2 = a.add_node(a.x0 + 500, a.y0 + 10);
  a.add_link(s1, s2, 13, kEast, kWest);
  // Road 15, a stem into a loop (a "P"): the loop must not be walked twice.
  const int16_t p1 = a.add_node(a.x0 + 1000, a.y1 - 4000), p2 = a.add_node(a.x0 + 3000, a.y1 - 4000);
  const int16_t p3 = a.add_node(a.x0 + 4000, a.y1 - 3000), p4 = a.add_node(a.x0 + 4000, a.y1 - 5000);
  a.add_link(p1, p2, 15, kEast, kWest);
  a.add_link(p2, p3, 15, kEast - 2880, kWest - 2880);
  a.add_link(p3, p4, 15, kSouth, kNorth);
  a.add_link(p4, p2, 15, kWest - 2880, kEast - 2880);
  road_fixture::install({a});

  struct Case {
    int32_t road;
    int32_t want;
  } cases[] = {{11, 3}, {13, 1}, {15, 4}};
  for (const Case& c : cases) {
    TmqLinkRef list[64];
    int32_t count = 64;
    ASSERT_EQ(tmq_dal_collect_road_links_in_box(a.id, c.road, list, &count, -1), 0) << c.road;
    EXPECT_EQ(count, c.want) << c.road;
    expect_unbroken(list, count);
  }
}

TEST_F(RoadChains, MarginMinusTwoFollowsAnyRoadThroughTwoLinkNodes) {
  const int16_t n1 = a.add_node(a.x0 + 100, ym), n2 = a.add_node(a.x0 + 900, ym), n3 = a.add_node(a.x0 + 1700, ym);
  const int16_t n4 = a.add_node(a.x0 + 2500, ym), n5 = a.add_node(a.x0 + 2500, ym + 800), n6 = a.add_node(a.x0 + 2500, ym - 800);
  a.add_link(n1, n2, 17, kEast, kWest);
  a.add_link(n2, n3, 18, kEast, kWest);  // another road id behind a two-link node
  a.add_link(n3, n4, 19, kEast, kWest);
  a.add_link(n4, n5, 20, kNorth, kSouth);  // n4 has three links: no further
  a.add_link(n4, n6, 21, kSouth, kNorth);
  road_fixture::install({a});
  TmqLinkRef list[8];
  int32_t count = 8;
  ASSERT_EQ(tmq_dal_collect_road_links_in_box(a.id, 17, list, &count, -1), 0);
  EXPECT_EQ(count, 1);
  count = 8;
  ASSERT_EQ(tmq_dal_collect_road_links_in_box(a.id, 17, list, &count, -2), 0);
  EXPECT_EQ(count, 3);
  expect_unbroken(list, count);
}

TEST_F(RoadChains, LevelOneCellWithoutRoadDataStartsInItsParent) {
  road_fixture::Cell p;
  p.id = tmq_dal_cell_id_at(2, a.x0, a.y0, nullptr);
  tmq_dal_cell_rect(p.id, &p.x0, &p.y0, &p.x1, &p.y1);
  const int16_t n1 = p.add_node(p.x0 + 100, p.y0 + 100), n2 = p.add_node(p.x0 + 9000, p.y0 + 100);
  p.add_link(n1, n2, 23, kEast, kWest).flags = 0x20;
  road_fixture::install({p});
  const int32_t fine = tmq_dal_cell_id_at(1, p.x0 + 10, p.y0 + 10, nullptr);
  TmqLinkRef list[4];
  int32_t count = 4;
  ASSERT_EQ(tmq_dal_collect_road_links_in_box(fine, 23, list, &count, -1), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(list[0].cell_id, p.id);
  EXPECT_EQ(tmq_link_ref_level(list[0]), 2);
}

}  // namespace
