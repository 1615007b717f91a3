// Cells under a polygon and the cell of another level, on the grid alone.
#include <gtest/gtest.h>

#include <vector>

#include "core/routes/cell_items.h"
#include "dal/base/grid.h"

namespace {

TEST(CellsInPolygon, ShapesAndCapacities) {
  int32_t w = 0, h = 0;
  tmq_dal_get_level_cell_size(2, &w, &h);
  const int32_t x = 407700000 - 407700000 % w + w / 4, y = 83100000 - 83100000 % h + h / 4;
  // A small square inside one cell.
  const TmqMapPoint square[] = {{x, y}, {x + 100, y}, {x + 100, y + 100}, {x, y + 100}};
  int32_t cells[8];
  int32_t cap = 8;
  ASSERT_EQ(tmq_hc_CellsInPolygon(0, 2, 4, square, &cap, cells), 1);
  EXPECT_EQ(cap, 1);
  EXPECT_EQ(cells[0], tmq_dal_point_to_cell(2, x, y));
  // A triangle over the cell's east border touches two cells.
  const int32_t east = x - w / 4 + w;
  const TmqMapPoint across[] = {{east - 100, y}, {east + 100, y}, {east, y + 200}};
  cap = 8;
  ASSERT_EQ(tmq_hc_CellsInPolygon(0, 2, 3, across, &cap, cells), 2);
  EXPECT_EQ(cells[1], tmq_dal_point_to_cell(2, east + 1, y));
  EXPECT_EQ(tmq_hc_CellsInPolygon(0, 2, 3, across, nullptr, nullptr), 2);  // counted only
  cap = 1;
  EXPECT_EQ(tmq_hc_CellsInPolygon(0, 2, 3, across, &cap, cells), 1);  // the walk stops at the capacity
  // Refused: no room, a flat triangle, too many points.
  cap = 0;
  EXPECT_EQ(tmq_hc_CellsInPolygon(0, 2, 4, square, &cap, cells), -1);
  const TmqMapPoint flat[] = {{x, y}, {x, y + 10}, {x, y + 20}};
  cap = 8;
  EXPECT_EQ(tmq_hc_CellsInPolygon(0, 2, 3, flat, &cap, cells), -1);
  std::vector<TmqMapPoint> many(4001, TmqMapPoint{x, y});
  many[1].x += 10, many[2].y += 10;
  EXPECT_EQ(tmq_hc_CellsInPolygon(0, 2, 4001, many.data(), &cap, cells), -1);
  cap = 8;
  EXPECT_EQ(tmq_hc_CellsInPolygon(0, 2, 4000, many.data(), &cap, cells), 1);
}

}  // namespace
