// Tile placement, GL label anchors and the tile canvas's small geometry.
#include "tile/module/tile_placement.h"

#include "tile/view/mercator.h"
#include "util/geo_types.h"

// Converts between tile indices, global pixels, screen positions and label scales, with no state
// kept between calls. Screen placement is plain arithmetic on the tile pass: with size 256, origin
// column 3 and offset 10, column 5 lands at x 502. Raster centres take a longer path through
// longitude and latitude, because the two grids may differ in tile size and zoom. Most output
// pointers may be null, and a missing pass or grid leaves the outputs untouched.
void tmq_tile_TileToScreen(const TmqTilePass* p, int32_t column, int32_t row, int32_t* outX, int32_t* outY) {
  if (!p) return;
  if (outX) *outX = p->tileSize * (column - p->originColumn) - p->offsetX;
  if (outY) *outY = p->offsetY + p->tileSize * (row - p->originRow - 1);
}

void tmq_tile_TileCentreToGrid(const TmqTileGrid* own, const TmqTileGrid* raster, int requestZoom, int tileZoom,
                               int32_t column, int32_t row, int32_t* outX, int32_t* outY) {
  if (!own || !raster) return;
  const int32_t a = raster->tileSize;
  // For size 256 and column 1 this is 767 >> 1 = 383, and row 1 gives 384, the same pixel
  // TileCentrePixel computes.
  const int32_t px = (a * (2 * column + 1) - 1) >> 1;
  const int32_t py = a * (row + 1) - (a >> 1);
  double lon = 0, lat = 0;
  tmq_tile_PixelToLonLat(raster, px, py, tileZoom, &lon, &lat);
  int32_t gx = 0, gy = 0, tx = 0, ty = 0;
  tmq_tile_LonLatToPixel(own, lon, lat, requestZoom, &gx, &gy);
  tmq_tile_PixelToTile(own, gx, gy, &tx, &ty);
  // Taking off the tile's own start leaves a position relative to that tile.
  if (outX) *outX = gx - own->tileSize * tx;
  if (outY) *outY = gy - own->tileSize * ty;
}

float tmq_tile_GlLabelScale(bool threeD, const TmqGlLabelLimits* g, float depth) {
  if (!g) return -1.0f;
  if (!threeD) return g->viewScale;
  if (!(5.0f * depth <= g->nearLimit && depth <= g->farLimit)) return -1.0f;
  // A depth of 0 lies on the eye: nothing to scale by.
  if (depth == 0.0f) return -1.0f;
  // With G1 100 and depth 10 the label is drawn at 10 times the view scale.
  return g->nearLimit / depth * g->viewScale;
}

float tmq_tile_ProjectLabelPoint(bool threeD, const TmqGlLabelLimits* g, const double origin[2], int32_t x, int32_t y,
                                 TmqGlProjectFn project, float* out) {
  if (!g || !origin || !project || !out) return -1.0f;
  double mx = 0, my = 0;
  tmq_tile_DegToWebMercator(x * (1.0 / kTmqUnitsPerDegree), y * (1.0 / kTmqUnitsPerDegree), &mx, &my);
  const float depth = project(mx - origin[0], my - origin[1], out);
  return tmq_tile_GlLabelScale(threeD, g, depth);
}

void tmq_tile_TileCentrePixel(int32_t s, int32_t column, int32_t row, int32_t* outX, int32_t* outY) {
  if (outX) *outX = s * column + (s - 1) / 2;
  if (outY) *outY = s * row + s / 2;
}

int tmq_tile_IsLeftTurn(const int32_t a[2], const int32_t b[2], const int32_t c[2]) {
  // The 64-bit operands keep the product from overflowing before the shift. Each product loses its
  // fraction separately, so near-straight corners are decided only to within a few units.
  auto mul = [](int64_t p, int64_t q) { return (p * q) >> 16; };
  // (bx - ax)(cy - ay) - (by - ay)(cx - ax), expanded into six 16.16 products.
  const int64_t cross = mul(b[0], c[1]) - mul(b[0], a[1]) - mul(a[0], c[1]) - mul(b[1], c[0]) + mul(b[1], a[0]) +
                        mul(a[1], c[0]);
  return cross > 0 ? 1 : 0;
}
