// Link-list shapes and corridor outlines: drawn networks pin the order,
// reversal and capacity rules; hand-built display roads the shapes a compiler
// would not write (single points, tiny loops); the road chains of compiled data sets
// (the synthetic town, Monaco) give real shapes whose corridors must hold them.
#include "dal/road_network/link_polylines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "dal/base/data_files.h"
#include "dal/road_network/road_chain.h"
#include "dal/road_network/road_records.h"
#include "dal/data_path/cell_fetch.h"
#include "dal/data_path/cell_listing.h"
#include "engine_test_util.h"
#include "road_fixture.h"
#include "road_data_util.h"
#include "support/shared_data.h"
#include "util/geodesy.h"
#include "util/polyline.h"

#ifdef NAVI_HAVE_MAPC
#include "mapc/osm_reader.h"
#endif

namespace {

TmqLinkRef ref(int32_t cell, int link, int direction) {
  TmqLinkRef r{};
  int32_t n = 0;
  tmq_dal_add_link_ref(1, &r, &n, cell, link, direction, 2);
  return r;
}

std::vector<TmqMapPoint> shape_of(int32_t cell, int link) {
  std::vector<TmqMapPoint> pts(4096);
  int32_t n = 4096;
  tmq_dal_get_road_shape(cell, link, &n, pts.data());
  pts.resize(static_cast<size_t>(std::max(n, 0)));
  return pts;
}

bool same(const TmqMapPoint& a, const TmqMapPoint& b) { return a.x == b.x && a.y == b.y; }

// Winding number of the closed outline around the point; a point on an edge counts as inside.
int winding(int32_t x, int32_t y, const TmqMapPoint* o, int32_t n) {
  int wn = 0;
  for (int32_t i = 0; i + 1 < n; ++i) {
    const int64_t x0 = o[i].x, y0 = o[i].y, x1 = o[i + 1].x, y1 = o[i + 1].y;
    const int64_t cr = (x1 - x0) * (int64_t{y} - y0) - (int64_t{x} - x0) * (y1 - y0);
    if (cr == 0 && std::min(x0, x1) <= x && x <= std::max(x0, x1) && std::min(y0, y1) <= y && y <= std::max(y0, y1))
      return 1;
    if (y0 <= y) {
      if (y1 > y && cr > 0) ++wn;
    } else if (y1 <= y && cr < 0) {
      --wn;
    }
  }
  return wn;
}

// Every point of the polyline, and the middle of every segment, lies inside
// the closed outline (non-zero winding) or on its edge; the number that do not.
int outside_count(const std::vector<TmqMapPoint>& line, const TmqMapPoint* outline, int32_t n) {
  int bad = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (winding(line[i].x, line[i].y, outline, n) == 0) ++bad;
    if (i + 1 < line.size()) {
      const int32_t mx = static_cast<int32_t>((int64_t{line[i].x} + line[i + 1].x) / 2);
      const int32_t my = static_cast<int32_t>((int64_t{line[i].y} + line[i + 1].y) / 2);
      if (winding(mx, my, outline, n) == 0) ++bad;
    }
  }
  return bad;
}

struct LinkPolylines : ::testing::Test {
  engine_test::Engine engine{"/nowhere", 1 << 20};
  road_fixture::Cell cell;
  void SetUp() override {
    road_data::place_cell(cell, 2, 407700000, 83100000);
  }
  void TearDown() override { road_fixture::remove(); }
  // Cell-relative points of one display road.
  void road(std::vector<std::pair<uint16_t, uint16_t>> pts) {
    const int16_t a = cell.add_node(cell.x0, cell.y0), b = cell.add_node(cell.x1, cell.y1);
    cell.add_link(a, b, static_cast<int32_t>(cell.links.size() + 1), 0, 0).points = std::move(pts);
  }
};

#ifdef NAVI_HAVE_MAPC
TEST(LinkPolylinesDrawn, ShapesFollowTheListAndReverseDirectionOne) {
  // A chain a -> b <- c -> d: the second road is digitised c to b, against
  // the travel direction; e and f are shape points.
  road_data::DrawnEngine net(drawn::DrawnMap(R"(
       e
      / \
     a   b--f--c
               |
               d
  )",
                                             R"(
    | nodes | name  |
    | aeb   | One   |
    | cfb   | Two   |
    | cd    | Three |
  )"));
  ASSERT_NE(net.engine, nullptr);
  const auto l1 = net.link('a', 'b'), l2 = net.link('b', 'c'), l3 = net.link('c', 'd');
  ASSERT_EQ(l2.direction, 1);
  const int32_t cell = l1.cell;
  ASSERT_TRUE(l2.cell == cell && l3.cell == cell);
  const TmqLinkRef list[] = {ref(cell, l1.link, 0), ref(cell, l2.link, 1), ref(cell, l3.link, 0)};
  std::vector<TmqMapPoint> got(16, TmqMapPoint{-1, -1});
  int32_t n = 16;
  ASSERT_EQ(tmq_dal_get_links_points(list, 3, &n, got.data()), 8);
  ASSERT_EQ(n, 8);
  std::vector<TmqMapPoint> want = shape_of(cell, l1.link);
  std::vector<TmqMapPoint> two = shape_of(cell, l2.link);
  std::reverse(two.begin(), two.end());
  want.insert(want.end(), two.begin(), two.end());
  const std::vector<TmqMapPoint> three = shape_of(cell, l3.link);
  want.insert(want.end(), three.begin(), three.end());
  ASSERT_EQ(want.size(), 8u);
  for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(same(got[i], want[i])) << i;
  EXPECT_TRUE(same(got[2], got[3]));  // the shared point is written twice
  EXPECT_EQ(got[8].x, 0);             // the rest of the buffer is cleared

  // Only direction code 1 reverses.
  for (int code = 0; code < 8; ++code) {
    const TmqLinkRef one = ref(cell, l1.link, code);
    n = 16;
    ASSERT_EQ(tmq_dal_get_links_points(&one, 1, &n, got.data()), 3);
    EXPECT_EQ(same(got[0], shape_of(cell, l1.link)[code == 1 ? 2 : 0]), true) << code;
  }

  // Count only: the records' point counts; unknown records add nothing.
  const TmqLinkRef with_bad[] = {list[0], ref(cell, 9, 0), list[1], ref(cell + 1, 1, 0), list[2]};
  EXPECT_EQ(tmq_dal_get_links_points(with_bad, 5, nullptr, nullptr), 8);
  n = 16;
  EXPECT_EQ(tmq_dal_get_links_points(with_bad, 5, &n, got.data()), 8);

  // A capacity below the total: exactly the capacity, a prefix of the whole.
  for (int32_t cap : {1, 3, 4, 7}) {
    std::vector<TmqMapPoint> part(static_cast<size_t>(cap) + 1, TmqMapPoint{-1, -1});
    n = cap;
    ASSERT_EQ(tmq_dal_get_links_points(list, 3, &n, part.data()), cap);
    EXPECT_EQ(n, cap);
    EXPECT_EQ(part[static_cast<size_t>(cap)].x, -1) << "wrote past the capacity " << cap;
    // A reversed link cut by the capacity is its cut part reversed.
    if (cap == 4) {
      EXPECT_TRUE(same(part[3], shape_of(cell, l2.link)[0]));
    } else if (cap != 7) {
      for (int32_t i = 0; i < cap; ++i) EXPECT_TRUE(same(part[static_cast<size_t>(i)], want[static_cast<size_t>(i)]));
    }
  }
  n = 0;
  EXPECT_EQ(tmq_dal_get_links_points(list, 3, &n, got.data()), 0);
}

TEST(LinkPolylinesDrawn, AStraightListGivesTwoCapsAndTwoPointsASide) {
  // Three links on one straight line, west to east; the third digitised east
  // to west, b a shape point.
  road_data::DrawnEngine net(drawn::DrawnMap(R"(
    a--b--c------d------e
  )",
                                             R"(
    | nodes | name  |
    | abc   | One   |
    | cd    | Two   |
    | ed    | Three |
  )"));
  ASSERT_NE(net.engine, nullptr);
  const auto l1 = net.link('a', 'c'), l2 = net.link('c', 'd'), l3 = net.link('d', 'e');
  ASSERT_EQ(l3.direction, 1);
  const int32_t cell = l1.cell;
  ASSERT_TRUE(l2.cell == cell && l3.cell == cell);
  const TmqLinkRef list[] = {ref(cell, l1.link, 0), ref(cell, l2.link, 0), ref(cell, l3.link, 1)};
  const std::vector<TmqMapPoint> line = shape_of(cell, l1.link);
  ASSERT_EQ(line.size(), 3u);
  TmqMapPoint out[32];
  int32_t n = 32;
  ASSERT_EQ(tmq_dal_build_corridor_outline(list, 3, 50, &n, out), 0);
  ASSERT_EQ(n, 7);  // start cap, left start and end, end cap, right end and start, start cap again
  EXPECT_TRUE(same(out[0], out[6]));
  double sx, sy;
  ASSERT_EQ(tmq_geo_LatScaleD(line[0].x, line[0].y, &sx, &sy), 0);
  const int32_t wx = static_cast<int32_t>((int64_t{static_cast<int32_t>(1024 / sx)} * 50) >> 10);
  const int32_t wy = static_cast<int32_t>((int64_t{static_cast<int32_t>(1024 / sy)} * 50) >> 10);
  const int32_t x0 = line[0].x, y = line[0].y, x1 = shape_of(cell, l3.link)[0].x;
  ASSERT_EQ(shape_of(cell, l3.link)[0].y, y);  // drawn on one row
  // Travelling east the left side lies north.
  const TmqMapPoint want[] = {{x0 - wx, y}, {x0, y + wy}, {x1, y + wy}, {x1 + wx, y},
                              {x1, y - wy}, {x0, y - wy}, {x0 - wx, y}};
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(same(out[i], want[i])) << i << ": " << out[i].x << "," << out[i].y;
  EXPECT_EQ(out[7].x, 0);
  TmqMapPoint same_out[32];
  n = 32;
  ASSERT_EQ(tmq_dal_build_links_polyline(list, 3, 50, &n, same_out), 0);
  ASSERT_EQ(n, 7);
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(same(same_out[i], out[i])) << i;

  // A capacity one short of the outline.
  n = 6;
  EXPECT_EQ(tmq_dal_build_corridor_outline(list, 3, 50, &n, out), kTmqDalNoMemory);
  EXPECT_EQ(n, 0);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(out[i].x == 0 && out[i].y == 0) << i;
  for (int32_t width : {0, 10001, -3}) {
    n = 32;
    out[0] = {5, 5};
    EXPECT_EQ(tmq_dal_build_corridor_outline(list, 3, width, &n, out), kTmqDalBadArgument) << width;
    EXPECT_EQ(n, 0);
    EXPECT_EQ(out[0].x, 0);
  }
  const TmqLinkRef none[] = {ref(cell, 9, 0), ref(cell + 1, 1, 0)};
  n = 32;
  EXPECT_EQ(tmq_dal_build_corridor_outline(none, 2, 50, &n, out), kTmqDalNoData);
  EXPECT_EQ(tmq_dal_build_corridor_outline(list, 0, 50, &n, out), kTmqDalNoData);
  n = 32;
  EXPECT_EQ(tmq_dal_build_corridor_outline(list, 3, 10000, &n, out), 0);
}
#endif

TEST_F(LinkPolylines, CorridorsHoldTurnsAndZigzags) {
  road({{1000, 1000}, {8000, 1000}, {8000, 9000}});                           // right angle
  road({{1000, 1000}, {3000, 5000}, {5000, 1000}, {7000, 5000}, {9000, 1000}});  // zigzag
  road({{1000, 1000}, {20000, 1000}, {1000, 1400}});                          // hairpin
  road({{4000, 4000}, {4100, 4050}, {4050, 4200}, {3900, 4100}, {4000, 4000}});  // tiny loop
  road({{1000, 1000}});                                                       // a single point
  road_fixture::install({cell});
  for (int link = 1; link <= 5; ++link)
    for (int32_t width : {1, 5, 30, 200}) {
      const TmqLinkRef r = ref(cell.id, link, link % 2);
      TmqMapPoint out[256];
      int32_t n = 256;
      ASSERT_EQ(tmq_dal_build_corridor_outline(&r, 1, width, &n, out), 0) << link << " " << width;
      ASSERT_GE(n, 4);
      EXPECT_TRUE(same(out[0], out[n - 1]));
      std::vector<TmqMapPoint> line = shape_of(cell.id, link);
      EXPECT_EQ(outside_count(line, out, n), 0) << "link " << link << " width " << width;
    }
}

#ifdef NAVI_HAVE_MAPC
// ---- compiled data sets ----

// The chains of every road: their shapes join up, reversed links come
// reversed, capacities hold exactly, and the corridor holds the shape.
void check_chains(const mapc::MapModel& model, const std::string& tag, size_t max_roads,
                  size_t max_road_records = 0) {
  const std::string dir = road_data::compile_network(model, tag, max_road_records);
  if (::testing::Test::HasFailure()) return;
  engine_test::Engine e(dir, 48 << 20);
  // One start cell per road id, from the level-2 and level-1 road cells.
  std::map<int32_t, int32_t> roads;
  const auto [x0, y0, x1, y1] = road_data::model_box(model);
  for (int64_t y = y0; y <= y1 + kTmqCellHeight[1]; y += kTmqCellHeight[1])
    for (int64_t x = x0; x <= x1 + kTmqCellWidth[1]; x += kTmqCellWidth[1])
      for (int level : {1, 2}) {
        const int32_t id = tmq_dal_cell_id_at(level, static_cast<int32_t>(x), static_cast<int32_t>(y), nullptr);
        TmqDalCell c;
        if (tmq_dal_get_cell(id, 6, &c) != 0) continue;
        const int32_t links = c.item_count;
        tmq_dal_release_cell(&c);
        for (int32_t l = 1; l <= links; ++l) roads.emplace(tmq_dal_get_link_road_id(id, l), id);
      }
  ASSERT_GT(roads.size(), 0u);
  size_t done = 0, links_seen = 0, reversed = 0, gaps = 0, joins = 0, outlines = 0, outside = 0;
  std::vector<TmqLinkRef> list(4096);
  std::vector<TmqMapPoint> pts, part, outline;
  for (const auto& [road, cell] : roads) {
    if (done++ >= max_roads) break;
    ASSERT_EQ(tmq_dal_collect_road_links(cell, road, list.data(), static_cast<int32_t>(list.size())), 0) << road;
    int32_t count = 0;
    while (count < static_cast<int32_t>(list.size()) && list[static_cast<size_t>(count)].code != 0) ++count;
    ASSERT_GT(count, 0);
    const int32_t total = tmq_dal_get_links_points(list.data(), count, nullptr, nullptr);
    pts.assign(static_cast<size_t>(total) + 1, TmqMapPoint{-7, -7});
    int32_t n = total;
    ASSERT_EQ(tmq_dal_get_links_points(list.data(), count, &n, pts.data()), total);
    // Each link's part is its shape, reversed for direction 1; parts join up.
    size_t at = 0;
    for (int32_t i = 0; i < count; ++i) {
      const TmqLinkRef& r = list[static_cast<size_t>(i)];
      std::vector<TmqMapPoint> s = shape_of(r.cell_id, tmq_link_ref_link(r));
      if (tmq_link_ref_direction(r) == 1) std::reverse(s.begin(), s.end()), ++reversed;
      ASSERT_LE(at + s.size(), static_cast<size_t>(total));
      for (size_t k = 0; k < s.size(); ++k) ASSERT_TRUE(same(pts[at + k], s[k])) << road << " link " << i;
      if (i > 0) {
        ++joins;
        gaps += !same(pts[at - 1], pts[at]);
      }
      at += s.size();
      ++links_seen;
    }
    EXPECT_EQ(at, static_cast<size_t>(total));
    EXPECT_EQ(pts[static_cast<size_t>(total)].x, -7);
    // One point short: exactly the capacity, the same prefix.
    if (total > 1) {
      part.assign(static_cast<size_t>(total), TmqMapPoint{-7, -7});
      n = total - 1;
      ASSERT_EQ(tmq_dal_get_links_points(list.data(), count, &n, part.data()), total - 1);
      EXPECT_EQ(part[static_cast<size_t>(total - 1)].x, -7);
      for (int32_t k = 0; k + 1 < total; ++k) {
        const size_t j = static_cast<size_t>(k);
        // The last link is cut: a reversed last link differs at its cut part.
        if (!same(part[j], pts[j])) {
          EXPECT_EQ(tmq_link_ref_direction(list[static_cast<size_t>(count - 1)]), 1) << road;
          break;
        }
      }
    }
    // The corridor holds every point of the chain.
    for (int32_t width : {1, 3, 8, 40, 300, 2000, 10000}) {
      outline.assign(static_cast<size_t>(6 * (total - 1) + 3), TmqMapPoint{});  // the documented bound
      n = static_cast<int32_t>(outline.size());
      ASSERT_EQ(tmq_dal_build_corridor_outline(list.data(), count, width, &n, outline.data()), 0) << road;
      ++outlines;
      pts.resize(static_cast<size_t>(total));
      const int bad = outside_count(pts, outline.data(), n);
      outside += static_cast<size_t>(bad);
      EXPECT_EQ(bad, 0) << "road " << road << " width " << width << ": " << total << " points, outline " << n;
    }
    if (outside > 200) break;
  }
  std::printf("%s: %zu roads, %zu links (%zu reversed), %zu joins (%zu with a gap), %zu outlines, %zu points outside\n", tag.c_str(),
              done, links_seen, reversed, joins, gaps, outlines, outside);
  EXPECT_EQ(gaps, 0u);
  EXPECT_GT(reversed, 0u);
  road_data::expect_nothing_held(e.work);
}

TEST(LinkPolylinesData, SyntheticTown) { check_chains(mapc::make_synthetic_town(1), "lp_town", 100000); }

TEST(LinkPolylinesData, Monaco) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  mapc::MapModel model;
  ASSERT_NO_FATAL_FAILURE(road_data::read_monaco(&model));
  check_chains(model, "lp_monaco", 100000);
}

// Dense cells keep their network in level-1 cells: chains run through both levels.
TEST(LinkPolylinesData, MonacoDense) {
  NAVI_REQUIRE_SHARED_DATA("osm/monaco.osm.pbf");
  mapc::MapModel model;
  ASSERT_NO_FATAL_FAILURE(road_data::read_monaco(&model));
  check_chains(model, "lp_monaco_dense", 100000, 300);
}
#endif

}  // namespace
