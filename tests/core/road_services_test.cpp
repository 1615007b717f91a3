// The base table's road-geometry services on drawn networks: link shapes
// joined into one chain, nearest roads, road names, the cells of a rectangle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "core/base_api_roads.h"
#include "dal/road_network/road_records.h"

#ifdef NAVI_HAVE_MAPC
#include "dal/road_data_util.h"
#endif

namespace {

TEST(RoadServices, RoadClassLevelsAndPairReversal) {
  const int32_t levels[] = {2, 2, 2, 4, 4, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
  for (int32_t c = 0; c <= 16; ++c) EXPECT_EQ(tmq_hc_RoadClassToLevel(c), levels[c]) << c;
  EXPECT_EQ(tmq_hc_RoadClassToLevel(-1), 0);
  TmqMapPoint p[3] = {{1, 2}, {3, 4}, {5, 6}};
  tmq_util_ReversePairs(p, 3);
  EXPECT_EQ(p[0].x, 5);
  EXPECT_EQ(p[2].y, 2);
  tmq_util_ReversePairs(p, 1);
  EXPECT_EQ(p[0].x, 5);
}

TEST(RoadServices, BadArgumentsAreRefusedBeforeAnyWork) {
  TmqLinkRef link{1, 1};
  TmqMapPoint pts[4];
  int32_t cap = 0;
  EXPECT_EQ(tmq_hc_GetLinkShape(&link, 1, pts, &cap), 22);
  cap = 4;
  EXPECT_EQ(tmq_hc_GetLinkShape(&link, 0, pts, &cap), 22);
  EXPECT_EQ(tmq_hc_GetLinkShape(nullptr, 1, pts, &cap), 22);
  EXPECT_EQ(tmq_hc_GetLinksShapeAtLevel(&link, -1, pts, &cap, 100), 22);
  TmqMapRect r{0, 0, 10, 10};
  int32_t cells[4];
  EXPECT_EQ(tmq_hc_ListCellsInRect(&r, 100, cells, 0), -22);
  EXPECT_EQ(tmq_hc_ListCellsInRect(&r, -1, cells, 4), -22);
  EXPECT_EQ(tmq_hc_ListCellsInRect(nullptr, 100, cells, 4), -22);
  TmqMapPoint at{0, 0};
  int32_t kind, first[2], second[2];
  EXPECT_EQ(tmq_hc_FindNearestRoadPoint(&at, 100, &kind, first, nullptr), 22);
  EXPECT_EQ(tmq_hc_FindNearestRoadPoint(nullptr, 100, &kind, first, second), 22);
  EXPECT_EQ(tmq_hc_GetLinkRoadIds(1, 1, 0, cells), -22);
}

#ifdef NAVI_HAVE_MAPC

std::vector<TmqMapPoint> ShapeOf(int32_t cell, int link) {
  std::vector<TmqMapPoint> pts(256);
  int32_t n = 256;
  tmq_dal_get_road_shape(cell, link, &n, pts.data());
  pts.resize(static_cast<size_t>(std::max(n, 0)));
  return pts;
}

bool Same(const TmqMapPoint& a, const TmqMapPoint& b) { return a.x == b.x && a.y == b.y; }

// Drawn node positions go through the data set's point coding: a few map units
// (well under a metre) of rounding.
template <typename P>
bool Near(const TmqMapPoint& a, const P& node) {
  return std::abs(a.x - node.x) <= 16 && std::abs(a.y - node.y) <= 16;
}

TmqLinkRef Ref(int32_t cell, int link) { return TmqLinkRef{static_cast<uint32_t>(link), cell}; }

// Four roads meeting end to end, digitised in different directions:
//
//   a--e--b     c--f--d
//          \   /
//           g-h
//
// One: a to b through e; Two: g to b (against the travel a..d); Three: g to h;
// Four: d to h through f.
struct LinkShapes : ::testing::Test {
  road_data::DrawnEngine net{drawn::DrawnMap(R"(
    a--e--b     c--f--d
           \   /
            g-h
  )",
                                             R"(
    | nodes | name  |
    | aeb   | One   |
    | gb    | Two   |
    | gh    | Three |
    | hc    | Four  |
    | dfc   | Five  |
  )")};
};

TEST_F(LinkShapes, LinksJoinIntoOneChainWithSharedPointsOnce) {
  ASSERT_NE(net.engine, nullptr);
  const auto one = net.link('a', 'b'), two = net.link('b', 'g'), three = net.link('g', 'h');
  const auto four = net.link('h', 'c'), five = net.link('c', 'd');
  const TmqLinkRef list[] = {Ref(one.cell, one.link), Ref(two.cell, two.link), Ref(three.cell, three.link),
                             Ref(four.cell, four.link), Ref(five.cell, five.link)};
  std::vector<TmqMapPoint> got(64, TmqMapPoint{-1, -1});
  int32_t cap = 64;
  ASSERT_EQ(tmq_hc_GetLinkShape(list, 5, got.data(), &cap), 0);
  // a e b g h c f d: every drawn node once, in travel order.
  const char order[] = "aebghcfd";
  ASSERT_EQ(cap, 8);
  for (int i = 0; i < 8; ++i) {
    const auto want = net.set.at(order[i]);
    EXPECT_TRUE(Near(got[i], want))
        << "point " << i << " should be " << order[i] << ": " << got[i].x << "," << got[i].y << " vs " << want.x
        << "," << want.y;
  }

  // The second link's last point equals the first's last: its points come
  // reversed and the shared point once.
  const TmqLinkRef pair[] = {Ref(one.cell, one.link), Ref(two.cell, two.link)};
  cap = 64;
  ASSERT_EQ(tmq_hc_GetLinkShape(pair, 2, got.data(), &cap), 0);
  ASSERT_EQ(cap, 4);
  EXPECT_TRUE(Same(got[2], ShapeOf(one.cell, one.link).back()));
  EXPECT_TRUE(Same(got[3], ShapeOf(two.cell, two.link).front()));

  // No shared end: the nearest ends are the chain's last point (b) and the
  // second link's last (c, Five being digitised d to c), so the second comes
  // reversed and no point is dropped.
  const TmqLinkRef apart[] = {Ref(one.cell, one.link), Ref(five.cell, five.link)};
  cap = 64;
  ASSERT_EQ(tmq_hc_GetLinkShape(apart, 2, got.data(), &cap), 0);
  ASSERT_EQ(cap, 6);
  EXPECT_TRUE(Near(got[0], net.set.at('a')));
  EXPECT_TRUE(Near(got[2], net.set.at('b')));
  EXPECT_TRUE(Near(got[3], net.set.at('c'))) << "the second link is not reversed";
  EXPECT_TRUE(Near(got[5], net.set.at('d')));

  // A capacity below the first road's shape fills the buffer and stays as given.
  cap = 2;
  ASSERT_EQ(tmq_hc_GetLinkShape(list, 5, got.data(), &cap), 0);
  EXPECT_EQ(cap, 2);
}

TEST_F(LinkShapes, NearestRoadNamesAndCells) {
  ASSERT_NE(net.engine, nullptr);
  const auto e = net.set.at('e');
  TmqMapPoint at{e.x, e.y + 30};
  TmqNearRoad found[4];
  int32_t n = 4;
  ASSERT_EQ(tmq_hc_FindNearestRoad(&at, 200, found, &n), 0);
  ASSERT_GE(n, 1);
  EXPECT_EQ(std::u16string(found[0].name), u"One");
  int32_t n2 = 4;
  EXPECT_EQ(tmq_hc_FindNearestRoad2(&at, 200, found, &n2), 0);
  EXPECT_EQ(n2, n);
  int32_t link = 0, value = 0;
  EXPECT_EQ(tmq_hc_NearestLinkAt(e.x, e.y, &link, &value), 0);
  EXPECT_EQ(value, net.link('a', 'b').link);

  const auto one = net.link('a', 'b');
  char16_t name[16] = {}, number[8] = {};
  EXPECT_EQ(tmq_hc_GetRoadNameAndNumber(one.cell, one.link, name, number, 16, 8), 0);
  EXPECT_EQ(std::u16string(name), u"One");
  int32_t level = -1;
  EXPECT_EQ(tmq_hc_GetLinkLevel(one.link, one.cell, &level, nullptr), 0);
  EXPECT_GE(level, 0);

  const TmqMapRect box{e.x - 100, e.y - 100, e.x + 100, e.y + 100};
  int32_t cells[16];
  const int listed = tmq_hc_ListCellsInRect(&box, 0, cells, 16);
  EXPECT_GE(listed, 0);
}

#endif  // NAVI_HAVE_MAPC

}  // namespace
