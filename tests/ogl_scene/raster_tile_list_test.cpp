// The raster tiles of a window of render kind 1: the tiles that cover a flat
// view, where each lands on the screen against the view's own conversion, the
// list kept from frame to frame with the tiles that left the view held as
// ancestors, and a new tile covered by the right part of its held ancestor.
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

// A tile's corner (west, north) in map units.
void NorthWestCorner(const TmqTileGrid* grid, int32_t zoom, int32_t column, int32_t row, int32_t* x, int32_t* y) {
  double lon0 = 0, lat0 = 0, lon1 = 0, lat1 = 0;
  tmq_tile_TileToLonLat(grid, column, row, zoom, &lon0, &lat0, &lon1, &lat1);
  *x = static_cast<int32_t>(std::lround(std::min(lon0, lon1) * kTmqUnitsPerDegree));
  *y = static_cast<int32_t>(std::lround(std::max(lat0, lat1) * kTmqUnitsPerDegree));
}

TEST(RasterTileList, EveryTileOfTheSpanLandsWhereTheViewDrawsItsCorner) {
  for (int32_t scale : {2000, 5000, 12000, 20000}) {
    FlatView f(scale);
    const int32_t zoom = tmq_tile_GridScaleToZoom(&f.grid, scale);
    TmqGlTileSpan span;
    ASSERT_TRUE(tmq_gl_ViewTileSpan(&f.grid, &f.v, zoom, &span)) << scale;
    // Screen pixels per tile pixel: the zoom is the one nearest the scale.
    EXPECT_GT(span.screenPerGridX, 0.5) << scale;
    EXPECT_LT(span.screenPerGridX, 2.0) << scale;
    EXPECT_NEAR(span.screenPerGridX, span.screenPerGridY, 0.01) << scale;
    bool coversLeft = false, coversRight = false, coversTop = false, coversBottom = false;
    for (int32_t row = span.firstRow; row <= span.lastRow; ++row)
      for (int32_t column = span.firstColumn; column <= span.lastColumn; ++column) {
        int32_t mx = 0, my = 0, sx = 0, sy = 0;
        NorthWestCorner(&f.grid, zoom, column, row, &mx, &my);
        ASSERT_EQ(tmq_tile_MapToScreenExact(&f.v, mx, my, &sx, &sy), 0);
        const double x = (column * kSide - span.originX) * span.screenPerGridX;
        const double y = (span.originY - (row + 1) * kSide) * span.screenPerGridY;
        EXPECT_NEAR(x, sx, 1.0) << scale << " column " << column;
        EXPECT_NEAR(y, sy, 1.0) << scale << " row " << row;
        const double side = kSide * span.screenPerGridX;
        coversLeft = coversLeft || x <= 0;
        coversRight = coversRight || x + side >= kWidth;
        coversTop = coversTop || y <= 0;
        coversBottom = coversBottom || y + side >= kHeight;
        // No tile of the span lies wholly outside the window.
        EXPECT_LT(x, kWidth);
        EXPECT_GT(x + side, 0);
        EXPECT_LT(y, kHeight);
        EXPECT_GT(y + side, 0);
      }
    EXPECT_TRUE(coversLeft && coversRight && coversTop && coversBottom) << scale;
  }
}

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

TEST(RasterTileList, TurnedViewsAndSpansTooLargeListNoTiles) {
  TmqGlTileSpan span;
  FlatView turned(5000, 30);
  EXPECT_FALSE(tmq_gl_ViewTileSpan(&turned.grid, &turned.v, 16, &span));
  FlatView flat(5000);
  // Six zoom levels too fine: hundreds of tiles.
  EXPECT_FALSE(tmq_gl_ViewTileSpan(&flat.grid, &flat.v, tmq_tile_GridScaleToZoom(&flat.grid, 5000) + 6, &span));
  EXPECT_FALSE(tmq_gl_ViewTileSpan(&flat.grid, &flat.v, kQuadKeyMaxDigits + 1, &span));
}

TmqGlTileSpan Span(int32_t zoom, int32_t c0, int32_t c1, int32_t r0, int32_t r1) {
  TmqGlTileSpan s;
  s.zoom = zoom, s.firstColumn = c0, s.lastColumn = c1, s.firstRow = r0, s.lastRow = r1;
  return s;
}

int InUse(const TmqGlRasterTiles& tiles) {
  int n = 0;
  for (int16_t i = 0; i < tiles.count; ++i) n += (tiles.items[i].flags & kGlTileInUse) != 0 ? 1 : 0;
  return n;
}

const TmqGlRasterTile* Find(const TmqGlRasterTiles& tiles, int32_t zoom, int32_t column, int32_t row) {
  for (int16_t i = 0; i < tiles.count; ++i)
    if (tiles.items[i].zoom == zoom && tiles.items[i].column == column && tiles.items[i].row == row)
      return &tiles.items[i];
  return nullptr;
}

TEST(RasterTileList, ListedTilesCarryThePublishedQuadKeys) {
  TmqTileGrid grid{};
  tmq_tile_InitTileGrid(&grid, kSide);
  auto tiles = std::make_unique<TmqGlRasterTiles>();
  // The published example: tile (3, 5) counted from the north at level 3 is
  // "213" in the digits 0-3 (north-west, north-east, south-west, south-east);
  // the grid counts rows from the south and writes those digits as 2, 1, 3, 4.
  ASSERT_EQ(tmq_gl_PutSpanTiles(tiles.get(), &grid, Span(3, 3, 3, 8 - 1 - 5, 8 - 1 - 5)), 1);
  EXPECT_STREQ(tiles->items[0].quadKey, "314");
  tmq_gl_PutSpanTiles(tiles.get(), &grid, Span(1, 0, 1, 0, 1));
  for (auto [column, row, key] : {std::tuple{0, 1, "2"}, {1, 1, "1"}, {0, 0, "3"}, {1, 0, "4"}})
    EXPECT_STREQ(Find(*tiles, 1, column, row)->quadKey, key);
}

//   zoom 14            zoom 15 (the view zoomed in, then scrolled east)
//   +-------+-------+      +---+---+---+
//   | 100,  | 101,  |      |   |   |   |   rows 81 (north), 80
//   |  40   |  40   |      +---+---+---+
//   +-------+-------+      |   |   |   |
//                          +---+---+---+
//                          columns 201 202 203
TEST(RasterTileList, TilesThatLeftTheViewStayAsAncestorsAndCoverTheirChildren) {
  TmqTileGrid grid{};
  tmq_tile_InitTileGrid(&grid, kSide);
  auto tiles = std::make_unique<TmqGlRasterTiles>();
  ASSERT_EQ(tmq_gl_PutSpanTiles(tiles.get(), &grid, Span(14, 100, 101, 40, 40)), 2);
  for (int16_t i = 0; i < tiles->count; ++i) {
    tiles->items[i].SetState(0, kGlTileReady);
    tiles->items[i].textures[0].handle = 7 + i;
  }
  ASSERT_EQ(tmq_gl_PutSpanTiles(tiles.get(), &grid, Span(15, 201, 203, 80, 81)), 6);
  EXPECT_EQ(InUse(*tiles), 6);
  const TmqGlRasterTile* parent = Find(*tiles, 14, 100, 40);
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(parent->flags & kGlTileInUse, 0u);
  EXPECT_EQ(parent->State(0), kGlTileReady);
  EXPECT_EQ(parent->textures[0].handle, 7u);
  // Each new tile's key runs on from its parent's by one digit, and the part of
  // the parent it covers is its own quarter: east for an odd column, the lower
  // (southern) half for an even row.
  for (int32_t column : {201, 202, 203})
    for (int32_t row : {80, 81}) {
      const TmqGlRasterTile* t = Find(*tiles, 15, column, row);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->State(0), kGlTileNone);
      const TmqGlRasterTile* p = Find(*tiles, 14, column / 2, row / 2);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(std::string(t->quadKey, 14), std::string(p->quadKey));
      int32_t x = 0, y = 0, side = 0;
      tmq_gl_AncestorPart(t, 14, kSide, &x, &y, &side);
      EXPECT_EQ(side, kSide / 2);
      EXPECT_EQ(x, column % 2 == 1 ? kSide / 2 : 0) << column;
      EXPECT_EQ(y, row % 2 == 0 ? kSide / 2 : 0) << row;
    }
  // Listed again, the same tiles keep their items and states.
  const TmqGlRasterTile* before = Find(*tiles, 15, 202, 81);
  tiles->items[before - tiles->items].SetState(0, kGlTileReady);
  tmq_gl_PutSpanTiles(tiles.get(), &grid, Span(15, 201, 203, 80, 81));
  EXPECT_EQ(Find(*tiles, 15, 202, 81), before);
  EXPECT_EQ(before->State(0), kGlTileReady);
  EXPECT_EQ(tiles->count, 8);
}

TEST(RasterTileList, AFullListGivesUpTheFineTilesOutOfViewBeforeTheirAncestor) {
  TmqTileGrid grid{};
  tmq_tile_InitTileGrid(&grid, kSide);
  auto tiles = std::make_unique<TmqGlRasterTiles>();
  // A coarse ready ancestor, then fine tiles filling the list, half of them ready.
  tmq_gl_PutSpanTiles(tiles.get(), &grid, Span(12, 50, 50, 20, 20));
  tiles->items[0].SetState(0, kGlTileReady);
  tiles->items[0].textures[0].handle = 3;
  tmq_gl_PutSpanTiles(tiles.get(), &grid, Span(16, 800, 806, 320, 328));  // 63 tiles
  ASSERT_EQ(tiles->count, kGlRasterTiles);
  for (int16_t i = 1; i < tiles->count; ++i) {
    tiles->items[i].textures[0].handle = 100 + i;
    if (i % 2 == 0) tiles->items[i].SetState(0, kGlTileReady);
  }
  // Moving on by one column: the new column takes the items of the column
  // that left the view (those without a ready texture first); the coarse
  // ancestor stays.
  EXPECT_EQ(tmq_gl_PutSpanTiles(tiles.get(), &grid, Span(16, 801, 807, 320, 328)), 63);
  const TmqGlRasterTile* ancestor = Find(*tiles, 12, 50, 20);
  ASSERT_NE(ancestor, nullptr);
  EXPECT_EQ(ancestor->State(0), kGlTileReady);
  for (int32_t row = 320; row <= 328; ++row) {
    EXPECT_EQ(Find(*tiles, 16, 800, row), nullptr) << row;
    const TmqGlRasterTile* t = Find(*tiles, 16, 807, row);
    ASSERT_NE(t, nullptr) << row;
    EXPECT_EQ(t->State(0), kGlTileNone);
    // A reused item keeps its texture for the new tile to be drawn into.
    EXPECT_GE(t->textures[0].handle, 100u);
  }
}

}  // namespace
