// Spherical mercator, the tile grid and quad keys, checked against the standard
// Web-Mercator formulas (the slippy-map tile formula, rows from the north) and the
// published quad-key scheme (digits 0 NW, 1 NE, 2 SW, 3 SE, rows from the north),
// which this grid writes as '2', '1', '3', '4' with rows counted from the south.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <cstring>
#include <string>

#include "tile/renderer.h"
#include "tile/view/mercator.h"
#include "tile/view/tile_grid.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Standard Web Mercator: fractional global pixel with y from the north.
void StandardPixel(double lon, double lat, int zoom, double* x, double* y_north) {
  double n = 256.0 * std::ldexp(1.0, zoom);
  double phi = lat * kPi / 180;
  *x = (lon + 180) / 360 * n;
  *y_north = (1 - std::log(std::tan(phi) + 1 / std::cos(phi)) / kPi) / 2 * n;
}

// The published quad key (rows from the north, digits '0'..'3').
std::string PublishedQuadKey(uint32_t x, uint32_t y_north, int levels) {
  std::string key;
  for (int i = levels; i > 0; --i) {
    uint32_t mask = 1u << (i - 1);
    char d = '0';
    if (x & mask) d += 1;
    if (y_north & mask) d += 2;
    key += d;
  }
  return key;
}

std::string ToGridDigits(const std::string& published) {
  std::string out;
  for (char c : published) out += "2134"[c - '0'];
  return out;
}

TEST(Mercator, ConversionsAndRoundTrips) {
  double x = 1, y = 1;
  tmq_tile_DegToWebMercator(0, 0, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_NEAR(y, 0, 1e-9);
  double lon = 1, lat = 1;
  tmq_tile_WebMercatorToDeg(0, 0, &lon, &lat);
  EXPECT_EQ(lon, 0);
  EXPECT_EQ(lat, 0);
  tmq_tile_WebMercatorToDeg(20037508.342789244, 0, &lon, nullptr);
  EXPECT_NEAR(lon, 180, 1e-9);
  tmq_tile_DegToWebMercator(0, 85.0511, nullptr, &y);
  EXPECT_NEAR(y, 20037508, 50);
  tmq_tile_WebMercatorToDeg(0, y, nullptr, &lat);
  EXPECT_NEAR(lat, 85.0511, 1e-9);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> lon_d(-180, 180), lat_d(-85, 85);
  for (int n = 0; n < 2000; ++n) {
    double lo = lon_d(rng), la = lat_d(rng);
    tmq_tile_DegToWebMercator(lo, la, &x, &y);
    // Standard EPSG:3857 forward formulas.
    EXPECT_NEAR(x, 6378137.0 * lo * kPi / 180, 1e-6);
    EXPECT_NEAR(y, 6378137.0 * std::asinh(std::tan(la * kPi / 180)), 1e-5);
    tmq_tile_WebMercatorToDeg(x, y, &lon, &lat);
    EXPECT_NEAR(lon, lo, 1e-9);
    EXPECT_NEAR(lat, la, 1e-9);
  }
}

class TileGridTest : public ::testing::Test {
 protected:
  void SetUp() override { tmq_tile_InitDefaultTileGrid(&renderer_, 256); }
  TmqTileRenderer renderer_;
  const TmqTileGrid* grid() { return &renderer_.tileGrid; }
};

TEST_F(TileGridTest, PixelsAgreeWithTheStandardFormulaAtEveryZoom) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> lon_d(-179.9, 179.9), lat_d(-85, 85);
  for (int zoom = 0; zoom <= kTileGridMaxZoom; ++zoom) {
    double n = 256.0 * std::ldexp(1.0, zoom);
    for (int k = 0; k < 400; ++k) {
      double lon = lon_d(rng), lat = lat_d(rng);
      int32_t px = -1, py = -1;
      tmq_tile_LonLatToPixel(grid(), lon, lat, zoom, &px, &py);
      double sx, sy_north;
      StandardPixel(lon, lat, zoom, &sx, &sy_north);
      double sy = n - sy_north;  // rows from the south
      // Rounded to the nearest pixel; the float error grows with the world size.
      double tol = 0.5 + n * 1e-12;
      ASSERT_NEAR(px, std::min(sx, n - 1), tol) << "zoom " << zoom;  // the last pixel holds the edge
      ASSERT_NEAR(py, std::min(sy, n - 1), tol) << "zoom " << zoom;
      // Away from tile boundaries the tile is the standard tile.
      double fx = std::fmod(sx, 256), fy = std::fmod(sy, 256);
      if (fx > 1 && fx < 255 && fy > 1 && fy < 255) {
        int32_t tx, ty;
        tmq_tile_LonLatToTile(grid(), lon, lat, zoom, &tx, &ty);
        ASSERT_EQ(tx, static_cast<int32_t>(std::floor(sx / 256)));
        ASSERT_EQ(ty, static_cast<int32_t>(std::floor(sy / 256)));
        if (zoom <= kQuadKeyMaxDigits) {
          char key[kQuadKeyMaxDigits + 1];
          tmq_tile_TileToQuadKey(grid(), tx, ty, zoom, key);
          uint32_t y_north_tile = static_cast<uint32_t>(std::floor(sy_north / 256));
          ASSERT_EQ(key, ToGridDigits(PublishedQuadKey(static_cast<uint32_t>(tx), y_north_tile, zoom)));
        }
      }
      // The pixel's corner maps back within one pixel.
      double lon2, lat2;
      tmq_tile_PixelToLonLat(grid(), px, py, zoom, &lon2, &lat2);
      ASSERT_NEAR(lon2, lon, 360.0 / n * 1.01);
    }
  }
}

TEST_F(TileGridTest, QuadKeysMatchThePublishedSchemeAndRoundTripAtEveryLevel) {
  std::mt19937 rng(13);
  for (int levels = 1; levels <= kQuadKeyMaxDigits; ++levels) {
    uint32_t n = 1u << levels;
    for (int k = 0; k < 300; ++k) {
      uint32_t x = rng() % n, y = rng() % n;
      char key[kQuadKeyMaxDigits + 1];
      tmq_tile_TileToQuadKey(grid(), static_cast<int32_t>(x), static_cast<int32_t>(y), levels, key);
      ASSERT_EQ(key, ToGridDigits(PublishedQuadKey(x, n - 1 - y, levels)));
      int32_t ox, oy, ol;
      ASSERT_EQ(tmq_tile_QuadKeyToTile(grid(), key, &ox, &oy, &ol), 1);
      ASSERT_EQ(ol, levels);
      ASSERT_EQ(static_cast<uint32_t>(ox), x);
      ASSERT_EQ(static_cast<uint32_t>(oy), y);
    }
  }
  // The published example: tile (3, 5) from the north at level 3 is "213".
  char key[8];
  tmq_tile_TileToQuadKey(grid(), 3, 8 - 1 - 5, 3, key);
  EXPECT_STREQ(key, ToGridDigits("213").c_str());
}

TEST_F(TileGridTest, QuadKeyEdgeCases) {
  char key[32];
  struct {
    int x, y;
    const char* want;
  } level1[] = {{0, 0, "3"}, {1, 1, "1"}, {1, 0, "4"}, {0, 1, "2"}};
  for (const auto& c : level1) {
    tmq_tile_TileToQuadKey(grid(), c.x, c.y, 1, key);
    EXPECT_STREQ(key, c.want);
  }
  tmq_tile_TileToQuadKey(grid(), 5, 5, 0, key);
  EXPECT_STREQ(key, "");
  tmq_tile_TileToQuadKey(grid(), -1, -1, 40, key);  // more than 21 levels are cut to 21
  EXPECT_EQ(std::string(key), std::string(21, '1'));

  int32_t x, y, levels;
  EXPECT_EQ(tmq_tile_QuadKeyToTile(grid(), "3124", &x, &y, &levels), 1);
  EXPECT_EQ(levels, 4);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
  EXPECT_EQ(tmq_tile_QuadKeyToTile(grid(), std::string(21, '4').c_str(), &x, &y, &levels), 1);
  EXPECT_EQ(tmq_tile_QuadKeyToTile(grid(), std::string(22, '4').c_str(), &x, &y, &levels), 0);
  EXPECT_EQ(tmq_tile_QuadKeyToTile(grid(), "1250", &x, &y, &levels), 0);
  EXPECT_EQ(x, 2);  // the bits read before the bad digit: "12"
  EXPECT_EQ(y, 3);
  EXPECT_EQ(tmq_tile_QuadKeyToRect(&renderer_, "12x", nullptr, nullptr, nullptr, nullptr), kTileBadQuadKey);
  EXPECT_EQ(tmq_tile_PointToQuadKey(&renderer_, 0, 0, 22, key, nullptr, nullptr), kTileBadQuadKey);
  EXPECT_EQ(tmq_tile_PointToQuadKey(&renderer_, 0, 0, -1, key, nullptr, nullptr), kTileBadQuadKey);
}

TEST_F(TileGridTest, ClampsAndZoomScales) {
  int32_t px, py;
  const int32_t s = 256 << 3;
  tmq_tile_LonLatToPixel(grid(), 0, 89, 3, &px, &py);
  EXPECT_EQ(py, s - 1);  // clamped to 85.0511... and the top row
  tmq_tile_LonLatToPixel(grid(), 180, 0, 3, &px, nullptr);
  EXPECT_EQ(px, s - 1);
  tmq_tile_LonLatToPixel(grid(), 0, 0, 0, nullptr, &py);
  EXPECT_EQ(py, 128);
  EXPECT_EQ(tmq_tile_GridScaleToZoom(grid(), 4777), 17);
  EXPECT_EQ(tmq_tile_GridScaleToZoom(grid(), 9554), 16);
  EXPECT_EQ(tmq_tile_ScaleToZoom(4777), 17);
  for (int z = 0; z <= 21; ++z) {
    EXPECT_EQ(tmq_tile_GridScaleToZoom(grid(), tmq_tile_GridZoomToScale(grid(), z)), z);
  }
  // Scales that are not positive give the finest zoom, not an undefined conversion.
  EXPECT_EQ(tmq_tile_ScaleToZoom(0), kTileGridMaxZoom);
  EXPECT_EQ(tmq_tile_ScaleToZoom(-5), kTileGridMaxZoom);
  EXPECT_EQ(tmq_tile_ClampDouble(5, 1, 3), 3);
  EXPECT_EQ(tmq_tile_ClampDouble(-5, 1, 3), 1);
  EXPECT_EQ(renderer_.tileGrid.gridMark, 0x00FF0000);
  double mx, my;
  tmq_tile_PixelToMercator(grid(), 0, s, 3, &mx, &my);
  EXPECT_NEAR(mx, -20037508.342789244, 1e-6);
  EXPECT_NEAR(my, 20037508.342789244, 1e-6);
}

TEST_F(TileGridTest, QuadKeyRectAndPointKeyInMapUnits) {
  // The north-east quarter at level 1: longitude 0..180, latitude 0..85.05 (top pixel row).
  int32_t x0, y0, x1, y1;
  ASSERT_EQ(tmq_tile_QuadKeyToRect(&renderer_, "1", &x0, &y0, &x1, &y1), 0);
  EXPECT_EQ(x0, 0);
  EXPECT_EQ(y0, 0);
  EXPECT_NEAR(x1, 180 * 3600000.0, 3600000.0 * 360 / 512 + 1);
  EXPECT_GT(y1, static_cast<int32_t>(84.9 * 3600000));  // the top pixel row's corner
  // Sha Tin, Hong Kong, at level 17: the key's rectangle holds the point, and the
  // offset lies inside the tile.
  const int32_t px = static_cast<int32_t>(114.1883 * 3600000), py = static_cast<int32_t>(22.3827 * 3600000);
  for (int levels = 1; levels <= kQuadKeyMaxDigits; ++levels) {
    char key[kQuadKeyMaxDigits + 1];
    int32_t dx, dy;
    ASSERT_EQ(tmq_tile_PointToQuadKey(&renderer_, px, py, levels, key, &dx, &dy), 0);
    ASSERT_EQ(static_cast<int>(strlen(key)), levels);
    ASSERT_GE(dx, 0);
    ASSERT_LT(dx, 256);
    ASSERT_GE(dy, 0);
    ASSERT_LT(dy, 256);
    ASSERT_EQ(tmq_tile_QuadKeyToRect(&renderer_, key, &x0, &y0, &x1, &y1), 0);
    // Within one pixel of the rectangle (the pixel is rounded to the nearest).
    double slack = 360.0 * 3600000 / (256.0 * std::ldexp(1.0, levels)) + 1;
    EXPECT_GE(px, x0 - slack) << key;
    EXPECT_LE(px, x1 + slack) << key;
    EXPECT_GE(py, y0 - slack) << key;
    EXPECT_LE(py, y1 + slack) << key;
  }
}

}  // namespace
