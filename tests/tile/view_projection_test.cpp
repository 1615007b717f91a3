// View set-up, the perspective camera and the map/screen conversions of an
// 800 x 480 window: stated numbers, round trips over every pixel, and the guards
// for taps above the horizon, degenerate camera angles and sub-unit pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "tile/view/pens.h"
#include "tile/view/view.h"
#include "util/geometry.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 480;
constexpr int32_t kShaTinX = 114 * 3600000 + 700000;  // about 114.19 E
constexpr int32_t kShaTinY = 22 * 3600000 + 1380000;  // about 22.38 N

struct ViewFixture {
  std::unique_ptr<TmqTileRenderer> r = std::make_unique<TmqTileRenderer>();
  TmqTileView v;
  float levels[5] = {};

  ViewFixture() {
    TmqMapWindow& w = r->windows[0];
    w.flags = kWindowInUse | (2u << kWindowPixelTypeShift);
    w.width = kWidth;
    w.height = kHeight;
    w.levelHeights = levels;
    tmq_tile_SetDrawSize(r.get(), kWidth, kHeight, 0);
  }
  int32_t Build(int32_t scale, int32_t rotation, int32_t threeD, int32_t pitch, int16_t anchorY = kHeight / 2,
                int32_t cx = kShaTinX, int32_t cy = kShaTinY) {
    TmqTileViewRect rect{0, 0, kWidth - 1, kHeight - 1, kWidth / 2, anchorY};
    int32_t kind = -1;
    tmq_tile_InitViewRecord(r.get(), cx, cy, &rect, scale, rotation, threeD, pitch, &v, &kind);
    return kind;
  }
};

TEST(ViewSetup, RotationAndKindFromTheArguments) {
  struct Case {
    int32_t rotation, threeD, pitch;
    int16_t stored;
    uint32_t kind;
  } cases[] = {{-30, 0, 0, 330, kViewKindRotated},
               {720, 0, 0, 0, kViewKindRotated},
               {0, 0, 0, 0, kViewKindPlain},
               {0, 1, 0, 0, kViewKindPlain},
               {45, 1, 0, 45, kViewKindRotated},
               {10, 1, 40, 10, kViewKindPerspective}};
  for (const Case& c : cases) {
    ViewFixture f;
    EXPECT_EQ(f.Build(10000, c.rotation, c.threeD, c.pitch), static_cast<int32_t>(c.kind)) << c.rotation;
    EXPECT_EQ(f.v.rotation, c.stored);
    EXPECT_EQ(f.v.rotSin, tmq_geo_SinDeg(c.stored));
    EXPECT_EQ(f.v.Kind(), c.kind);
  }
}

TEST(ViewSetup, ScaleFactors) {
  ViewFixture f;
  f.Build(20000000, 0, 0, 0);
  EXPECT_DOUBLE_EQ(f.v.metresPerUnitX, 0.025530861927639);
  EXPECT_DOUBLE_EQ(f.v.metresPerUnitY, 0.030813977893218);

  // 1:10,000 at 96 dpi: 2.6458 m per pixel; the units per pixel follow the
  // metres per unit of the centre's latitude band.
  f.Build(10000, 0, 0, 0);
  EXPECT_NEAR(f.v.metresPerPixelX, 10000 * 0.0254 / 96, 1e-6);
  EXPECT_EQ(f.v.unitsPerPixelX, static_cast<int32_t>(f.v.metresPerPixelX / f.v.metresPerUnitX + 0.5));
  EXPECT_FALSE(f.v.FineScale());
  // Snapped to whole pixels.
  EXPECT_EQ(f.v.centreX % f.v.unitsPerPixelX, 0);

  // Below half a unit per pixel the rounded value is raised to 1 and fine-scale mode is on.
  f.Build(1, 0, 0, 0);
  EXPECT_EQ(f.v.unitsPerPixelX, 1);
  EXPECT_EQ(f.v.unitsPerPixelY, 1);
  EXPECT_TRUE(f.v.FineScale());
  EXPECT_EQ((f.r->flagWord >> 14) & 3u, 1u);
}

TEST(ViewSetup, MercatorFineScaleKeepsUnitsPerPixelAboveZero) {
  ViewFixture f;
  f.r->display.mapFlags |= 2u;  // mercator projection
  for (int32_t scale : {1, 5, 50}) {
    f.Build(scale, 0, 0, 0);
    ASSERT_TRUE(f.v.Mercator());
    EXPECT_LT(f.v.unitsPerPixelXf, 0.5f) << scale;
    EXPECT_GE(f.v.unitsPerPixelX, 1) << scale;
    EXPECT_GE(f.v.unitsPerPixelY, 1) << scale;
    int32_t x = 0, y = 0;
    for (uint32_t kind : {kViewKindPlain, kViewKindRotated}) {
      f.v.flags = (f.v.flags & ~kViewKindMask) | (kind << kViewKindShift);
      tmq_tile_RotatedRectToMapRect(&f.v, 400, 240, &f.v.screenRect, &f.v.mapRect);
      EXPECT_EQ(tmq_tile_MapToScreen(&f.v, f.v.centreX + 1000, f.v.centreY, &x, &y), 0);
    }
  }
}

TEST(ViewSetup, MarginRectangleWidenedByTheDivisor) {
  ViewFixture f;
  f.r->marginDivisor = 4;
  f.Build(10000, 0, 0, 0);
  const int32_t upx = f.v.unitsPerPixelX, upy = f.v.unitsPerPixelY;
  EXPECT_EQ(f.v.mapRect.minX - f.v.marginMapRect.minX, 200 * upx);
  EXPECT_EQ(f.v.marginMapRect.maxX - f.v.mapRect.maxX, 200 * upx);
  EXPECT_EQ(f.v.mapRect.minY - f.v.marginMapRect.minY, 120 * upy);
  EXPECT_EQ(f.v.mapRect.maxX - f.v.mapRect.minX, 799 * upx);
  EXPECT_EQ(f.v.drawMapRect.minX, f.v.mapRect.minX);
}

TEST(ViewSetup, CoarseFloatRectangleSaturates) {
  TmqTileView v;
  v.unitsPerPixelX = v.unitsPerPixelY = 6000000;
  v.centreX = v.centreY = 2000000000;
  const TmqWindowRect r{0, 0, 799, 479};
  TmqViewMapRect out;
  tmq_tile_ScreenRectToMapRect(&v, 400, 240, &r, &out);
  EXPECT_EQ(out.maxX, INT32_MAX);
  EXPECT_EQ(out.maxY, INT32_MAX);
  v.centreX = v.centreY = -2000000000;
  tmq_tile_ScreenRectToMapRect(&v, 400, 240, &r, &out);
  EXPECT_EQ(out.minX, INT32_MIN);
  EXPECT_EQ(out.minY, INT32_MIN);
}

TEST(ViewSetup, ScrollShortcutStrips) {
  ViewFixture f;
  f.r->windows[0].flags |= kWindowBackBuffer;
  f.Build(10000, 0, 0, 0);
  f.v.flags |= kViewPrepared;
  const int32_t upx = f.v.unitsPerPixelX, upy = f.v.unitsPerPixelY;
  const int32_t x0 = f.v.centreX, y0 = f.v.centreY;
  struct Case {
    int32_t px, py;  // pixel shift, screen direction
    int result, strips;
    TmqWindowRect clip;
  } cases[] = {{0, 0, 0, 0, {0, 0, 799, 479}},
               {3, 0, 0, 0, {796, 0, 799, 479}},
               {3, -5, 0, 2, {0, 0, 799, 479}},
               {800, 0, -1, 0, {0, 0, 799, 479}}};
  for (const Case& c : cases) {
    tmq_tile_SetDrawClip(f.r.get(), 0, 0, kWidth, kHeight, 0);
    f.v.prevCentreX = x0;
    f.v.prevCentreY = y0;
    f.v.centreX = x0 + c.px * upx;
    f.v.centreY = y0 - c.py * upy;
    EXPECT_EQ(tmq_tile_TryScrollView(f.r.get(), &f.v), c.result) << c.px << "," << c.py;
    const TmqMapWindow& w = f.r->windows[0];
    EXPECT_EQ(w.scrollStrips, c.strips);
    if (c.result == 0) {
      EXPECT_EQ(w.drawClip.left, c.clip.left);
      EXPECT_EQ(w.drawClip.right, c.clip.right);
      EXPECT_EQ(w.drawClip.top, c.clip.top);
      EXPECT_EQ(w.drawClip.bottom, c.clip.bottom);
    }
  }
  // Diagonal (+3, -5): five exposed rows at the top over the full width, and three
  // exposed columns at the right below them.
  const TmqMapWindow& w = f.r->windows[0];
  EXPECT_EQ(w.scrollStripA.top, 0);
  EXPECT_EQ(w.scrollStripA.bottom, 5);
  EXPECT_EQ(w.scrollStripB.left, 796);
  EXPECT_EQ(w.scrollStripB.top, 5);
  EXPECT_EQ(tmq_tile_TouchesScrollStrips(f.r.get(), 0, 100, 100, 200, 200), 1);  // last case cleared strips
}

TEST(Projection, FloorOffsetsStatedNumbers) {
  TmqTileView v;
  v.unitsPerPixelX = v.unitsPerPixelY = 10;
  v.centreX = v.centreY = 1000;
  v.screenCentreX = 400;
  v.screenCentreY = 240;
  int32_t x = 0, y = 0;
  tmq_tile_MapToScreenPlain(&v, 995, 1000, &x, &y);
  EXPECT_EQ(x, 399);
  tmq_tile_MapToScreenPlain(&v, 1005, 1000, &x, &y);
  EXPECT_EQ(x, 400);
  tmq_tile_MapToScreenRotated(&v, 995, 1000, &x, &y);
  EXPECT_EQ(x, 398);
  tmq_tile_MapToScreenRotated(&v, 1005, 1000, &x, &y);
  EXPECT_EQ(x, 400);
  v.flags = 5u << kViewKindShift;
  EXPECT_EQ(tmq_tile_MapToScreen(&v, 0, 0, &x, &y), -1);
  EXPECT_EQ(tmq_tile_ScreenToMap(&v, 0, 0, &x, &y), -1);
}

TEST(Projection, PlainRoundTripEveryPixel) {
  for (int32_t scale : {2000, 10000, 200000, 20000000}) {
    ViewFixture f;
    f.Build(scale, 0, 0, 0);
    for (int32_t sy = 0; sy < kHeight; ++sy) {
      for (int32_t sx = 0; sx < kWidth; ++sx) {
        int32_t mx = 0, my = 0, px = 0, py = 0;
        ASSERT_EQ(tmq_tile_ScreenToMap(&f.v, sx, sy, &mx, &my), 0);
        ASSERT_EQ(tmq_tile_MapToScreen(&f.v, mx, my, &px, &py), 0);
        ASSERT_EQ(px, sx) << scale << " " << sx << "," << sy;
        ASSERT_EQ(py, sy) << scale << " " << sx << "," << sy;
      }
    }
  }
}

TEST(Projection, RotatedRoundTripEveryPixel) {
  // Each rotated term rounds down on its own (a floor offset, a truncating division
  // and an arithmetic shift) and the way back rounds once more: a pixel comes back
  // within three pixels on each axis.
  for (int32_t rotation : {30, 90, 217}) {
    ViewFixture f;
    f.Build(10000, rotation, 0, 0);
    int worst = 0;
    for (int32_t sy = 0; sy < kHeight; ++sy) {
      for (int32_t sx = 0; sx < kWidth; ++sx) {
        int32_t mx = 0, my = 0, px = 0, py = 0;
        ASSERT_EQ(tmq_tile_ScreenToMap(&f.v, sx, sy, &mx, &my), 0);
        ASSERT_EQ(tmq_tile_MapToScreen(&f.v, mx, my, &px, &py), 0);
        worst = std::max({worst, std::abs(px - sx), std::abs(py - sy)});
      }
    }
    EXPECT_LE(worst, 3) << rotation;
  }
}

TEST(Projection, PerspectiveRoundTripEveryPixelBelowTheHorizon) {
  for (int32_t rotation : {0, 30, 300}) {
    for (int32_t pitch : {20, 45, 70}) {
      ViewFixture f;
      ASSERT_EQ(f.Build(10000, rotation, 1, pitch, 360), static_cast<int32_t>(kViewKindPerspective));
      int worst = 0, below = 0, refused = 0;
      for (int32_t sy = 0; sy < kHeight; ++sy) {
        for (int32_t sx = 0; sx < kWidth; ++sx) {
          int32_t mx = 0, my = 0, px = 0, py = 0;
          if (tmq_tile_ScreenToMap(&f.v, sx, sy, &mx, &my) != 0) {
            ++refused;
            continue;
          }
          ++below;
          ASSERT_EQ(tmq_tile_MapToScreenExact(&f.v, mx, my, &px, &py), 0);
          worst = std::max({worst, std::abs(px - sx), std::abs(py - sy)});
        }
      }
      EXPECT_GT(below, kWidth * kHeight / 4) << pitch;
      if (pitch <= 45) {
        EXPECT_EQ(refused, 0) << pitch;  // the horizon lies above the window
      }
      // The way in rounds the view plane to whole plane pixels and rotates it in
      // integers; the way out truncates again.
      EXPECT_LE(worst, 4) << rotation << " " << pitch;
    }
  }
}

TEST(Projection, TapsAtOrAboveTheHorizonAreRefused) {
  ViewFixture f;
  f.Build(10000, 0, 1, 70, 360);
  // The horizon row: where pitchCos * F - pitchSinNeg * v reaches 0.
  const double v = static_cast<double>(f.v.pitchCos) * f.v.focalLength / f.v.pitchSinNeg;
  const int32_t horizon = f.v.projCentreY - static_cast<int32_t>(std::ceil(v));
  ASSERT_GT(horizon, 0);
  int32_t mx = 0, my = 0;
  for (int32_t sy = 0; sy <= horizon; ++sy) {
    EXPECT_EQ(tmq_tile_ScreenToMap(&f.v, 400, sy, &mx, &my), -1) << sy;
    EXPECT_EQ(tmq_tile_ScreenToViewPlane(&f.v, 400, sy, &mx, &my), -1) << sy;
  }
  // Just below the horizon the ground is far away but in front of the camera.
  int32_t farY = 0, nearY = 0;
  ASSERT_EQ(tmq_tile_ScreenToMap(&f.v, 400, horizon + 2, &mx, &farY), 0);
  ASSERT_EQ(tmq_tile_ScreenToMap(&f.v, 400, kHeight - 1, &mx, &nearY), 0);
  EXPECT_GT(farY, nearY);
}

TEST(Camera, StatedNumbersAndDepthClamp) {
  ViewFixture f;
  f.Build(10000, 0, 1, 45, 360);
  EXPECT_EQ(f.v.focalLength, -415);
  EXPECT_EQ(f.v.pitchSinNeg, -tmq_geo_SinDeg(45));
  EXPECT_LT(f.v.cameraDistance, f.v.focalLength);
  int32_t x = 0, y = 0, depth = 0, height = 0;
  // A plane point with depth -10 is drawn as if at -50.
  const int32_t D = f.v.cameraDistance;
  const int32_t py = static_cast<int32_t>(((-10LL << 10) - static_cast<int64_t>(f.v.pitchCos) * D) / f.v.pitchSinNeg);
  EXPECT_EQ(tmq_tile_ProjectPointF(&f.v, 100, py, D, &x, &y, &depth, &height), -1);
  EXPECT_EQ(depth, -50 - f.v.focalLength);
  EXPECT_EQ(x, f.v.projCentreX + 100 * f.v.focalLength / -50);
  // A point behind the near cut row comes back off the window.
  TmqTileView cut = f.v;
  cut.nearCutRow = INT32_MAX;
  EXPECT_EQ(tmq_tile_MapToScreenPerspective(&cut, f.v.centreX, f.v.centreY, &x, &y), -1);
  EXPECT_EQ(x, 2 * 799);
  EXPECT_EQ(y, 0 - 479);
}

TEST(Camera, DegenerateAnglesAreGuarded) {
  // A field of view of 0, 1 or 180 degrees would divide by a zero half-angle sine;
  // a camera with zero pitch sine would divide the near cut by 0.
  for (int16_t fov : {0, 1, 2, 180, 359}) {
    ViewFixture f;
    f.r->fieldOfView = fov;
    f.Build(10000, 0, 1, 30, 360);
    EXPECT_LT(f.v.focalLength, 0) << fov;
    EXPECT_LT(f.v.cameraDistance, 0) << fov;
  }
  ViewFixture f;
  f.v.flags = kViewKindPerspective << kViewKindShift;
  f.v.fieldOfView = 60;
  f.v.pitch = 0;
  f.v.metresPerPixelX = 1;
  tmq_tile_SetupCamera(f.r.get(), &f.v);
  EXPECT_EQ(f.v.pitchSinNeg, 0);
  EXPECT_EQ(f.v.nearCutRow, INT32_MIN);
  // A tiny screen would give a zero focal length, which the ground area divides by.
  f.r->screenHeight = 2;
  f.r->fieldOfView = 178;
  f.Build(10000, 0, 1, 30, 1);
  EXPECT_LE(f.v.focalLength, -1);
}

TEST(Camera, GroundQuad) {
  ViewFixture f;
  std::fill(f.r->levelHeightsDefault, f.r->levelHeightsDefault + 5, 0.0f);
  f.Build(10000, 0, 1, 80, 360);
  // A camera tilted towards the horizon sees it inside the window: the far row is
  // ten times the near row.
  EXPECT_EQ(f.v.planeQuad[0].y, 10 * f.v.planeQuad[3].y);
  EXPECT_EQ(f.v.planeQuad[0].x, f.v.planeQuad[4].x);
  f.Build(10000, 0, 1, 45, 360);
  // The screen centre is the view centre.
  int32_t x = 0, y = 0;
  tmq_tile_MapToScreenPerspectiveExact(&f.v, f.v.centreX, f.v.centreY, &x, &y);
  EXPECT_NEAR(x, 400, 1);
  EXPECT_NEAR(y, 360, 1);
  // The draw rectangle holds the ground under every pixel of the window's bottom row.
  for (int32_t sx = 0; sx < kWidth; sx += 7) {
    ASSERT_EQ(tmq_tile_ScreenToMap(&f.v, sx, kHeight - 1, &x, &y), 0);
    EXPECT_GE(x, f.v.drawMapRect.minX - f.v.unitsPerPixelX);
    EXPECT_LE(x, f.v.drawMapRect.maxX + f.v.unitsPerPixelX);
    EXPECT_GE(y, f.v.drawMapRect.minY - f.v.unitsPerPixelY);
  }
  // Raised levels widen the far edge.
  ViewFixture g;
  g.Build(10000, 0, 1, 45, 360);
  EXPECT_LT(g.v.planeQuad[0].x, f.v.planeQuad[0].x);

  // A very distant top corner saturates instead of wrapping.
  ViewFixture coarse;
  coarse.Build(20000000, 0, 1, 5, 360, 2100000000, 0);
  EXPECT_EQ(coarse.v.drawMapRect.maxX, INT32_MAX);
  EXPECT_EQ(coarse.v.drawMapRect.minX, static_cast<int32_t>(0x80000001u));
}

// The ground a tilted camera sees reaches no deeper than ten times the camera
// depth of its near row at any pitch: a top row just below the horizon, whose
// ground runs off towards it, reached hundreds of near depths away.
TEST(Camera, FarGroundStaysWithinTenNearDepthsAtEveryPitch) {
  struct Case {
    int16_t fieldOfView, anchorY;
  };
  for (const Case c : {Case{40, 360}, Case{40, 240}, Case{60, 360}, Case{30, 320}}) {
    for (int32_t pitch = 30; pitch <= 85; ++pitch) {
      ViewFixture f;
      std::fill(f.r->levelHeightsDefault, f.r->levelHeightsDefault + 5, 0.0f);
      f.r->fieldOfView = c.fieldOfView;
      f.Build(10000, 0, 1, pitch, c.anchorY);
      const double nearDepth = f.v.planeQuad[3].y * (f.v.pitchSinNeg / 1024.0) +
                               f.v.cameraDistance * (f.v.pitchCos / 1024.0);
      ASSERT_LT(nearDepth, 0) << c.fieldOfView << " " << pitch;
      EXPECT_LE(-f.v.farDepth, -10 * nearDepth + 1) << "field of view " << c.fieldOfView << ", pitch " << pitch;
      EXPECT_GT(f.v.planeQuad[0].y, f.v.planeQuad[3].y) << "field of view " << c.fieldOfView << ", pitch " << pitch;
    }
  }
}

TEST(Projection, BoxPlacement) {
  ViewFixture f;
  f.Build(10000, 0, 0, 0);
  f.r->windows[3].width = 100;
  f.r->windows[3].height = 50;
  const TmqTileViewRect box{0, 0, 99, 49, 50, 25};
  TmqWindowRect out;
  tmq_tile_ProjectWindowBox(f.r.get(), &out, f.v.centreX, f.v.centreY, &f.v, &box, 3);
  EXPECT_EQ(out.left, 350);
  EXPECT_EQ(out.top, 215);
  EXPECT_EQ(out.right, 449);
  EXPECT_EQ(out.bottom, 264);
  const TmqTileViewRect label{-10, -5, 30, 5, 0, 0};
  tmq_tile_ProjectPointOffset(&out, f.v.centreX, f.v.centreY, &f.v, &label);
  EXPECT_EQ(out.left, 390);
  EXPECT_EQ(out.right, 430);
}

}  // namespace
