// The GL view record: how the camera, the visible ground and the conversions
// between map and screen agree with one another, in map and Mercator mode.
#include "tile/ogl/scene/gl_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tile/ogl/core/gl_core.h"

namespace {

// Monaco harbour in map units.
constexpr int32_t kMonacoX = 26712000;
constexpr int32_t kMonacoY = 157464000;

TmqGlViewParams Params(int16_t pitch, int16_t fieldOfView, int16_t centreRow = -1, int32_t scale = 5000) {
  TmqGlViewParams q{};
  q.densityX = q.densityY = 96;
  q.width = 800;
  q.height = 480;
  q.pitch = pitch;
  q.fieldOfView = fieldOfView;
  q.centreRow = centreRow;
  q.scale = scale;
  q.centreX = kMonacoX;
  q.centreY = kMonacoY;
  q.screenCentreX = 400;
  q.screenCentreY = 300;
  q.areaLeft = 0;
  q.areaTop = 0;
  q.areaRight = 800;
  q.areaBottom = 480;
  return q;
}

struct Built {
  TmqGlView view{};
  TmqGlViewParams params{};
};

Built Build(TmqGlViewParams q, int32_t mercator = 0, int16_t reference = 600) {
  Built b;
  b.params = q;
  EXPECT_EQ(tmq_gl_UpdateViewRecord(&b.view, &b.params, mercator, 0, reference), 0);
  return b;
}

// Map units of one pixel (the larger axis) at the view's scale.
double PixelUnits(const TmqGlView& v) { return std::fmax(v.pixelToMapX, v.pixelToMapY); }

TEST(GlView, FlatViewSeesTheMapAreaAndNoHorizon) {
  for (int mercator : {0, 1}) {
    const Built b = Build(Params(0, -600), mercator);
    const TmqGlView& v = b.view;
    EXPECT_TRUE(v.Valid());
    EXPECT_EQ(v.Mercator(), mercator != 0);
    EXPECT_EQ(v.HorizonRow(), 0);
    EXPECT_NE(v.flags & kGlViewPerspectivePolygon, 0u);
    EXPECT_EQ(v.width, 800);
    EXPECT_EQ(v.height, 480);
    // The polygon is the map area: its corners come back to their pixels.
    const int32_t xs[4] = {0, 0, 800, 800}, ys[4] = {0, 480, 480, 0};
    for (int i = 0; i < 4; ++i) {
      float sx = 0, sy = 0;
      tmq_gl_MapToScreen(v.polygon[i].x, v.polygon[i].y, 0, &sx, &sy, nullptr, &v);
      EXPECT_NEAR(sx, xs[i], 2.0) << "corner " << i << " mercator " << mercator;
      EXPECT_NEAR(sy, ys[i], 2.0) << "corner " << i << " mercator " << mercator;
    }
    EXPECT_EQ(v.polygon[4].x, v.polygon[0].x);
    EXPECT_EQ(v.polygon[4].y, v.polygon[0].y);
    EXPECT_LE(v.bounds[0], v.bounds[2]);
    // The map centre sits at the screen centre point.
    float sx = 0, sy = 0, w = 0;
    EXPECT_EQ(tmq_gl_MapToScreen(kMonacoX, kMonacoY, 0, &sx, &sy, &w, &v), 0);
    EXPECT_NEAR(sx, 400, 1.0);
    EXPECT_NEAR(sy, 300, 1.0);
    EXPECT_NEAR(w, v.nearDistance, v.nearDistance * 1e-3);
  }
}

TEST(GlView, GroundQuadMatchesTheCamerasRays) {
  // The ground polygon follows from the camera geometry; unprojecting the map
  // area's corners through the matrices must land on the same map points.
  for (int mercator : {0, 1}) {
    const Built b = Build(Params(30, -600), mercator);
    const TmqGlView& v = b.view;
    ASSERT_TRUE(v.Valid());
    EXPECT_EQ(v.HorizonRow(), 0);  // the map area's top edge meets the ground
    const int32_t xs[4] = {0, 0, 800, 800}, ys[4] = {0, 480, 480, 0};
    const double tolerance = 3 * PixelUnits(v);
    for (int i = 0; i < 4; ++i) {
      int32_t x = 0, y = 0;
      ASSERT_EQ(tmq_gl_ScreenToMap(static_cast<float>(xs[i]), static_cast<float>(ys[i]), &x, &y, &v), 0);
      EXPECT_NEAR(x, v.polygon[i].x, tolerance) << "corner " << i << " mercator " << mercator;
      EXPECT_NEAR(y, v.polygon[i].y, tolerance) << "corner " << i << " mercator " << mercator;
    }
    // The ground seen at the top is farther away: the top edge is longer.
    EXPECT_GT(v.polygon[3].x - v.polygon[0].x, v.polygon[2].x - v.polygon[1].x);
  }
}

TEST(GlView, MapAndScreenRoundTrip) {
  const struct {
    int16_t pitch, rotation;
    int mercator;
  } cases[] = {{0, 0, 0}, {30, 0, 0}, {45, 30, 0}, {20, -100, 1}, {50, 170, 1}};
  for (const auto& c : cases) {
    TmqGlViewParams q = Params(c.pitch, -600);
    q.rotation = c.rotation;
    const Built b = Build(q, c.mercator);
    const TmqGlView& v = b.view;
    for (int sx = 50; sx < 800; sx += 150)
      for (int sy = 200; sy < 480; sy += 70) {
        int32_t x = 0, y = 0;
        ASSERT_EQ(tmq_gl_ScreenToMap(static_cast<float>(sx), static_cast<float>(sy), &x, &y, &v), 0);
        float bx = 0, by = 0;
        EXPECT_EQ(tmq_gl_MapToScreen(x, y, 0, &bx, &by, nullptr, &v), 0);
        EXPECT_NEAR(bx, sx, 1.5) << c.pitch << "/" << c.rotation;
        EXPECT_NEAR(by, sy, 1.5) << c.pitch << "/" << c.rotation;
      }
  }
}

TEST(GlView, RotationTurnsTheMapOnScreen) {
  // Rotated by 90 degrees, a point east of the centre moves onto the vertical
  // through the screen centre.
  TmqGlViewParams q = Params(0, -600);
  q.rotation = 90;
  const Built b = Build(q);
  float sx = 0, sy = 0;
  ASSERT_EQ(tmq_gl_MapToScreen(kMonacoX + 2000, kMonacoY, 0, &sx, &sy, nullptr, &b.view), 0);
  EXPECT_NEAR(sx, 400, 1.5);
  EXPECT_GT(std::fabs(sy - 300), 5.0);
}

TEST(GlView, RecentringKeepsTheMapCentreUnderTheOldPoint) {
  for (int mercator : {0, 1}) {
    TmqGlViewParams q = Params(40, 0, 0);
    q.screenCentreY = 380;
    const Built b = Build(q, mercator);
    EXPECT_EQ(b.params.screenCentreY, 240);  // half the height
    EXPECT_NE(b.params.centreY, kMonacoY);
    int32_t x = 0, y = 0;
    ASSERT_EQ(tmq_gl_ScreenToMap(400, 380, &x, &y, &b.view), 0);
    const double tolerance = 4 * PixelUnits(b.view);
    EXPECT_NEAR(x, kMonacoX, tolerance) << mercator;
    EXPECT_NEAR(y, kMonacoY, tolerance) << mercator;
  }
}

TEST(GlView, UnitFactorsOfTheSmallScales) {
  const Built country = Build(Params(0, -600, -1, 15000001));
  EXPECT_DOUBLE_EQ(country.view.unitX, 0.025530861927639);
  EXPECT_DOUBLE_EQ(country.view.unitY, 0.030813977893218);
  TmqGlViewParams far = Params(0, -600, -1, 15000001);
  far.centreY = 20 * 3600000;  // another latitude, the same factors
  const Built elsewhere = Build(far);
  EXPECT_DOUBLE_EQ(elsewhere.view.unitX, 0.025530861927639);
  const Built province = Build(Params(0, -600, -1, 6000000));
  EXPECT_DOUBLE_EQ(province.view.unitX, 0.027084123101121);
  const Built town = Build(Params(0, -600));
  EXPECT_GT(town.view.unitX, 0.0);
  EXPECT_NE(town.view.unitX, 0.027084123101121);
  // Metres per pixel: scale over the dots per metre.
  EXPECT_NEAR(town.view.pixelSizeX, 5000 * 0.0254 / 96, 1e-6);
  EXPECT_DOUBLE_EQ(town.view.distanceUnit, town.view.pixelSizeX);
}

TEST(GlView, ShortFarDistanceIsRaisedTo300Metres) {
  const Built b = Build(Params(0, -100, -1, 500));
  const double px = b.view.pixelSizeX;
  const int32_t g = static_cast<int32_t>(300.0 / px + 100);
  EXPECT_NEAR(b.view.farDistance, g * px, 1e-3);
  EXPECT_NEAR(b.view.nearDistance, 100 * px, 1e-4);
}

TEST(GlView, FieldOfViewModeFarPlaneIs16TimesNear) {
  TmqGlViewParams q = Params(30, 45, 0);
  const Built b = Build(q);
  const TmqGlView& v = b.view;
  EXPECT_TRUE(v.Valid());
  EXPECT_EQ(v.farDistance, 0.0f);
  EXPECT_EQ(v.flags & kGlViewPerspectivePolygon, 0u);
  // Far plane of the frustum from elements 10 and 14.
  const float n = v.projection[14] / (v.projection[10] - 1.0f), f = v.projection[14] / (v.projection[10] + 1.0f);
  EXPECT_NEAR(f, 16.0f * v.nearDistance, 1e-2f * f);
  EXPECT_NEAR(n, 0.1f, 1e-4f);
}

TEST(GlView, SteepPitchTakesTheUnprojectedCorners) {
  const Built b = Build(Params(95, -600));
  const TmqGlView& v = b.view;
  const int32_t xs[4] = {0, 0, 800, 800}, ys[4] = {0, 480, 480, 0};
  for (int i = 0; i < 4; ++i) {
    int32_t x = 0, y = 0;
    if (tmq_gl_ScreenToMap(static_cast<float>(xs[i]), static_cast<float>(ys[i]), &x, &y, &v) != 0) continue;
    EXPECT_EQ(v.polygon[i].x, x) << i;
    EXPECT_EQ(v.polygon[i].y, y) << i;
  }
  EXPECT_EQ(v.polygon[4].x, v.polygon[0].x);
}

TEST(GlView, HorizonRowWhenTheTopMissesTheGround) {
  // Pitched steeply with a short far limit: the top of the window shows sky.
  const Built b = Build(Params(70, 0));
  const TmqGlView& v = b.view;
  EXPECT_GT(v.HorizonRow(), 0);
  EXPECT_LT(v.HorizonRow(), b.params.screenCentreY);
  // Below the horizon the ground is in reach, above it points fail the depth test.
  int32_t x = 0, y = 0;
  ASSERT_EQ(tmq_gl_ScreenToMap(400, 470, &x, &y, &v), 0);
  float sx = 0, sy = 0;
  EXPECT_EQ(tmq_gl_MapToScreen(x, y, 0, &sx, &sy, nullptr, &v), 0);
  const int32_t farAway = kMonacoY + 100 * 3600;  // a tenth of a degree north
  EXPECT_EQ(tmq_gl_MapToScreen(kMonacoX, farAway, 0, &sx, &sy, nullptr, &v), TMQ_GL_VIEW_DEPTH);
}

TEST(GlView, ErrorsOfTheConversions) {
  TmqGlView v{};
  float sx = 0, sy = 0;
  int32_t x = 0, y = 0;
  EXPECT_EQ(tmq_gl_MapToScreen(0, 0, 0, &sx, &sy, nullptr, &v), TMQ_GL_VIEW_INVALID);
  EXPECT_EQ(tmq_gl_ScreenToMap(0, 0, &x, &y, &v), TMQ_GL_VIEW_INVALID);
  EXPECT_EQ(tmq_gl_MapToScreen(0, 0, 0, nullptr, &sy, nullptr, &v), TMQ_GL_VIEW_NULL);
  EXPECT_EQ(tmq_gl_ScreenToMap(0, 0, &x, nullptr, &v), TMQ_GL_VIEW_NULL);
  // A view without size or display density stays invalid.
  TmqGlViewParams q = Params(0, -600);
  q.densityX = 0;
  EXPECT_EQ(tmq_gl_UpdateViewRecord(&v, &q, 0, 0, 600), TMQ_GL_VIEW_EMPTY);
  q = Params(0, -600);
  q.height = 0;
  EXPECT_EQ(tmq_gl_UpdateViewRecord(&v, &q, 0, 0, 600), TMQ_GL_VIEW_EMPTY);
  EXPECT_FALSE(v.Valid());
  EXPECT_EQ(tmq_gl_UpdateViewRecord(nullptr, &q, 0, 0, 600), TMQ_GL_VIEW_NULL);

  float m[16], zero[16], gx = 0, gy = 0;
  tmq_gl_MatrixIdentity(m);
  tmq_gl_MatrixZero(zero);
  const int16_t empty[4] = {0, 0, 0, 10}, viewport[4] = {0, 0, 10, 10};
  EXPECT_EQ(tmq_gl_UnprojectToGround(empty, m, m, 1, 1, &gx, &gy), TMQ_GL_VIEW_EMPTY);
  EXPECT_EQ(tmq_gl_UnprojectToGround(viewport, zero, m, 1, 1, &gx, &gy), TMQ_GL_VIEW_NO_SOLUTION);
  EXPECT_EQ(tmq_gl_UnprojectToGround(viewport, m, m, 5, 5, &gx, &gy), 0);
  EXPECT_NEAR(gx, 0, 1e-6);
  EXPECT_NEAR(gy, 0, 1e-6);
}

TEST(GlView, SegmentsAreClippedToTheVisibleGround) {
  const Built b = Build(Params(30, -600));
  const TmqGlView& v = b.view;
  // A north-south line through the centre, far longer than the view.
  TmqMapPoint a = {kMonacoX, kMonacoY - 3600000}, c = {kMonacoX, kMonacoY + 3600000};
  TmqMapPoint oa{}, oc{};
  EXPECT_EQ(tmq_gl_ClipSegmentToView(&v, &a, &c, &oa, &oc), 1);
  EXPECT_EQ(a.y, kMonacoY - 3600000);  // the inputs stay
  EXPECT_GE(oa.y, v.bounds[1] - 1);
  EXPECT_LE(oc.y, v.bounds[3] + 1);
  EXPECT_LT(oa.y, kMonacoY);
  EXPECT_GT(oc.y, kMonacoY);
  // Without outputs the inputs take the result; a segment outside stays out.
  TmqMapPoint p = {kMonacoX + 3600000, kMonacoY}, r = {kMonacoX + 3700000, kMonacoY};
  EXPECT_EQ(tmq_gl_ClipSegmentToView(&v, &p, &r, nullptr, nullptr), 0);
  // Without the perspective polygon the bounding rectangle clips.
  TmqGlView flat = v;
  flat.flags &= ~kGlViewPerspectivePolygon;
  TmqMapPoint fa = {kMonacoX, kMonacoY - 3600000}, fc = {kMonacoX, kMonacoY + 3600000};
  EXPECT_NE(tmq_gl_ClipSegmentToView(&flat, &fa, &fc, nullptr, nullptr), 0);
  EXPECT_EQ(fa.y, v.bounds[1]);
  EXPECT_EQ(fc.y, v.bounds[3]);
}

TEST(GlView, PerspectiveHelpers) {
  EXPECT_EQ(tmq_gl_CameraDistance(600, 0, 1000), 0);
  EXPECT_EQ(tmq_gl_CameraDistance(600, 30, 400), 415);  // 400 x 600 / 1000 x tan 60
  // At the centre row the scale is c / d; rows nearer the viewer draw larger.
  EXPECT_FLOAT_EQ(tmq_gl_RowScale(240, 240, 600, 300, 40), 2.0f);
  EXPECT_FLOAT_EQ(tmq_gl_RowScale(100, 240, 600, 300, 0), 2.0f);
  EXPECT_GT(tmq_gl_RowScale(400, 240, 600, 600, 40), 1.0f);
  EXPECT_LT(tmq_gl_RowScale(100, 240, 600, 600, 40), 1.0f);
  // Ground offsets: flat views keep the pixel offset; scaling to the reference
  // distance rounds away from zero.
  const TmqMapPoint ref = {400, 240};
  TmqMapPoint p = {410, 230};
  tmq_gl_ScreenToGroundOffset(&ref, 600, 600, 0, 0, &p);
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 10);
  p = {405, 245};
  tmq_gl_ScreenToGroundOffset(&ref, 600, 300, 0, 0, &p);
  EXPECT_EQ(p.x, 3);  // 2.5 rounded outward
  EXPECT_EQ(p.y, -3);
  p = ref;
  tmq_gl_ScreenToGroundOffset(&ref, 600, 600, 30, 0, &p);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  // A quarter turn turns an offset to the east into one to the north.
  p = {410, 240};
  tmq_gl_ScreenToGroundOffset(&ref, 600, 600, 0, 90, &p);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(std::abs(p.y), 10);
}

TEST(GlView, GroundQuadMarginAndSymmetry) {
  const TmqMapPoint centre = {400, 300};
  const int32_t area[4] = {0, 0, 800, 480};
  TmqGlGroundQuad flat{}, wide{};
  EXPECT_EQ(tmq_gl_ComputeGroundQuad(600, 600, 0, 0, &centre, area, &flat, 0, 0), -1);
  EXPECT_EQ(flat.corner[0].x, -400);
  EXPECT_EQ(flat.corner[0].y, 300);
  EXPECT_EQ(flat.corner[2].x, 400);
  EXPECT_EQ(flat.corner[2].y, -180);
  tmq_gl_ComputeGroundQuad(600, 600, 0, 0, &centre, area, &wide, 5, 0);
  EXPECT_EQ(wide.corner[0].x, -405);
  EXPECT_EQ(wide.corner[0].y, 305);
  EXPECT_EQ(wide.corner[2].x, 405);
  EXPECT_EQ(wide.corner[2].y, -185);
  TmqGlGroundQuad pitched{};
  const int32_t depth = tmq_gl_ComputeGroundQuad(600, 600, 30, 0, &centre, area, &pitched, 0, 2000);
  EXPECT_GT(depth, 0);
  EXPECT_EQ(pitched.corner[3].x, -pitched.corner[0].x);
  EXPECT_EQ(pitched.corner[2].x, -pitched.corner[1].x);
  EXPECT_GT(pitched.corner[0].y, 300);  // the far edge lies farther than its pixels
  // A far limit short of the top edge: the top corners stop at the limit.
  TmqGlGroundQuad limited{};
  EXPECT_EQ(tmq_gl_ComputeGroundQuad(600, 600, 30, 0, &centre, area, &limited, 0, 100), -1);
  EXPECT_EQ(limited.corner[0].y, 200);  // 100 / sin 30
}

}  // namespace
