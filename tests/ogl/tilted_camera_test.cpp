// The GL camera of a tilted software view puts the ground where the software
// projection does.
#include <gtest/gtest.h>

#include <cmath>

#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/view/window_projection.h"
#include "tile/view/view.h"

namespace {

// A tilted view as the map page's 3-D button makes it on an 800 x 480 screen.
TmqTileView TiltedView(int16_t rotation) {
  TmqTileView v;
  v.flags = kViewKindPerspective << kViewKindShift;
  v.focalLength = -659;
  v.cameraDistance = -878;
  v.pitch = 66;
  v.pitchCos = 416;
  v.pitchSinNeg = -935;
  v.projCentreX = 399;
  v.projCentreY = 239;
  v.planeOriginX = 0;
  v.planeOriginY = 1432;
  v.rotation = rotation;
  v.rotSin = static_cast<int16_t>(std::lround(std::sin(rotation * M_PI / 180) * 1024));
  v.rotCos = static_cast<int16_t>(std::lround(std::cos(rotation * M_PI / 180) * 1024));
  v.centreX = 411000000;
  v.centreY = 80100000;
  v.unitsPerPixelXf = v.unitsPerPixelYf = 10.0f;
  v.unitsPerPixelX = v.unitsPerPixelY = 10;
  return v;
}

TEST(TiltedCamera, GroundLandsOnTheSoftwareScreenPoint) {
  const TmqGlViewport port{0, 0, 800, 480};
  const float metresPerUnit[2] = {0.0334f, 0.0335f};
  for (const int16_t rotation : {0, 35, 200}) {
    const TmqTileView v = TiltedView(rotation);
    const float planeMetres[2] = {metresPerUnit[0] * v.unitsPerPixelXf, metresPerUnit[1] * v.unitsPerPixelYf};
    float mv[16], proj[16], ground[2];
    ASSERT_TRUE(tmq_gl_ComposedTiltedCamera(&v, planeMetres, port, mv, proj, ground));
    // Centre of the view: f / g of the plane origin's depth.
    const double g0 = (-935.0 * 1432 + 416.0 * -878) / 1024;
    EXPECT_NEAR(ground[0], planeMetres[0] * g0 / -659.0, 1e-4);
    int onScreen = 0;
    for (const int32_t du : {-3000, 0, 2500, 9000}) {
      for (const int32_t dv : {-1500, 0, 4000, 12000}) {
        int32_t px = 0, py = 0, sx = 0, sy = 0;
        tmq_tile_MapToViewPlaneExact(&v, v.centreX + du, v.centreY + dv, &px, &py);
        // Points off the screen are left out: the software's whole-pixel steps grow there.
        if (tmq_tile_ProjectPointF(&v, px, py, v.cameraDistance, &sx, &sy, nullptr, nullptr) != 0 || sx < 0 ||
            sx >= port.width || sy < 0 || sy >= port.height)
          continue;
        ++onScreen;
        const float X = du * metresPerUnit[0], Y = dv * metresPerUnit[1];
        float e[4], q[4];
        for (int r = 0; r < 4; ++r) e[r] = mv[r] * X + mv[4 + r] * Y + mv[12 + r];
        for (int r = 0; r < 4; ++r)
          q[r] = proj[r] * e[0] + proj[4 + r] * e[1] + proj[8 + r] * e[2] + proj[12 + r] * e[3];
        ASSERT_GT(q[3], 0.0f);
        const float gx = (q[0] / q[3] + 1) * 0.5f * port.width;
        const float gy = port.height - (q[1] / q[3] + 1) * 0.5f * port.height;
        EXPECT_NEAR(gx, sx, 1.5f) << "rotation " << rotation << " at " << du << ", " << dv;
        EXPECT_NEAR(gy, sy, 1.5f) << "rotation " << rotation << " at " << du << ", " << dv;
        EXPECT_GT(q[2] / q[3], -1.0f);
        EXPECT_LT(q[2] / q[3], 1.0f);
        // The clip w is the point's depth in metres, as the label passes take it.
        if (du == 0 && dv == 0)
          EXPECT_NEAR(q[3], std::fabs(g0) * planeMetres[0], 0.01 * std::fabs(g0) * planeMetres[0]);
      }
    }
    EXPECT_GE(onScreen, 6) << "rotation " << rotation;
  }
}

TEST(TiltedCamera, OtherViewsKeepTheirCamera) {
  const TmqGlViewport port{0, 0, 800, 480};
  const float planeMetres[2] = {0.3f, 0.3f};
  float mv[16], proj[16], ground[2];
  TmqTileView flat = TiltedView(0);
  flat.flags = 0;
  EXPECT_FALSE(tmq_gl_ComposedTiltedCamera(&flat, planeMetres, port, mv, proj, ground));
  TmqTileView noFocus = TiltedView(0);
  noFocus.focalLength = 0;
  EXPECT_FALSE(tmq_gl_ComposedTiltedCamera(&noFocus, planeMetres, port, mv, proj, ground));
  const TmqGlViewport empty{0, 0, 0, 480};
  EXPECT_FALSE(tmq_gl_ComposedTiltedCamera(&flat, planeMetres, empty, mv, proj, ground));
}

}  // namespace
