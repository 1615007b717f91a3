// The GL camera of a tilted software view puts the ground where the software
// projection does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tile/ogl/core/gl_state.h"
#include "tile/ogl/scene/gl_view.h"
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

// The camera as the software projection writes it: one affine map of the
// ground metres to the eye (in view-plane pixels) and one of the eye to clip
// space, w the depth in metres. The look-at camera and frustum must give
// these matrices.
void SoftwareCameraMatrices(const TmqTileView& v, const float planeMetres[2], const TmqGlViewport& port, float mv[16],
                            float proj[16]) {
  const double ux = 1.0 / planeMetres[0], uy = 1.0 / planeMetres[1];
  const double cr = v.rotCos / 1024.0, sr = v.rotSin / 1024.0;
  const double pc = v.pitchCos / 1024.0, ps = v.pitchSinNeg / 1024.0;
  const double d = v.cameraDistance, f = v.focalLength;
  const double up = d < 0 ? ux : -ux;
  const double px[4] = {ux * cr, -uy * sr, 0, static_cast<double>(v.planeOriginX)};
  const double py[4] = {ux * sr, uy * cr, 0, static_cast<double>(v.planeOriginY)};
  const double pz[4] = {0, 0, up, d};
  for (int i = 0; i < 16; ++i) mv[i] = proj[i] = 0;
  for (int c = 0; c < 4; ++c) {
    mv[4 * c + 0] = static_cast<float>(px[c]);
    mv[4 * c + 1] = static_cast<float>(pc * py[c] - ps * pz[c]);
    mv[4 * c + 2] = static_cast<float>(ps * py[c] + pc * pz[c]);
  }
  mv[15] = 1.0f;
  // Screen point (cx + f px / g, cy - f h / g); depths 0.05 to 1000 focal lengths.
  const double kx = 2.0 * (v.projCentreX - port.x) / port.width - 1.0;
  const double ky = 1.0 - 2.0 * (v.projCentreY - port.y) / port.height;
  const double b = -2.0 / (1.0 / 0.05 - 1.0 / 1000.0), a = 1.0 - b / 1000.0;
  const double metres = std::fabs(f) * planeMetres[0];
  proj[0] = static_cast<float>(metres * 2.0 / port.width);
  proj[5] = static_cast<float>(metres * 2.0 / port.height);
  proj[8] = static_cast<float>(metres * kx / f);
  proj[9] = static_cast<float>(metres * ky / f);
  proj[10] = static_cast<float>(metres * a / f);
  proj[11] = static_cast<float>(metres / f);
  proj[14] = static_cast<float>(metres * b);
}

// Largest difference of two matrices against the size of the first.
double MatrixGap(const float a[16], const float b[16]) {
  double size = 1, gap = 0;
  for (int i = 0; i < 16; ++i) size = std::max(size, std::fabs(static_cast<double>(a[i])));
  for (int i = 0; i < 16; ++i) gap = std::max(gap, std::fabs(static_cast<double>(a[i]) - b[i]));
  return gap / size;
}

int16_t Table(double degrees, double (*fn)(double)) {
  return static_cast<int16_t>(std::lround(fn(degrees * M_PI / 180) * 1024));
}

TEST(TiltedCamera, LookAtAndFrustumGiveTheSoftwareCamerasMatrices) {
  struct Layout {
    int16_t width, height;
    int32_t projX, projY, originX;
  };
  const Layout layouts[] = {{800, 480, 399, 239, 0}, {480, 800, 239, 399, 0}, {1280, 720, 700, 300, 57}};
  for (const Layout& l : layouts)
    for (const int16_t pitch : {5, 30, 45, 66, 80, 89})
      for (const int16_t rotation : {0, 35, 90, 200, 333})
        for (const float metres : {0.25f, 2.5f, 40.0f}) {
          TmqTileView v = TiltedView(rotation);
          v.pitch = pitch;
          v.pitchCos = Table(pitch, std::cos);
          v.pitchSinNeg = static_cast<int16_t>(-Table(pitch, std::sin));
          v.focalLength = -static_cast<int32_t>(std::lround(l.height / 2 / std::tan(20 * M_PI / 180)));
          v.cameraDistance = static_cast<int32_t>(v.pitchSinNeg / 1024.0 * l.height / 2) + v.focalLength;
          v.projCentreX = l.projX, v.projCentreY = l.projY;
          v.planeOriginX = l.originX;
          v.planeOriginY = 3 * l.height / 2;
          const TmqGlViewport port{0, 0, l.width, l.height};
          const float planeMetres[2] = {metres, metres * 1.003f};
          float mv[16], proj[16], wantMv[16], wantProj[16], ground[2];
          ASSERT_TRUE(tmq_gl_ComposedTiltedCamera(&v, planeMetres, port, mv, proj, ground));
          SoftwareCameraMatrices(v, planeMetres, port, wantMv, wantProj);
          const auto where = [&] {
            return ::testing::Message() << l.width << "x" << l.height << " pitch " << pitch << " rotation "
                                        << rotation << " metres " << metres;
          };
          EXPECT_LE(MatrixGap(wantMv, mv), 1e-5) << where();
          EXPECT_LE(MatrixGap(wantProj, proj), 1e-5) << where();
        }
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
        if (du == 0 && dv == 0) {
          EXPECT_NEAR(q[3], std::fabs(g0) * planeMetres[0], 0.01 * std::fabs(g0) * planeMetres[0]);
        }
      }
    }
    EXPECT_GE(onScreen, 6) << "rotation " << rotation;
  }
}

// The view record of the tilted window's camera converts as the software view
// does: map to screen onto the software's pixel, screen to map onto its point
// within a pixel of the view plane, and points behind the eye are refused.
TEST(TiltedCamera, ItsViewRecordConvertsAsTheSoftwareView) {
  const TmqGlViewport port{0, 0, 800, 480};
  const float metresPerUnit[2] = {0.0334f, 0.0335f};
  for (const int16_t pitch : {20, 45, 66, 80})
    for (const int16_t rotation : {0, 35, 200}) {
      TmqTileView v = TiltedView(rotation);
      v.pitch = pitch;
      v.pitchCos = Table(pitch, std::cos);
      v.pitchSinNeg = static_cast<int16_t>(-Table(pitch, std::sin));
      v.cameraDistance = static_cast<int32_t>(v.pitchSinNeg / 1024.0 * 240) + v.focalLength;
      // The view's centre 100 rows below the perspective centre, as the vehicle stands.
      const double s = v.pitchSinNeg / 1024.0, c = v.pitchCos / 1024.0, F = v.focalLength, D = v.cameraDistance;
      v.planeOriginY = static_cast<int32_t>(D * (-100 * c + F * s) / (F * c + 100 * s));
      for (int i = 0; i < 5; ++i) v.groundQuad[i] = {v.centreX + (i % 2) * 9000 - 4500, v.centreY + (i / 2) * 9000};
      const float planeMetres[2] = {metresPerUnit[0] * v.unitsPerPixelXf, metresPerUnit[1] * v.unitsPerPixelYf};
      float mv[16], proj[16], ground[2];
      ASSERT_TRUE(tmq_gl_ComposedTiltedCamera(&v, planeMetres, port, mv, proj, ground));
      TmqGlView record{};
      ASSERT_TRUE(tmq_gl_ComposedViewRecord(&v, metresPerUnit, port, mv, proj, ground, &record));
      const auto where = [&] { return ::testing::Message() << "pitch " << pitch << " rotation " << rotation; };
      int onScreen = 0;
      for (const int32_t du : {-3000, 0, 2500, 9000})
        for (const int32_t dv : {-1500, 0, 4000, 12000}) {
          int32_t px = 0, py = 0, sx = 0, sy = 0;
          tmq_tile_MapToViewPlaneExact(&v, v.centreX + du, v.centreY + dv, &px, &py);
          if (tmq_tile_ProjectPointF(&v, px, py, v.cameraDistance, &sx, &sy, nullptr, nullptr) != 0 || sx < 0 ||
              sx >= port.width || sy < record.HorizonRow() || sy >= port.height)
            continue;
          ++onScreen;
          float fx = 0, fy = 0, depth = 0;
          ASSERT_EQ(tmq_gl_MapToScreen(v.centreX + du, v.centreY + dv, 0, &fx, &fy, &depth, &record), 0) << where();
          // Both truncate to whole pixels; the software's plane point is whole too.
          EXPECT_NEAR(fx, sx, 2.0f) << where() << " at " << du << ", " << dv;
          EXPECT_NEAR(fy, sy, 2.0f) << where() << " at " << du << ", " << dv;
          EXPECT_GT(depth, 0.0f);
        }
      EXPECT_GE(onScreen, 4) << where();
      // Screen to map, on rows that see the ground: the software view draws
      // the point under a pixel on that pixel.
      for (const int32_t row : {record.HorizonRow() + 20, 300, 470})
        for (const int32_t column : {30, 400, 777}) {
          if (row >= port.height) continue;
          int32_t x = 0, y = 0, px = 0, py = 0, sx = 0, sy = 0;
          ASSERT_EQ(tmq_gl_ScreenToMap(static_cast<float>(column), static_cast<float>(row), &x, &y, &record), 0)
              << where();
          tmq_tile_MapToViewPlaneExact(&v, x, y, &px, &py);
          ASSERT_EQ(tmq_tile_ProjectPointF(&v, px, py, v.cameraDistance, &sx, &sy, nullptr, nullptr), 0) << where();
          EXPECT_NEAR(sx, column, 2) << where() << " at " << column << ", " << row;
          EXPECT_NEAR(sy, row, 2) << where() << " at " << column << ", " << row;
        }
      // A point far behind the eye has no screen point.
      const double back = rotation * M_PI / 180;
      float fx = 0, fy = 0;
      EXPECT_EQ(tmq_gl_MapToScreen(v.centreX + static_cast<int32_t>(400000 * std::sin(back)),
                                   v.centreY - static_cast<int32_t>(400000 * std::cos(back)), 0, &fx, &fy, nullptr,
                                   &record),
                TMQ_GL_VIEW_DEPTH)
          << where();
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
