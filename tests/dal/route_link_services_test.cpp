// Link shape and rectangle match over hand-built road cells.
#include "dal/road_network/route_link_services.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "dal/road_network/link_expansion.h"
#include "engine_test_util.h"
#include "road_data_util.h"
#include "road_fixture.h"

namespace {

struct RouteLinkServices : ::testing::Test {
  engine_test::Engine engine{"/nowhere", 1 << 20};
  road_fixture::Cell a;
  int32_t c2 = 0, c4 = 0;
  // Three links in a row, west to east, each over its own quarter of the cell:
  //   L1 (level-2 link 7), L2 (level-4 link 3), L3 (level-2 link 7, class 1).
  void SetUp() override {
    road_data::place_cell(a, 1, 407700000, 83100000);
    c2 = tmq_dal_cell_at_level(2, a.id);
    c4 = tmq_dal_cell_at_level(4, a.id);
    const int32_t w = a.x1 - a.x0, y = (a.y0 + a.y1) / 2;
    std::vector<int16_t> n;
    for (int i = 0; i < 4; ++i) n.push_back(a.add_node(a.x0 + w / 8 + i * w / 4, y));
    for (int i = 0; i < 3; ++i) {
      road_fixture::Link& l = a.add_link(n[i], n[i + 1], 10 + i, 0, 0);
      const uint16_t u0 = static_cast<uint16_t>(0x2000 + i * 0x4000), u1 = static_cast<uint16_t>(u0 + 0x4000);
      l.points = {{u0, 0x8000}, {static_cast<uint16_t>(u0 + 0x1000), 0x8100}, {u1, 0x8000}};
      l.net[1] = static_cast<uint32_t>(250 * (i + 1)) << 5;
    }
    a.links[0].level2 = 7, a.links[2].level2 = 7;
    a.links[1].level4 = 3;
    a.links[2].flags |= 1u << 12;
    a.links[1].start_value = 9, a.links[1].end_value = 200;
    road_fixture::install({a});
  }
  void TearDown() override { road_fixture::remove(); }
  TmqLinkRef ref(int32_t cell, int link, int level) {
    return TmqLinkRef{static_cast<uint32_t>(link) | (static_cast<uint32_t>(level) << 19), cell};
  }
};

TEST_F(RouteLinkServices, ShapeOfALink) {
  TmqMapPoint pts[8];
  int32_t n = 8, box[4], length = 0, flag = -1;
  int16_t sv = 0, ev = 0;
  uint16_t cls = 9;
  ASSERT_EQ(tmq_dal_get_link_shape(2, a.id, 6, pts, &n, &sv, &ev, box, &cls, &length, &flag), 0);
  ASSERT_EQ(n, 3);
  TmqDalCell c;
  ASSERT_EQ(tmq_dal_get_cell(a.id, 6, &c), 0);
  int32_t x, y;
  tmq_dal_decode_point(&c, 0x7000, 0x8100, &x, &y);
  tmq_dal_release_cell(&c);
  EXPECT_EQ(pts[1].x, x);
  EXPECT_EQ(pts[1].y, y);
  EXPECT_LE(box[0], pts[0].x);
  EXPECT_GE(box[2], pts[2].x);
  EXPECT_EQ(sv, 9);
  EXPECT_EQ(ev, static_cast<int16_t>(static_cast<int8_t>(200)));  // signed like the side bytes
  EXPECT_EQ(cls, 0);
  EXPECT_EQ(length, 500);
  EXPECT_EQ(flag, 0);
  // The capacity bounds the points; outputs are optional.
  n = 2;
  ASSERT_EQ(tmq_dal_get_link_shape(3, a.id, 12, pts, &n, nullptr, nullptr, nullptr, &cls, &length, nullptr), 0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(cls, 1);
  EXPECT_EQ(length, 750);
  for (int32_t bad : {0, 4}) EXPECT_EQ(tmq_dal_get_link_shape(bad, a.id, 6, pts, &n, 0, 0, 0, 0, 0, 0), -1) << bad;
  EXPECT_EQ(tmq_dal_get_link_shape(1, a.id, 5, pts, &n, 0, 0, 0, 0, 0, 0), kTmqDalBadArgument);
  road_data::expect_nothing_held(engine.work);
}

TEST_F(RouteLinkServices, LinksInARectangleMatchedToRouteLinks) {
  const TmqLinkRef refs[] = {ref(c4, 3, 4), ref(a.id, 1, 1), ref(c2, 7, 2), ref(a.id, 3, 1)};
  TmqRectMatch out[4];
  int16_t n = -1;
  // The whole cell: L1 is named first by index 1 and L3 by index 2 (level-2 link 7 comes
  // before the level-1 reference), L2 by index 0.
  ASSERT_EQ(tmq_dal_match_links_in_rect(a.id, a.x0, a.y0, a.x1, a.y1, refs, 4, out, &n), 0);
  std::vector<std::pair<int, int>> got;
  for (int i = 0; i < n; ++i) got.push_back({out[i].record, out[i].ref_index});
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{2, 0}, {1, 1}, {3, 2}}));
  // East of three quarters of the width: L3 alone.
  const int32_t w = a.x1 - a.x0;
  ASSERT_EQ(tmq_dal_match_links_in_rect(a.id, a.x0 + 3 * (w / 4), a.y0, a.x1, a.y1, refs, 4, out, &n), 0);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(out[0].record, 3);
  EXPECT_EQ(out[0].ref_index, 2);
  // A reference in another level-2 cell names nothing here.
  const TmqLinkRef other[] = {ref(c2 + 1, 7, 2)};
  ASSERT_EQ(tmq_dal_match_links_in_rect(a.id, a.x0, a.y0, a.x1, a.y1, other, 1, out, &n), 0);
  EXPECT_EQ(n, 0);
}

}  // namespace
