// Tile grid math and quad keys.
#include "tile/view/tile_grid.h"

#include <cmath>
#include <cstring>

#include "tile/renderer.h"
#include "util/geo_types.h"

namespace {

// Converts between longitude and latitude, global pixels, tiles, quad keys and display scales on a
// square mercator grid. A position passes through the pixel step, then the tile step, then the key
// step; the way back reads the key into a tile and turns the tile's corner pixels into degrees. No
// state is kept between calls, so a grid must be initialised before it is passed in. Zoom is
// clamped wherever the world's pixel size is worked out.
constexpr double kMaxLatitude = 85.05112877980659;
constexpr double kInvUnitsPerDegree = 2.7777777777777776e-07;

// With a 256 pixel base, zoom 23 gives 256 * 2^23 = 2^31 pixels, whose last index is the largest
// int32_t. One level more would overflow the pixel outputs.
int ClampZoom(int zoom) { return zoom < 0 ? 0 : (zoom > kTileGridMaxZoom ? kTileGridMaxZoom : zoom); }

// Pixels of the whole world at a zoom level.
double WorldPixels(const TmqTileGrid* grid, int zoom) {
  return static_cast<double>(grid->baseTileSize) * std::ldexp(1.0, ClampZoom(zoom));
}

// trunc(log2(ratio) + 0.5); a ratio that is not positive and finite (a scale of 0
// or less) gives the finest zoom instead of an undefined conversion.
int ZoomOfRatio(double ratio) {
  // Written as !(ratio > 0) so that NaN leaves here too.
  if (!(ratio > 0) || std::isinf(ratio)) return kTileGridMaxZoom;
  // The 0.5 picks the nearest level for ratios from 1 up: 6 gives 2.58 + 0.5 and so 3, while 5
  // gives 2.32 + 0.5 and so 2.
  double z = std::log(ratio) / std::log(2.0) + 0.5;
  return static_cast<int>(std::trunc(tmq_tile_ClampDouble(z, -64, 64)));
}

}  // namespace

TmqTileGrid* tmq_tile_InitTileGrid(TmqTileGrid* grid, int32_t tileSize) {
  // originShift is half of baseResolution * baseTileSize (156543.034 * 256 = 40075016.69), so
  // these three values must change together.
  grid->originShift = 20037508.342789244;
  grid->baseResolution = 156543.03392804097;
  grid->baseTileSize = 256;
  grid->tileSize = tileSize;
  grid->scaleFactor = 4000;
  return grid;
}

int tmq_tile_InitDefaultTileGrid(TmqTileRenderer* renderer, int32_t tileSize) {
  // The reset comes first because tmq_tile_InitTileGrid does not write gridMark.
  renderer->tileGrid = TmqTileGrid{};
  tmq_tile_InitTileGrid(&renderer->tileGrid, tileSize);
  renderer->tileGrid.gridMark = 0x00FF0000;
  return 0;
}

double tmq_tile_ClampDouble(double x, double lo, double hi) {
  // NaN fails this comparison and becomes lo, so the casts that follow a clamp never see it.
  double t = x > lo ? x : lo;
  return t < hi ? t : hi;
}

double tmq_tile_GridResolution(const TmqTileGrid* grid, int zoom) {
  return grid->baseResolution / std::ldexp(1.0, zoom);
}

double tmq_tile_GridZoomToScale(const TmqTileGrid* grid, int zoom) {
  return tmq_tile_GridResolution(grid, zoom) * grid->scaleFactor;
}

int tmq_tile_GridScaleToZoom(const TmqTileGrid* grid, double scale) {
  // Undoes tmq_tile_GridZoomToScale up to rounding: with the default values, scale 10000 gives
  // ratio 62617 and zoom 16, whose own scale is about 9555.
  return ZoomOfRatio(grid->scaleFactor * grid->baseResolution / scale);
}

int tmq_tile_ScaleToZoom(double scale) {
  // The constant is 4000 * 156543.03392804097, so the result matches an initialised grid and must
  // follow any change to those values.
  return ZoomOfRatio(626172135.7121639 / scale);
}

void tmq_tile_LonLatToPixel(const TmqTileGrid* grid, double lon, double lat, int zoom, int32_t* outX, int32_t* outY) {
  const double s = WorldPixels(grid, zoom);
  const double qx = (tmq_tile_ClampDouble(lon, -180, 180) + 180) * 0.002777777777777778;
  // The latitude limit keeps sn away from 1 and -1, where the logarithm below has no finite value.
  const double sn = std::sin(tmq_tile_ClampDouble(lat, -kMaxLatitude, kMaxLatitude) * 0.017453292519943295);
  const double qy = std::log((1 + sn) / (1 - sn)) * 0.07957747154594767 + 0.5;
  // At zoom 0 with a 256 pixel base, longitude 180 gives 256.5 and is held to the last pixel, 255.
  if (outX != nullptr) *outX = static_cast<int32_t>(tmq_tile_ClampDouble(s * qx + 0.5, 0, s - 1));
  if (outY != nullptr) *outY = static_cast<int32_t>(tmq_tile_ClampDouble(s * qy + 0.5, 0, s - 1));
}

void tmq_tile_PixelToLonLat(const TmqTileGrid* grid, int32_t px, int32_t py, int zoom, double* outLon,
                            double* outLat) {
  const double s = WorldPixels(grid, zoom);
  const double x = tmq_tile_ClampDouble(px, 0, s - 1);
  const double y = tmq_tile_ClampDouble(py, 0, s - 1);
  if (outLon != nullptr) *outLon = (x / s - 0.5) * 360;
  // The middle row gives atan(1), so 90 - 90 = 0 degrees; row 0 gives about -85.05.
  if (outLat != nullptr) *outLat = 90 - 114.59155902616465 * std::atan(std::exp((y / s - 0.5) * -6.283185307179586));
}

void tmq_tile_PixelToMercator(const TmqTileGrid* grid, int32_t px, int32_t py, int zoom, double* outX, double* outY) {
  const double res = tmq_tile_GridResolution(grid, zoom);
  if (outX != nullptr) *outX = px * res - grid->originShift;
  if (outY != nullptr) *outY = py * res - grid->originShift;
}

void tmq_tile_PixelToTile(const TmqTileGrid* grid, int32_t px, int32_t py, int32_t* outX, int32_t* outY) {
  if (grid->tileSize <= 0) {  // a grid without a tile size has no tiles
    px = py = 0;
  }
  // The divisor 1 avoids a division by zero, and with both pixels at 0 the result is tile (0, 0).
  const int32_t size = grid->tileSize <= 0 ? 1 : grid->tileSize;
  if (outX != nullptr) *outX = px / size;
  if (outY != nullptr) *outY = py / size;
}

void tmq_tile_LonLatToTile(const TmqTileGrid* grid, double lon, double lat, int zoom, int32_t* outX, int32_t* outY) {
  int32_t px = 0, py = 0;
  tmq_tile_LonLatToPixel(grid, lon, lat, zoom, &px, &py);
  tmq_tile_PixelToTile(grid, px, py, outX, outY);
}

void tmq_tile_TileToLonLat(const TmqTileGrid* grid, int32_t x, int32_t y, int zoom, double* outLon0, double* outLat0,
                           double* outLon1, double* outLat1) {
  // Corner pixels are formed in 64 bits and clamped by the pixel conversion.
  auto corner = [&](int64_t tx, int64_t ty, double* lon, double* lat) {
    const double s = WorldPixels(grid, zoom);
    const double px = tmq_tile_ClampDouble(static_cast<double>(tx * grid->tileSize), 0, s - 1);
    const double py = tmq_tile_ClampDouble(static_cast<double>(ty * grid->tileSize), 0, s - 1);
    tmq_tile_PixelToLonLat(grid, static_cast<int32_t>(px), static_cast<int32_t>(py), zoom, lon, lat);
  };
  corner(x, y, outLon0, outLat0);
  // The north-east corner is the south-west corner of the diagonal neighbour. Widening before the
  // + 1 keeps the largest int32_t from overflowing.
  corner(static_cast<int64_t>(x) + 1, static_cast<int64_t>(y) + 1, outLon1, outLat1);
}

void tmq_tile_TileToQuadKey(const TmqTileGrid*, int32_t x, int32_t y, int levels, char* key) {
  if (levels > kQuadKeyMaxDigits) levels = kQuadKeyMaxDigits;
  int n = 0;
  for (int b = levels - 1; b >= 0; --b) {
    const bool xb = (static_cast<uint32_t>(x) >> b) & 1u;
    const bool yb = (static_cast<uint32_t>(y) >> b) & 1u;
    // Tile x = 5 (101), y = 3 (011) at 3 levels gives "421".
    key[n++] = xb ? (yb ? '1' : '4') : (yb ? '2' : '3');
  }
  key[n] = '\0';
}

int tmq_tile_QuadKeyToTile(const TmqTileGrid*, const char* key, int32_t* outX, int32_t* outY, int32_t* outLevels) {
  uint32_t x = 0, y = 0;
  int levels = 0;
  int ok = 1;
  for (; key[levels] != '\0'; ++levels) {
    const char c = key[levels];
    // The length test comes first, so a 22nd character fails whatever it is.
    if (levels >= kQuadKeyMaxDigits || c < '1' || c > '4') {
      ok = 0;
      break;
    }
    // Reverses the digit choice: "421" takes x through 1, 2, 5 and y through 0, 1, 3.
    x = x << 1 | (c == '1' || c == '4');
    y = y << 1 | (c == '1' || c == '2');
  }
  // The outputs are written on failure too: they hold the digits read before the bad one, and its
  // index.
  if (outX != nullptr) *outX = static_cast<int32_t>(x);
  if (outY != nullptr) *outY = static_cast<int32_t>(y);
  if (outLevels != nullptr) *outLevels = levels;
  return ok;
}

int tmq_tile_QuadKeyToRect(const TmqTileRenderer* renderer, const char* key, int32_t* outMinX, int32_t* outMinY,
                           int32_t* outMaxX, int32_t* outMaxY) {
  const TmqTileGrid* grid = &renderer->tileGrid;
  int32_t x = 0, y = 0, levels = 0;
  if (tmq_tile_QuadKeyToTile(grid, key, &x, &y, &levels) == 0) return kTileBadQuadKey;
  double lon0 = 0, lat0 = 0, lon1 = 0, lat1 = 0;
  tmq_tile_TileToLonLat(grid, x, y, levels, &lon0, &lat0, &lon1, &lat1);
  auto units = [](double deg) { return static_cast<int32_t>(deg * kTmqUnitsPerDegree + 0.5); };
  if (outMinX != nullptr) *outMinX = units(lon0);
  if (outMinY != nullptr) *outMinY = units(lat0);
  if (outMaxX != nullptr) *outMaxX = units(lon1);
  if (outMaxY != nullptr) *outMaxY = units(lat1);
  return 0;
}

int tmq_tile_GridPointToQuadKey(const TmqTileGrid* grid, int32_t x, int32_t y, int levels, char* key, int32_t* outDx,
                                int32_t* outDy) {
  // Checked before key is written, so a refused call leaves the buffer and both offsets untouched.
  if (levels < 0 || levels > kQuadKeyMaxDigits) return kTileBadQuadKey;
  int32_t px = 0, py = 0, tx = 0, ty = 0;
  tmq_tile_LonLatToPixel(grid, x * kInvUnitsPerDegree, y * kInvUnitsPerDegree, levels, &px, &py);
  tmq_tile_PixelToTile(grid, px, py, &tx, &ty);
  tmq_tile_TileToQuadKey(grid, tx, ty, levels, key);
  if (outDx != nullptr) *outDx = px - grid->tileSize * tx;
  // Tile rows count from the south but this offset runs down from the top: with 256 pixel tiles,
  // row 300 lies in tile 1 and gives 512 - 300 - 1 = 211.
  if (outDy != nullptr) *outDy = grid->tileSize * (ty + 1) - py - 1;
  return 0;
}

int tmq_tile_PointToQuadKey(const TmqTileRenderer* renderer, int32_t x, int32_t y, int levels, char* key,
                            int32_t* outDx, int32_t* outDy) {
  return tmq_tile_GridPointToQuadKey(&renderer->tileGrid, x, y, levels, key, outDx, outDy);
}
