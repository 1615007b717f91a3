// The perspective camera of a view and the ground a perspective software view shows.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tile/view/view.h"
#include "util/geometry.h"

namespace {

int32_t Trunc(double v) {
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

struct Camera {
  double s, c, F;
  // Ground row of screen row offset v for camera distance D.
  int32_t Row(double v, double D) const {
    const double den = F * c - v * s;
    if (den == 0) return 0;
    return Trunc(D * (v * c + F * s) / den);
  }
  double Depth(double z, double D) const { return z * s + D * c; }
  int32_t Column(double u, double z, double D) const { return Trunc(u * Depth(z, D) / F); }
};

// The far row of the visible ground: ten times the near row zb when the top
// screen row looks at or above the horizon, else the top row's ground row, but
// no deeper than ten times the near row's camera depth. Near the horizon a
// row's ground runs off without bound: a top row just below it met the ground
// hundreds of near depths away, tens of kilometres and hundreds of cells, where
// one degree more pitch sees less than ten.
constexpr double kFarDepthsOfNear = 10.0;
int32_t FarRow(const Camera& cam, double yt, double D, int32_t zb, bool topAboveHorizon) {
  if (topAboveHorizon) return static_cast<int32_t>(std::clamp<int64_t>(10 * int64_t{zb}, INT32_MIN, INT32_MAX));
  const int32_t row = cam.Row(yt, D);
  const double nearDepth = cam.Depth(zb, D);
  if (cam.s >= 0 || nearDepth >= 0) return row;
  const int32_t deepest = Trunc((kFarDepthsOfNear * nearDepth - D * cam.c) / cam.s);
  return std::min(row, deepest);
}

// Map coordinate of a view-plane offset d from the origin.
int32_t PlaneToMap(int64_t d, int32_t centre, int32_t upp, float uppf) {
  const int64_t limit = (int64_t{INT32_MAX} - centre) / std::max(upp, 1);
  if (d > limit || d < -limit) return d >= 0 ? INT32_MAX : static_cast<int32_t>(0x80000001u);
  if (upp > 2) return static_cast<int32_t>(centre + upp * d);
  return Trunc(static_cast<float>(d) * uppf + static_cast<float>(centre));
}

}  // namespace

void tmq_tile_SetupCamera(const TmqTileRenderer* renderer, TmqTileView* view) {
  // A half field of view of 0 or 90 degrees and more would divide by a zero sine or
  // make the focal length vanish: keep it within 1..89 degrees.
  const int32_t half = std::clamp<int32_t>(view->fieldOfView >> 1, 1, 89);
  const int32_t sinH = tmq_geo_SinDeg(half);
  const int32_t cosH = tmq_geo_CosDeg(half);
  view->pitchSinNeg = -tmq_geo_SinDeg(view->pitch);
  view->pitchCos = tmq_geo_CosDeg(view->pitch);
  const bool perspective = view->Kind() == kViewKindPerspective;
  const TmqMapWindow& w = renderer->windows[view->windowIndex];
  // GL windows, of buffer objects or of raster tiles, take the software
  // view's camera, so that GL shows the ground the software frame shows.
  {
    const int32_t hh = renderer->screenHeight >> 1;
    view->focalLength = std::min<int32_t>(static_cast<int32_t>((-static_cast<int64_t>(hh) * cosH) / sinH), -1);
    if (perspective) {
      view->cameraDistance = Trunc((view->pitchSinNeg / 1024.0 - static_cast<double>(cosH) / sinH) * hh);
    } else {
      view->cameraDistance = view->focalLength;
    }
    view->cameraLift = 0;
    if (perspective) {
      const float t = view->metresPerPixelX > 0 ? static_cast<float>(15.0 / view->metresPerPixelX) : 0.0f;
      const int32_t tPx = Trunc(t);
      if (((renderer->flagWord >> 14) & 3u) == 0 && w.depthFlags != 0 &&
          static_cast<int64_t>(view->focalLength) - view->cameraDistance < tPx) {
        view->cameraDistance = static_cast<int32_t>(
            std::max<int64_t>(static_cast<int64_t>(view->focalLength) - tPx - 100, INT32_MIN / 2));
      }
      const float k = view->unitsPerPixelXf > 0 ? 1.0f / view->unitsPerPixelXf : 0.0f;
      const int32_t lift = Trunc(static_cast<float>(renderer->cameraLiftUnits) * k);
      view->cameraDistance -= lift;
      view->cameraLift = lift;
    }
  }
  view->farDepth = view->cameraDistance - 200;
  if (perspective) {
    const int64_t num = static_cast<int64_t>(view->pitchCos) * view->cameraDistance -
                        static_cast<int64_t>(view->focalLength) * 1024;
    // A level or upside-down camera (zero pitch sine) has no plane row in front of
    // the near cut: nothing is cut.
    view->nearCutRow = view->pitchSinNeg != 0 ? Trunc(-static_cast<double>(num / view->pitchSinNeg)) : INT32_MIN;
  }
}

void tmq_tile_BuildGroundQuad(const TmqTileRenderer* renderer, TmqTileView* view) {
  const Camera cam{view->pitchSinNeg / 1024.0, view->pitchCos / 1024.0, static_cast<double>(view->focalLength)};
  const double xl = view->screenRect.left - view->projCentreX;
  const double xr = view->screenRect.right - view->projCentreX;
  const double yb = view->projCentreY - view->screenRect.bottom;
  const double yt = view->projCentreY - view->screenRect.top;
  const double uc = view->screenCentreX - view->projCentreX;
  const double vc = view->projCentreY - view->screenCentreY;
  const double D = view->cameraDistance;
  const bool topAboveHorizon = cam.F * cam.c - yt * cam.s >= 0;

  const int32_t zb = cam.Row(yb, D);
  const int32_t zt = FarRow(cam, yt, D, zb, topAboveHorizon);
  view->farDepth = Trunc(cam.Depth(zt, D) + 0.5);
  TmqViewPoint bl{cam.Column(xl, zb, D), zb}, br{cam.Column(xr, zb, D), zb};
  TmqViewPoint tr{cam.Column(xr, zt, D), zt}, tl{cam.Column(xl, zt, D), zt};

  view->planeOriginY = cam.Row(vc, D + view->cameraLift);
  view->planeOriginX = Trunc(uc * cam.Depth(view->planeOriginY, D) / cam.F);

  double levels = 0;
  for (float h : renderer->levelHeightsDefault) levels += h;
  int32_t h = renderer->levelHeightsDefault[0] > 0 && view->metresPerPixelX > 0
                  ? Trunc(levels / view->metresPerPixelX + 0.5)
                  : view->cameraLift;
  if (h != 0) {
    h = std::min<int32_t>(h, view->focalLength - view->cameraDistance);
    const double D2 = D + h;
    if (D2 < 0) {
      const int32_t zb2 = cam.Row(yb, D2);
      const int32_t zt2 = FarRow(cam, yt, D2, zb2, topAboveHorizon);
      const auto scaled = [&](int32_t x) {
        return static_cast<int32_t>(x + ((static_cast<int64_t>(D - D2)) * x) / static_cast<int64_t>(D2));
      };
      const int32_t xl2 = scaled(cam.Column(xl, zb2, D2)), xr2 = scaled(cam.Column(xr, zb2, D2));
      const int32_t xrt2 = scaled(cam.Column(xr, zt2, D2)), xlt2 = scaled(cam.Column(xl, zt2, D2));
      const float rise = static_cast<float>(zt2 - zb2);
      const float ahead = static_cast<float>(zt - zt2);
      bl = {xl2, zb2};
      br = {xr2, zb2};
      if (rise != 0) {
        tr = {xrt2 + Trunc(static_cast<float>(xrt2 - xr2) * ahead / rise), zt};
        tl = {xlt2 + Trunc(static_cast<float>(xlt2 - xl2) * ahead / rise), zt};
      } else {
        tr = {xrt2, zt};
        tl = {xlt2, zt};
      }
    }
  }
  view->planeBounds = {tl.x, bl.y, tr.x, tl.y};
  view->planeQuad[0] = tl;
  view->planeQuad[1] = tr;
  view->planeQuad[2] = br;
  view->planeQuad[3] = bl;
  view->planeQuad[4] = tl;

  const TmqViewPoint corners[4] = {bl, br, tr, tl};
  TmqViewMapRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int i = 0; i < 4; ++i) {
    int32_t x = 0, y = 0;
    tmq_geo_RotatePoint(view->planeOriginX, view->planeOriginY, -view->rotSin, view->rotCos, 0, 0, corners[i].x,
                        corners[i].y, &x, &y);
    const TmqViewPoint m{
        PlaneToMap(static_cast<int64_t>(x) - view->planeOriginX, view->centreX, view->unitsPerPixelX,
                   view->unitsPerPixelXf),
        PlaneToMap(static_cast<int64_t>(y) - view->planeOriginY, view->centreY, view->unitsPerPixelY,
                   view->unitsPerPixelYf)};
    view->groundQuad[i] = m;
    r.minX = std::min(r.minX, m.x);
    r.minY = std::min(r.minY, m.y);
    r.maxX = std::max(r.maxX, m.x);
    r.maxY = std::max(r.maxY, m.y);
  }
  view->groundQuad[4] = view->groundQuad[0];
  view->drawMapRect = r;
}
