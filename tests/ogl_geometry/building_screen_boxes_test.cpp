// Screen boxes of building footprints in a software window's view: on its
// view plane (flat, turned and tilted views, ground and roof, cut at the far
// line), and the city's visibility test that takes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "ogl_geometry/window_view_fixture.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/scene/gl_city.h"

namespace {

using window_view::kCentreX;
using window_view::kCentreY;

struct View {
  const char* name;
  int32_t rotation, pitch;
};
constexpr View kViews[] = {{"flat", 0, 0}, {"turned", 30, 0}, {"tilted", 0, 40}};

// A footprint offset (map units) from the view's centre.
TmqGlFootprint Footprint(int32_t west, int32_t east, int32_t south, int32_t north) {
  return TmqGlFootprint{kCentreX + west, kCentreX + east, kCentreY + south, kCentreY + north};
}

// The bounds of the footprint's corners through the view's own map-to-screen conversion.
void ScreenBounds(const TmqTileView& v, const TmqGlFootprint& f, int32_t box[4]) {
  const int32_t xs[4] = {f.minX, f.maxX, f.maxX, f.minX}, ys[4] = {f.minY, f.minY, f.maxY, f.maxY};
  int32_t p[8];
  for (int i = 0; i < 4; ++i) tmq_tile_MapToScreen(&v, xs[i], ys[i], &p[2 * i], &p[2 * i + 1]);
  tmq_gl_PointsBounds(p, 4, box);
}

bool Contains(const int16_t outer[4], const int16_t inner[4]) {
  return outer[0] <= inner[0] && outer[1] <= inner[1] && outer[2] >= inner[2] && outer[3] >= inner[3];
}

TEST(BuildingScreenBox2D, TheGroundBoxIsTheViewsOwnAndTheRoofWidensIt) {
  const TmqGlFootprint f = Footprint(-2000, 3000, 1000, 4000);
  for (const View& view : kViews) {
    window_view::Fixture w(view.rotation, view.pitch);
    int32_t expected[4];
    ScreenBounds(w.v, f, expected);
    int16_t ground[4], roof[4];
    tmq_gl_BuildingScreenBox2D(w.s.get(), &f, 0.0f, ground);
    // Through the view plane a flat view's pixels round apart by up to two.
    for (int i = 0; i < 4; ++i) EXPECT_LE(std::abs(ground[i] - expected[i]), 2) << view.name << " side " << i;
    tmq_gl_BuildingScreenBox2D(w.s.get(), &f, 30.0f, roof);
    EXPECT_TRUE(Contains(roof, ground)) << view.name;
    EXPECT_FALSE(std::equal(roof, roof + 4, ground)) << view.name;
    // Tilted, the roof stands above its ground on the screen.
    if (view.pitch > 0) {
      EXPECT_LT(roof[1], ground[1]);
    }
  }
}

TEST(BuildingScreenBox2D, ACornerTheViewCannotProjectGivesTheZeroBox) {
  window_view::Fixture w(0, 40);
  // Its south edge lies far behind the camera.
  const TmqGlFootprint f = Footprint(-2000, 3000, -150000, 4000);
  int16_t box[4] = {1, 1, 1, 1};
  tmq_gl_BuildingScreenBox2D(w.s.get(), &f, 30.0f, box);
  for (int16_t side : box) EXPECT_EQ(side, 0);
}

TEST(BuildingMapBox, PlaneBoundsTiltedScreenBoundsOtherwise) {
  // 4,000 units east to west, 1,000 south to north.
  const TmqGlFootprint f = Footprint(-2000, 2000, 1000, 2000);
  struct Case {
    View view;
    bool tallerThanWide;
  } cases[] = {{{"flat", 0, 0}, false}, {{"quarter turn", 90, 0}, true}, {{"tilted", 0, 40}, false}};
  for (const Case& c : cases) {
    window_view::Fixture w(c.view.rotation, c.view.pitch);
    int32_t box[4], expected[4];
    ASSERT_EQ(tmq_gl_BuildingMapBox(w.s.get(), &f, box), 0);
    if (c.view.pitch > 0) {
      const int32_t xs[4] = {f.minX, f.maxX, f.maxX, f.minX}, ys[4] = {f.minY, f.minY, f.maxY, f.maxY};
      int32_t p[8];
      for (int i = 0; i < 4; ++i) tmq_tile_MapToViewPlane(&w.v, xs[i], ys[i], &p[2 * i], &p[2 * i + 1]);
      tmq_gl_PointsBounds(p, 4, expected);
    } else {
      ScreenBounds(w.v, f, expected);
    }
    EXPECT_TRUE(std::equal(box, box + 4, expected)) << c.view.name;
    EXPECT_EQ(box[3] - box[1] > box[2] - box[0], c.tallerThanWide) << c.view.name;
  }
  window_view::Fixture w(0, 0);
  w.s->currentView = nullptr;
  int32_t box[4];
  EXPECT_EQ(tmq_gl_BuildingMapBox(w.s.get(), &f, box), -1);
}

TEST(BuildingScreenBoxPerspective, FlatBoxesPassAndTiltedOnesAreCutAtTheFarLine) {
  for (const View& view : {kViews[0], kViews[1]}) {
    window_view::Fixture w(view.rotation, view.pitch);
    const int32_t in[4] = {10, 20, 300, 400};
    int16_t box[4];
    EXPECT_TRUE(tmq_gl_BuildingScreenBoxPerspective(w.s.get(), in, 30.0f, box)) << view.name;
    EXPECT_TRUE(std::equal(box, box + 4, in)) << view.name;
  }
  window_view::Fixture w(0, 40);
  const int32_t cut = w.v.nearCutRow;
  struct Case {
    const char* name;
    int32_t south, north;  // map units from the centre
    float height;
    bool projected;
  } cases[] = {
      {"ahead, ground", 1000, 4000, 0.0f, true},
      {"ahead, roof", 1000, 4000, 30.0f, true},
      {"across the far line", -150000, 4000, 0.0f, true},
      {"across the far line, roof", -150000, 4000, 30.0f, true},
      {"beyond the far line", -300000, -150000, 30.0f, false},
  };
  for (const Case& c : cases) {
    const TmqGlFootprint f = Footprint(-2000, 3000, c.south, c.north);
    int32_t plane[4];
    ASSERT_EQ(tmq_gl_BuildingMapBox(w.s.get(), &f, plane), 0);
    int16_t box[4];
    ASSERT_EQ(tmq_gl_BuildingScreenBoxPerspective(w.s.get(), plane, c.height, box), c.projected) << c.name;
    if (!c.projected) {
      for (int16_t side : box) EXPECT_EQ(side, -1) << c.name;
      continue;
    }
    if (plane[1] >= cut) {
      // Wholly before the line: the box of the 2-D form.
      int16_t whole[4];
      tmq_gl_BuildingScreenBox2D(w.s.get(), &f, c.height, whole);
      EXPECT_TRUE(std::equal(box, box + 4, whole)) << c.name;
      continue;
    }
    // The ground reaches down to the line's row and no further.
    int32_t x = 0, lineRow = 0;
    tmq_tile_ProjectPointF(&w.v, plane[0], cut, w.v.cameraDistance, &x, &lineRow, nullptr, nullptr);
    EXPECT_EQ(box[3], lineRow) << c.name;
    EXPECT_GT(box[3], box[1]) << c.name;
  }
}

TEST(BuildingBoxMeetsWindow, AGroundBoxBelowTheWindowMayRaiseItsWallsIntoIt) {
  const int16_t window[4] = {0, 70, 799, 479};
  struct Case {
    const char* name;
    int16_t box[4];
    bool meets;
  } cases[] = {
      {"inside", {100, 100, 200, 200}, true},     {"over the left edge", {-50, 100, 10, 200}, true},
      {"left of it", {-50, 100, -1, 200}, false}, {"right of it", {800, 100, 900, 200}, false},
      {"above it", {100, 0, 200, 69}, false},     {"below it", {100, 480, 200, 600}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(tmq_gl_BuildingBoxMeetsWindow(c.box, window), c.meets) << c.name;
}

// The city's visibility test in a software window (render kind 0) of a tilted view.
TEST(TiltedModelVisibleOnTheViewPlane, FarLinePlaneAreaAndCutRow) {
  window_view::Fixture w(0, 40);
  w.s->display.renderKind = 0;
  w.s->control.bottomCutRow = 440;
  struct Case {
    const char* name;
    int32_t west, east, south, north;
    bool drawn;
  } cases[] = {
      {"ahead", -1000, 1000, 2000, 4000, true},
      {"south-east corner beyond the far line", -1000, 1000, -150000, 4000, false},
      {"off the plane's visible area", 400000, 402000, 2000, 4000, false},
      {"reaching below the cut row", -1000, 1000, -38000, -30000, false},
  };
  for (const Case& c : cases) {
    TmqGlCityModelRecord r;
    r.modelId = 1;
    r.minX = kCentreX + c.west, r.maxX = kCentreX + c.east;
    r.minY = kCentreY + c.south, r.maxY = kCentreY + c.north;
    r.anchorX = (r.minX + r.maxX) / 2, r.anchorY = (r.minY + r.maxY) / 2;
    EXPECT_EQ(tmq_gl_TiltedModelVisible(w.s.get(), r, 1), c.drawn) << c.name;
  }
}

}  // namespace
