// Line preparation of the GL map: heights of levels, the point converter with
// its dropped and inserted points, the end cut, and the line-width set-up
// from drawing rules and line styles.
#include "tile/ogl/scene/line_params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "tile/renderer.h"
#include "tile/style/style_tables.h"
#include "tile/view/mercator.h"
#include "tile/view/view.h"
#include "util/geo_types.h"

namespace {

constexpr int32_t kMonacoX = 26712000;
constexpr int32_t kMonacoY = 157464000;

struct Converter {
  std::unique_ptr<TmqTileRenderer> renderer = std::make_unique<TmqTileRenderer>();
  double originX = 0, originY = 0;
  std::vector<TmqGlFloatPoint> buffer = std::vector<TmqGlFloatPoint>(64);
  TmqGlFloatPoint* result = nullptr;
  Converter() { tmq_tile_DegToWebMercator(kMonacoX / 3600000.0, kMonacoY / 3600000.0, &originX, &originY); }
  // Points given as metre offsets east and north of the origin (near enough at this scale).
  int32_t Run(const std::vector<TmqMapPoint>& points, int8_t l0, int8_t l1, int transition, float threshold,
              float* widths = nullptr, float* directions = nullptr) {
    result = &buffer[8];
    const int8_t levels[2] = {l0, l1};
    return tmq_gl_MakeElevatedPoints(renderer.get(), nullptr, points.data(), static_cast<int32_t>(points.size()),
                                     transition, threshold, originX, originY, levels, &result, widths, directions);
  }
};

// A map point about dx, dy metres from the origin (web-Mercator metres).
TmqMapPoint Offset(double dx, double dy) {
  double ox = 0, oy = 0, lon = 0, lat = 0;
  tmq_tile_DegToWebMercator(kMonacoX / 3600000.0, kMonacoY / 3600000.0, &ox, &oy);
  tmq_tile_WebMercatorToDeg(ox + dx, oy + dy, &lon, &lat);
  return {static_cast<int32_t>(std::lround(lon * 3600000)), static_cast<int32_t>(std::lround(lat * 3600000))};
}

TEST(LineParams, HeightsOfLevels) {
  Converter c;
  const struct {
    int8_t level;
    float height;
  } cases[] = {{0, 0.0f}, {15, 4.5f}, {-15, -4.5f}, {10, 3.0f}, {100, 30.0f}, {120, 30.0f}, {-100, -30.0f}};
  for (const auto& k : cases) EXPECT_NEAR(tmq_gl_LevelHeight(c.renderer.get(), k.level), k.height, 1e-5) << +k.level;
  c.renderer->glScene.storeyWeights[1] = 5.0f;
  EXPECT_NEAR(tmq_gl_LevelHeight(c.renderer.get(), 15), 3.0f + 2.5f, 1e-5);
}

TEST(LineParams, EqualLevelsKeepOneHeightAndInsertNothing) {
  Converter c;
  const std::vector<TmqMapPoint> points = {Offset(0, 0), Offset(0.1, 0), Offset(50, 0), Offset(100, 0)};
  const int32_t n = c.Run(points, 10, 10, 1, 4.0f);
  ASSERT_EQ(n, 3);  // the point 0.1 m on is dropped
  EXPECT_EQ(c.result, &c.buffer[9]);
  for (int i = 0; i < n; ++i) EXPECT_FLOAT_EQ(c.result[i].z, 3.0f);
  EXPECT_NEAR(c.result[0].x, 0, 0.05);
  EXPECT_NEAR(c.result[2].x, 100, 0.05);
}

TEST(LineParams, RisingLineGetsARampPointAndInterpolatedHeights) {
  Converter c;
  const std::vector<TmqMapPoint> points = {Offset(0, 0), Offset(100, 0), Offset(100, 100)};
  const int32_t n = c.Run(points, 0, 15, 1, 4.0f);
  ASSERT_EQ(n, 4);
  EXPECT_EQ(c.result, &c.buffer[8]);      // one element earlier
  EXPECT_NEAR(c.result[1].x, 8.0, 0.05);  // 2 x threshold along the first segment
  EXPECT_FLOAT_EQ(c.result[0].z, 0.0f);
  EXPECT_FLOAT_EQ(c.result[3].z, 4.5f);
  EXPECT_NEAR(c.result[1].z, 4.5 * 8 / 200, 1e-3);
  EXPECT_NEAR(c.result[2].z, 4.5 * 100 / 200, 1e-3);
  // Falling: the point goes in before the last one.
  Converter f;
  const int32_t m = f.Run(points, 15, 0, 2, 4.0f);
  ASSERT_EQ(m, 4);
  EXPECT_EQ(f.result, &f.buffer[9]);
  EXPECT_NEAR(f.result[2].y, 92.0, 0.05);
  EXPECT_FLOAT_EQ(f.result[0].z, 4.5f);
  EXPECT_FLOAT_EQ(f.result[3].z, 0.0f);
  // A short two-point line ramps at a quarter of its length.
  Converter s;
  const int32_t k = s.Run({Offset(0, 0), Offset(10, 0)}, 0, 15, 1, 4.0f);
  ASSERT_EQ(k, 3);
  EXPECT_NEAR(s.result[1].x, 2.5, 0.05);
}

TEST(LineParams, CloseEndsCollapse) {
  Converter c;
  // Closer than half the threshold with different levels: one point results.
  EXPECT_EQ(c.Run({Offset(0, 0), Offset(1, 0)}, 0, 10, 1, 4.0f), 1);
  // An inner close point is dropped; a close last point replaces the one before.
  const int32_t n = c.Run({Offset(0, 0), Offset(50, 0), Offset(51, 0), Offset(100, 0), Offset(101, 0)}, 0, 10, 0, 4.0f);
  ASSERT_EQ(n, 3);
  EXPECT_NEAR(c.result[2].x, 101, 0.05);
  EXPECT_FLOAT_EQ(c.result[2].z, 3.0f);
  EXPECT_NEAR(c.result[1].z, 3.0f * 50 / 101, 1e-3);
  EXPECT_EQ(c.Run({}, 0, 0, 0, 4.0f), 0);
}

TEST(LineParams, EndWidthsAreCutAndSpread) {
  Converter c;
  float widths[2 + 8] = {2.0f, 4.0f};
  float directions[2] = {1.5707964f, 1.5707964f};  // across the line: no cut
  const int32_t n = c.Run({Offset(0, 0), Offset(50, 0), Offset(100, 0)}, 0, 0, 0, 99.0f, widths, directions);
  ASSERT_EQ(n, 3);  // the threshold is at most 0.5 with end widths
  EXPECT_NEAR(widths[2], 2.0f, 1e-4);
  EXPECT_NEAR(widths[3], 3.0f, 1e-3);
  EXPECT_NEAR(widths[4], 4.0f, 1e-4);
}

TEST(LineParams, EndCut) {
  const TmqGlFloatPoint east[2] = {{0, 0, 0}, {10, 0, 0}};
  const TmqGlFloatPoint north[2] = {{0, 0, 0}, {0, 10, 0}};
  float d = 0, w = 4, offset = 9;
  // Along the segment direction: turned by a half turn, width gone.
  EXPECT_NEAR(tmq_gl_CutLineEnd(east, &d, &w, &offset), 0.0f, 1e-5);
  EXPECT_NEAR(std::fabs(d), 3.1415927f, 1e-5);
  d = 0.5f, w = 4;
  tmq_gl_CutLineEnd(north, &d, &w, &offset);  // -pi/2 < ... : not inside, turned
  EXPECT_NEAR(d, 0.5f - 3.1415927f, 1e-5);
  // A segment along +x keeps a direction across it: the width is not negated.
  d = 3.1415927f / 2, w = 4;
  EXPECT_NEAR(tmq_gl_CutLineEnd(east, &d, &w, &offset), 4.0f, 1e-5);
  d = -3.1415927f / 2, w = 4;
  EXPECT_NEAR(tmq_gl_CutLineEnd(east, &d, &w, &offset), 4.0f, 1e-5);
  EXPECT_NEAR(d, 3.1415927f / 2, 1e-5);
  EXPECT_NEAR(offset, 0.0f, 1e-5);
  d = 3.1415927f / 4, w = 4;
  EXPECT_NEAR(tmq_gl_CutLineEnd(east, &d, &w, &offset), 4.0f * std::cos(3.1415927f / 4), 1e-5);
  EXPECT_NEAR(offset, 2.0f * std::sin(3.1415927f / 4), 1e-5);

  TmqGlFloatPoint p[3] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  tmq_gl_ReversePoints(p, 3);
  EXPECT_FLOAT_EQ(p[0].x, 3);
  EXPECT_FLOAT_EQ(p[2].x, 1);
  tmq_gl_ReversePoints(p, 1);
  EXPECT_FLOAT_EQ(p[0].x, 3);
}

struct StyleRig {
  std::unique_ptr<TmqTileRenderer> renderer = std::make_unique<TmqTileRenderer>();
  std::unique_ptr<TmqStyleTables> tables = std::make_unique<TmqStyleTables>();
  TmqTileView view;
  TmqDrawRule rule;
  StyleRig() {
    renderer->style = tables.get();
    view.metresPerPixelX = 2.0;
    view.metresPerPixelY = 3.0;
    tables->lineStyles[1].width = 2;  // fill
    tables->lineStyles[2].width = 3;  // border
    rule.lineStyle = 1;
    rule.outlineStyle = -1;
  }
  int Run(TmqGlLineParams* p, int32_t widthOverride = 0) {
    const TmqLineStyle* fill = nullptr;
    const TmqLineStyle* border = nullptr;
    return tmq_gl_GetLineStyleParams(renderer.get(), &view, &rule, widthOverride, &fill, &border, p);
  }
};

TEST(LineParams, WidthSetUpFromRuleAndStyles) {
  StyleRig s;
  TmqGlLineParams p{};
  EXPECT_EQ(s.Run(&p), kGlLineClamped);
  EXPECT_FLOAT_EQ(p.width, 3 * 3.0f);           // fill + 1 pixels along the view
  EXPECT_FLOAT_EQ(p.firstEndLength, 4 * 2.0f);  // at least 4 pixels
  EXPECT_FLOAT_EQ(p.repeatAlong, 4 * 2.0f);
  EXPECT_FLOAT_EQ(p.repeatAcross, p.repeatAlong);
  // Join step: the largest of 4..1 rows keeping 2 x step / width within pi / 4.
  EXPECT_FLOAT_EQ(p.joinStep, 3.0f);
  // With a border of 3: 2 + 4 = 6 pixels and ends of at least 8.
  s.rule.outlineStyle = 2;
  TmqGlLineParams b{};
  s.Run(&b);
  EXPECT_FLOAT_EQ(b.width, 6 * 3.0f);
  EXPECT_FLOAT_EQ(b.secondEndLength, 8 * 2.0f);
  // Dotted lines repeat every 8 widths; a width override repeats at its length.
  s.tables->lineStyles[1].secondColour = 1;
  TmqGlLineParams d{};
  EXPECT_EQ(s.Run(&d), kGlLineRepeats);
  EXPECT_FLOAT_EQ(d.repeatAlong, 8 * 6 * 2.0f);
  s.tables->lineStyles[1].secondColour = 0;
  TmqGlLineParams o{};
  EXPECT_EQ(s.Run(&o, 120), kGlLineRepeats);
  EXPECT_FLOAT_EQ(o.repeatAlong, 120 * 2.0f);
  // No fill style.
  s.rule.lineStyle = 9999;
  TmqGlLineParams none{};
  EXPECT_EQ(s.Run(&none), kGlLineNoStyle);
}

TEST(LineParams, PatternStyles) {
  StyleRig s;
  s.tables->textures[0] = {};
  s.tables->textures[0].id = 7;
  s.tables->textures[0].width = 32;
  s.tables->textures[0].height = 16;
  s.tables->textureCount = 1;
  // A pattern line: the pattern's width along the line.
  s.tables->lineStyles[1].secondColour = 5;
  s.tables->lineStyles[1].spare = 7;
  TmqGlLineParams p{};
  EXPECT_EQ(s.Run(&p), kGlLineRepeats);
  EXPECT_FLOAT_EQ(p.repeatAlong, 32 * 2.0f);
  // A missing pattern answers at once.
  s.tables->lineStyles[1].spare = 8;
  TmqGlLineParams missing{};
  missing.repeatAlong = 11;
  EXPECT_EQ(s.Run(&missing), kGlLineClamped);
  EXPECT_FLOAT_EQ(missing.repeatAlong, 11);
  // An image pattern: its repeat, or none when the repeat is 0.
  s.tables->lineStyles[1].secondColour = 6;
  s.tables->lineStyles[1].spare = 7;
  TmqGlLineParams image{};
  EXPECT_EQ(s.Run(&image), kGlLineClamped);
  EXPECT_FLOAT_EQ(image.repeatAlong, 32 * 2.0f);
  EXPECT_FLOAT_EQ(image.secondEndLength, 16 * 3.0f);
  s.tables->textures[0].widthOverride = 64;
  TmqGlLineParams repeated{};
  EXPECT_EQ(s.Run(&repeated), kGlLineRepeats);
  EXPECT_FLOAT_EQ(repeated.repeatAcross, 64 * 2.0f);
  // Kept widths of an image pattern stay.
  TmqGlLineParams kept{};
  kept.width = 5.0f;
  kept.joinStep = 1.0f;
  s.Run(&kept);
  EXPECT_FLOAT_EQ(kept.width, 5.0f);
  EXPECT_FLOAT_EQ(kept.joinStep, 1.0f);
}

}  // namespace
