#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "dal/base/geometry.h"
#include "dal/base/grid.h"

namespace {

TEST(Grid, CornerAndSingleCellIds) {
  EXPECT_EQ(tmq_dal_point_to_cell(0, -648000000, -288000000), 94371806);
  EXPECT_EQ(tmq_dal_point_to_cell_shifted(0, -648000000, -288000000), 94371805);
  EXPECT_EQ(tmq_dal_point_to_cell(7, 0, 0), 1);
  EXPECT_EQ(tmq_dal_point_to_cell_shifted(7, 0, 0), 1);
  EXPECT_EQ(tmq_dal_point_to_cell(0, 648000000, 288000000), kTmqLastCellId);
  // The world's east/north edge belongs to the last column/row, not the next level.
  EXPECT_EQ(tmq_dal_point_to_cell(7, 648000000, 288000000), 1);
  EXPECT_EQ(tmq_dal_point_to_cell(6, 648000000, 0), 2 + 8 + 3 * 9);
}

TEST(Grid, OutOfRangeInputs) {
  EXPECT_EQ(tmq_dal_point_to_cell(-1, 0, 0), -1);
  EXPECT_EQ(tmq_dal_point_to_cell(8, 0, 0), -1);
  EXPECT_EQ(tmq_dal_point_to_cell(3, 648000001, 0), -1);
  EXPECT_EQ(tmq_dal_point_to_cell(3, 0, -288000001), -1);
  EXPECT_EQ(tmq_dal_get_cell_level(0), -1);
  EXPECT_EQ(tmq_dal_get_cell_level(-5), -1);
  EXPECT_EQ(tmq_dal_get_cell_level(1), 7);
  EXPECT_EQ(tmq_dal_get_cell_level(2), 6);
  int32_t a, b, c, d;
  EXPECT_EQ(tmq_dal_cell_to_rect(0, &a, &b, &c, &d), -1);
  EXPECT_EQ(a, kTmqWorldMinX);
  EXPECT_EQ(d, kTmqWorldMaxY);
  EXPECT_EQ(tmq_dal_cell_to_rect(kTmqLastCellId + 1, &a, &b, &c, &d), -1);
  int32_t col, row;
  tmq_dal_grid_col_row(0, 300000000, &col, &row);
  EXPECT_EQ(col, -1);
  EXPECT_EQ(row, -1);
  tmq_dal_grid_col_row(-648000000, -288000000, &col, &row);
  EXPECT_EQ(col, 0);
  EXPECT_EQ(row, 0);
  int32_t w, h;
  tmq_dal_get_level_cell_size(42, &w, &h);
  EXPECT_EQ(w, 1296000000);
  EXPECT_EQ(h, 576000000);
}

TEST(Grid, RoundTripRandomPointsOnEveryLevelBothNumberings) {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int32_t> dx(kTmqWorldMinX, kTmqWorldMaxX), dy(kTmqWorldMinY, kTmqWorldMaxY);
  for (int level = 0; level < 8; ++level) {
    for (int i = 0; i < 3000; ++i) {
      int32_t x = dx(rng), y = dy(rng);
      for (int shifted = 0; shifted < 2; ++shifted) {
        int32_t id = shifted ? tmq_dal_point_to_cell_shifted(level, x, y) : tmq_dal_point_to_cell(level, x, y);
        ASSERT_GT(id, 0);
        // Level 6's south-west cell shares id 1 with the level-7 cell in the shifted numbering.
        if (shifted && level == 6 && id == 1) continue;
        int32_t minx, miny, maxx, maxy;
        int got = shifted ? tmq_dal_cell_to_rect_shifted(id, &minx, &miny, &maxx, &maxy)
                          : tmq_dal_cell_to_rect(id, &minx, &miny, &maxx, &maxy);
        ASSERT_EQ(got, level) << id;
        EXPECT_LE(minx, x);
        EXPECT_LE(miny, y);
        EXPECT_TRUE(x < maxx || x == kTmqWorldMaxX);
        EXPECT_TRUE(y < maxy || y == kTmqWorldMaxY);
        EXPECT_EQ(int64_t{maxx} - minx, kTmqCellWidth[level]);
        int32_t back = shifted ? tmq_dal_point_to_cell_shifted(level, minx, miny) : tmq_dal_point_to_cell(level, minx, miny);
        EXPECT_EQ(back, id);
      }
    }
  }
}

TEST(Grid, ShiftedCornerCellsKeepTheirLevel) {
  for (int level = 0; level < 6; ++level) {
    int32_t id = tmq_dal_point_to_cell_shifted(level, kTmqWorldMinX, kTmqWorldMinY);
    int32_t minx, miny, maxx, maxy;
    EXPECT_EQ(tmq_dal_cell_to_rect_shifted(id, &minx, &miny, &maxx, &maxy), level);
    EXPECT_EQ(minx, kTmqWorldMinX);
    EXPECT_EQ(miny, kTmqWorldMinY);
  }
}

TEST(Grid, LevelRangesChainTogether) {
  for (int level = 0; level < 7; ++level) {
    int64_t n = int64_t{kTmqLevelColumns[level + 1]} * kTmqLevelRows[level + 1];
    EXPECT_EQ(kTmqLevelBase[level], kTmqLevelBase[level + 1] + n);
    EXPECT_EQ(int64_t{kTmqLevelColumns[level]} * kTmqCellWidth[level], 1296000000);
    EXPECT_EQ(int64_t{kTmqLevelRows[level]} * kTmqCellHeight[level], 576000000);
  }
}

TEST(Grid, Neighbours) {
  int32_t id = tmq_dal_point_to_cell(3, 1000000, 1000000);
  int32_t c = kTmqLevelColumns[3];
  EXPECT_EQ(tmq_dal_get_neighbour_cell(id, 8), id);
  EXPECT_EQ(tmq_dal_get_neighbour_cell(id, 9), -1);
  EXPECT_EQ(tmq_dal_get_neighbour_cell(id, -1), -1);
  const int32_t expect[8] = {id + c, id + c + 1, id + 1, id - c + 1, id - c, id - c - 1, id - 1, id + c - 1};
  for (int dir = 0; dir < 8; ++dir) EXPECT_EQ(tmq_dal_get_neighbour_cell(id, dir), expect[dir]) << dir;
  // No wrap-around at the world edges.
  int32_t sw = tmq_dal_point_to_cell(2, kTmqWorldMinX, kTmqWorldMinY);
  EXPECT_EQ(tmq_dal_get_neighbour_cell(sw, 6), -1);
  EXPECT_EQ(tmq_dal_get_neighbour_cell(sw, 4), -1);
  EXPECT_EQ(tmq_dal_get_neighbour_cell(sw, 1), sw + kTmqLevelColumns[2] + 1);
  int32_t ne = tmq_dal_point_to_cell(2, kTmqWorldMaxX, kTmqWorldMaxY);
  EXPECT_EQ(tmq_dal_get_neighbour_cell(ne, 0), -1);
  EXPECT_EQ(tmq_dal_get_neighbour_cell(ne, 2), -1);
  EXPECT_EQ(tmq_dal_get_neighbour_cell(1, 0), -1);
}

TEST(Grid, GridKeyAndCoarseGrid) {
  EXPECT_EQ(tmq_dal_grid_key(0, kTmqWorldMinX, kTmqWorldMinY), 0);
  EXPECT_EQ(tmq_dal_grid_key(2, kTmqWorldMinX + 14400000 * 3, kTmqWorldMinY + 9600000 * 5 + 1), 200000000 + 30000 + 5);
  int32_t col, row;
  tmq_dal_grid_col_row(0, 0, &col, &row);
  EXPECT_EQ(col, 4);
  EXPECT_EQ(row, 3);
}

TEST(Grid, SortByDistanceAndCachedFirst) {
  int32_t a = tmq_dal_point_to_cell(4, 0, 0), b = a + 1, c = a + 2, d = a + 3;
  std::vector<int32_t> ids = {d, b, c, a};
  int32_t minx, miny, maxx, maxy;
  tmq_dal_cell_to_rect(a, &minx, &miny, &maxx, &maxy);
  tmq_dal_sort_cells_by_distance(minx, miny, ids.data(), 4);
  EXPECT_EQ(ids, (std::vector<int32_t>{a, b, c, d}));
  std::vector<int32_t> list = {1, 2, 3, 4, 5, 6};
  tmq_dal_order_cells_cached_first([](int32_t id) { return id % 2 == 0; }, list.data(), 6);
  EXPECT_EQ(list, (std::vector<int32_t>{2, 4, 6, 1, 3, 5}));
}

TEST(Geometry, DocumentedEdgeCases) {
  EXPECT_EQ(tmq_dal_scaled_distance(0, 0, 10, 10, 0, 1024), 2000000000);
  EXPECT_EQ(tmq_dal_scaled_distance(0, 0, 31600, 0, 1024, 1024), 2000000000);
  EXPECT_EQ(tmq_dal_scaled_distance(0, 0, 31599, 0, 1024, 1024), 31599);
  EXPECT_EQ(tmq_dal_scaled_distance(0, 0, 3000, 4000, 1024, 1024), 5000);
  EXPECT_EQ(tmq_dal_box_distance(10, 5, 0, 0, 10, 10, 1024, 1024), 0);
  EXPECT_EQ(tmq_dal_box_distance(20, 5, 0, 0, 10, 10, 1024, 1024), 10);
  EXPECT_EQ(tmq_dal_box_distance(13, 14, 0, 0, 10, 10, 1024, 1024), 5);
  EXPECT_EQ(tmq_dal_approx_distance(0, 0, 64001, 0), 64000);
  EXPECT_EQ(tmq_dal_approx_distance(0, 0, 3, 4), 5);
  const int32_t far_line[] = {1000000, 1000000, 1000100, 1000000};
  EXPECT_EQ(tmq_dal_distance_to_polyline(0, 0, 10, 5000, far_line, 2, 1024, 1024), 32000.0);
  EXPECT_EQ(tmq_dal_distance_to_polyline(0, 0, 10, 20000, far_line, 2, 1024, 1024), 40000.0);
  const int32_t near_line[] = {-100, 50, 100, 50};
  EXPECT_DOUBLE_EQ(tmq_dal_distance_to_polyline(0, 0, 10, 5000, near_line, 2, 1024, 1024), 50.0);
  EXPECT_EQ(tmq_dal_is_collinear(5, 5, 5, 5, 5, 5), 0);
  EXPECT_EQ(tmq_dal_is_collinear(5, 5, 0, 0, 10, 10), 1);
  int32_t x, y;
  tmq_dal_offset_point(7, 7, 7, 7, 30, 1, &x, &y);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, -23);
  tmq_dal_offset_point(0, 0, 30, 40, 10, 0, &x, &y);
  EXPECT_EQ(x, 36);
  EXPECT_EQ(y, 48);
  EXPECT_GT(tmq_dal_cross_product(0, 0, 10, 0, 5, 5), 0);
  EXPECT_EQ(tmq_dal_near_points_test(0, 0, 1119, -1119, 1120, 0), 1);
  EXPECT_EQ(tmq_dal_is_outside_box(0, 0, 5, 5, 3), 0);
  EXPECT_EQ(tmq_dal_is_outside_box(0, 0, 6, 5, 3), 1);
  TmqPoint32 o[6];
  EXPECT_EQ(tmq_dal_box_segment_test(0, 0, 0, 10, 2, o), 0);
  EXPECT_EQ(o[0].y, -2);
  EXPECT_EQ(o[5].y, 12);
  EXPECT_EQ(tmq_dal_box_segment_test(0, 0, 0, 0, 2, o), 8);
  EXPECT_EQ(tmq_dal_box_segment_test(5, 5, 0, 0, 2, o), 5);
}

}  // namespace

namespace {

TEST(Geometry, PolylineSide) {
  const int32_t x0 = 417600000, y0 = 143640000;  // about 116 E, 39.9 N
  const int32_t line[] = {x0, y0, x0 + 10000, y0, x0 + 20000, y0};
  EXPECT_EQ(tmq_dal_polyline_side(x0 + 5000, y0 + 500, 3, line), 2);
  EXPECT_EQ(tmq_dal_polyline_side(x0 + 15000, y0 - 500, 3, line), 1);
  EXPECT_EQ(tmq_dal_polyline_side(x0 + 15000, y0, 3, line), 0);
  EXPECT_EQ(tmq_dal_polyline_side(x0, y0, 1, line), -1);
  EXPECT_EQ(tmq_dal_direction(0, 5000), 90);
  EXPECT_EQ(tmq_dal_direction(-5000, 0), 180);
  EXPECT_EQ(tmq_dal_turn_angle(0, 90), 270);
  EXPECT_EQ(tmq_dal_turn_angle(90, 0), 90);
}

TEST(Geometry, TurnAnchors) {
  int side;
  int32_t px, py;
  int index;
  const int32_t left[] = {5000, 0, 5000, 5000};
  ASSERT_EQ(tmq_dal_find_turn_anchor(0, 0, 1000, 30, left, 2, &side, &px, &py, &index), 1);
  EXPECT_EQ(side, 0);
  EXPECT_EQ(px, 6000);
  EXPECT_EQ(py, -1000);
  EXPECT_EQ(index, 2);
  const int32_t right[] = {5000, 0, 5000, -5000};
  ASSERT_EQ(tmq_dal_find_turn_anchor(0, 0, 1000, 30, right, 2, &side, &px, &py, &index), 1);
  EXPECT_EQ(side, 1);
  EXPECT_EQ(px, 6000);
  EXPECT_EQ(py, 1000);
  const int32_t straight[] = {5000, 0, 9000, 0, 15000, 0};
  EXPECT_EQ(tmq_dal_find_turn_anchor(0, 0, 1000, 30, straight, 3, &side, &px, &py, &index), 0);
  EXPECT_EQ(side, -1);
  const int32_t near_start[] = {500, 0, 5000, 5000};
  EXPECT_EQ(tmq_dal_find_turn_anchor(0, 0, 1000, 30, near_start, 2, &side, &px, &py, &index), 0);
}

TEST(Geometry, UTurnAnchors) {
  // R (10000,-10000) -> F (10000,0) -> corner (20000,0) -> T (20000,-10000): two right turns.
  const int32_t list[] = {10000, -10000, 10000, 0, 20000, 0, 20000, -10000};
  int side, index;
  int32_t cx, cy, ex, ey, gx, gy;
  for (int before : {1, 0}) {
    ASSERT_EQ(tmq_dal_find_uturn_anchors(10000, -20000, 1000, list + 2, 3, before, &side, &cx, &cy, &ex, &ey, &gx, &gy,
                                         &index),
              1)
        << before;
    EXPECT_EQ(side, 1);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(cx, 9000);
    EXPECT_EQ(cy, 1000);
    EXPECT_EQ(ex, 15000);
    EXPECT_EQ(ey, 1000);
    EXPECT_EQ(gx, 21000);
    EXPECT_EQ(gy, 0);
  }
  const int32_t single[] = {10000, 0, 20000, 0, 20000, 10000};  // one left turn only
  EXPECT_EQ(tmq_dal_find_uturn_anchors(10000, -20000, 1000, single, 3, 0, &side, &cx, &cy, &ex, &ey, &gx, &gy, &index),
            0);
}

}  // namespace
