// The raster tiles of a window of render kind 1: a window of raster tiles at
// the software map's scale, the tiles' quad keys, and a new tile covered by
// the right part of its held ancestor.
#include "tile/ogl/scene/raster_tile_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <utility>
#include <memory>
#include <string>
#include <tuple>

#include "tile/view/pens.h"
#include "tile/view/view.h"
#include "util/geo_types.h"

namespace {

constexpr int kWidth = 800, kHeight = 480, kSide = 256;
constexpr int32_t kShaTinX = 114 * 3600000 + 700000;  // about 114.19 E
constexpr int32_t kShaTinY = 22 * 3600000 + 1380000;  // about 22.38 N

struct FlatView {
  std::unique_ptr<TmqTileRenderer> r = std::make_unique<TmqTileRenderer>();
  TmqTileView v;
  TmqTileGrid grid{};
  float levels[5] = {};

  // A window of raster tiles (its view draws in mercator metres), or of the software map.
  FlatView(int32_t scale, int32_t rotation = 0, bool tiles = true) {
    TmqMapWindow& w = r->windows[0];
    w.flags = kWindowInUse | (2u << kWindowPixelTypeShift) | ((tiles ? 1u : 0u) << kWindowRenderKindShift);
    w.width = kWidth;
    w.height = kHeight;
    w.levelHeights = levels;
    tmq_tile_SetDrawSize(r.get(), kWidth, kHeight, 0);
    tmq_tile_InitTileGrid(&grid, kSide);
    TmqTileViewRect rect{0, 0, kWidth - 1, kHeight - 1, kWidth / 2, kHeight / 2};
    int32_t kind = -1;
    tmq_tile_InitViewRecord(r.get(), kShaTinX, kShaTinY, &rect, scale, rotation, 0, 0, &v, &kind);
    if (!tiles) return;
    v.flags |= 1u << kViewMercatorShift;
    tmq_tile_BuildView(r.get(), &v);
  }
};

// A window of raster tiles shows the map at the software map's scale: a
// point some hundred metres of ground from the centre stands as many pixels
// away as the software view's metres per pixel say (the view once drew 21 %
// smaller, at the tile grid's own scale factor, and the scale ruler lied).
TEST(RasterTileList, AWindowOfRasterTilesShowsTheMapAtTheSoftwareMapsScale) {
  constexpr double kPi = 3.14159265358979323846;
  const double lat = kShaTinY / kTmqUnitsPerDegree * kPi / 180;
  for (int32_t scale : {2000, 20000}) {
    FlatView tiles(scale), software(scale, 0, false);
    ASSERT_TRUE(tiles.v.Mercator());
    const double metresPerPixel = software.v.metresPerPixelX;
    for (auto [east, north] : {std::pair{300, 200}, {-250, 150}, {100, -180}}) {  // pixels
      const double dx = east * metresPerPixel / (6378137.0 * std::cos(lat)) * 180 / kPi;
      const double dy = north * metresPerPixel / 6378137.0 * 180 / kPi;
      const int32_t x = kShaTinX + static_cast<int32_t>(std::lround(dx * kTmqUnitsPerDegree));
      const int32_t y = kShaTinY + static_cast<int32_t>(std::lround(dy * kTmqUnitsPerDegree));
      int32_t sx = 0, sy = 0;
      ASSERT_EQ(tmq_tile_MapToScreenExact(&tiles.v, x, y, &sx, &sy), 0);
      EXPECT_NEAR(sx - tiles.v.screenCentreX, east, 1.5) << scale;
      EXPECT_NEAR(tiles.v.screenCentreY - sy, north, 1.5) << scale;
    }
  }
}

TEST(RasterTileList, TileQuadKeysAreThePublishedOnesAndAChildCoversItsQuarterOfTheParent) {
  TmqTileGrid grid{};
  tmq_tile_InitTileGrid(&grid, kSide);
  // The published example: tile (3, 5) counted from the north at level 3 is
  // "213" in the digits 0-3 (north-west, north-east, south-west, south-east);
  // the grid counts rows from the south and writes those digits as 2, 1, 3, 4.
  char key[kGlTileQuadKeyLength] = {};
  tmq_tile_TileToQuadKey(&grid, 3, 8 - 1 - 5, 3, key);
  EXPECT_STREQ(key, "314");
  for (auto [column, row, digit] : {std::tuple{0, 1, "2"}, {1, 1, "1"}, {0, 0, "3"}, {1, 0, "4"}}) {
    tmq_tile_TileToQuadKey(&grid, column, row, 1, key);
    EXPECT_STREQ(key, digit);
  }
  //   zoom 14            zoom 15
  //   +-------+-------+      +---+---+---+
  //   | 100,  | 101,  |      |   |   |   |   rows 81 (north), 80
  //   |  40   |  40   |      +---+---+---+
  //   +-------+-------+      |   |   |   |
  //                          +---+---+---+
  //                          columns 201 202 203
  // The part of the parent a child covers is its own quarter: east for an odd
  // column, the lower (southern) half for an even row.
  for (int32_t column : {201, 202, 203})
    for (int32_t row : {80, 81}) {
      TmqGlRasterTile t;
      t.zoom = 15;
      tmq_tile_TileToQuadKey(&grid, column, row, 15, t.quadKey);
      char parent[kGlTileQuadKeyLength] = {};
      tmq_tile_TileToQuadKey(&grid, column / 2, row / 2, 14, parent);
      EXPECT_EQ(std::string(t.quadKey, 14), std::string(parent));
      int32_t x = 0, y = 0, side = 0;
      tmq_gl_AncestorPart(&t, 14, kSide, &x, &y, &side);
      EXPECT_EQ(side, kSide / 2);
      EXPECT_EQ(x, column % 2 == 1 ? kSide / 2 : 0) << column;
      EXPECT_EQ(y, row % 2 == 0 ? kSide / 2 : 0) << row;
    }
}

}  // namespace
