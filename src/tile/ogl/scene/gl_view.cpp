/*
 * Builds the camera record of a map view and converts between map points, ground metres and screen
 * pixels. The update call fills the record in a fixed order: unit factors, camera distance and
 * ground polygon, projection, model-view, viewport, and last the corners found by unprojecting
 * through those finished matrices. The ground offsets and the quad are worked out in pixels at the
 * camera distance, while the matrices work in metres from the map centre, so the pixel sizes link
 * the two. Two of the calls at the end project through the GL state's own matrices instead of the
 * record's.
 */
#include "tile/ogl/scene/gl_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/geometry/vec3.h"
#include "tile/ogl/geometry/view_clip.h"
#include "tile/ogl/scene/gl_camera_matrices.h"
#include "tile/renderer.h"
#include "tile/view/mercator.h"
#include "tile/view/view.h"
#include "util/clip.h"
#include "util/geo_types.h"
#include "util/geodesy.h"
#include "util/geometry.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadians = kPi / 180.0;
constexpr double kInchesPerMetre = 39.37008;
constexpr float kProjectionNear = 0.1f;
constexpr float kFieldOfViewFarFactor = 16.0f;  // far plane = near x this in the field-of-view mode
constexpr double kMinimumFar = 300.0;           // metres of ground the camera sees at least
constexpr double kFarFactorByScale = 2.2;
constexpr double kFarFactorGiven = 4.6;
constexpr float kDepthNearFactor = 5.0f;
// Ground reach of a ray past the horizon, in camera distances.
constexpr double kGroundReachLimit = 16.0;
// Shorter than the limit on purpose of the test in AboveCentre: a ray that meets the ground beyond
// 16 camera distances is drawn back to 8, not held at 16.
constexpr double kGroundReachFallback = 8.0;
// Screen results are held inside this range of pixels.
constexpr double kScreenReach = 1e9;

// Fixed metres per map unit of the small scales, whatever the latitude.
constexpr int32_t kCountryScale = 15000001;
// These pairs are used from scale 15000001 upwards, the next pair above 5000000 up to 15000000. At
// 5000000 and below the factors come from the centre's latitude, with the fallback pair when that
// calculation fails.
constexpr double kCountryUnits[2] = {0.025530861927639, 0.030813977893218};
constexpr int32_t kProvinceScale = 5000000;
constexpr double kProvinceUnits[2] = {0.027084123101121, 0.030787414671271};
constexpr double kFallbackUnits[2] = {0.03, 0.028};

void MercatorOf(double x, double y, double* mx, double* my) {
  tmq_tile_DegToWebMercator(x / kTmqUnitsPerDegree, y / kTmqUnitsPerDegree, mx, my);
}

void MapOfMercator(double mx, double my, double* x, double* y) {
  double lon = 0, lat = 0;
  tmq_tile_WebMercatorToDeg(mx, my, &lon, &lat);
  *x = lon * kTmqUnitsPerDegree;
  *y = lat * kTmqUnitsPerDegree;
}

int32_t Round(double v) { return static_cast<int32_t>(std::lround(v)); }
// Rounds away from zero by adding 0.5 to the magnitude, then truncates.
int32_t RoundOut(double v) { return static_cast<int32_t>(v < 0 ? v - 0.5 : v + 0.5); }
// Puts the sign of an offset back on a width that was worked out from its magnitude; a sign of 0
// leaves the magnitude positive.
int32_t Signed(int32_t magnitude, int32_t sign) { return sign < 0 ? -magnitude : magnitude; }

void Rotate(int32_t rotation, TmqMapPoint* p) {
  if (rotation == 0) return;
  tmq_geo_RotatePoint(0, 0, -tmq_geo_SinDeg(rotation), tmq_geo_CosDeg(rotation), 0, 0, p->x, p->y, &p->x, &p->y);
}

// Scales a pixel offset measured at camera distance c to distance b.
void ScaleToReference(int32_t c, int32_t b, TmqMapPoint* p) {
  if (c == b || c == 0) return;
  const double k = static_cast<double>(b) / c;
  p->x = RoundOut(p->x * k);
  p->y = RoundOut(p->y * k);
}

// Ground offset (pixels at distance c) of a screen offset above the centre
// row: the y offset E and the added depth F. When the ray misses the ground
// or meets it past the limit, E and F take the fallback reach and the answer
// is false.
bool AboveCentre(double up, double c, double p, double limit, double fallback, double* e, double* f) {
  // Alpha is the angle between the screen row's ray and the view axis. With the pitch added it
  // must stay below 90 degrees for the ray to come down on the ground. At pitch 45, c 1000 and 500
  // rows up, alpha is 26.6 degrees, the y offset about 1414 and the added depth 1000. The fallback
  // divides by the sine of the pitch, so callers must not pass a pitch of 0.
  const double alpha = std::atan2(up, c);
  if (p + alpha < kPi / 2) {
    *e = up * std::cos(alpha) / std::cos(p + alpha);
    *f = *e * std::sin(p);
    if (*e > 0 && *e <= limit) return true;
  }
  *e = fallback / std::sin(p);
  *f = fallback;
  return false;
}

// Ground offset of a screen offset below (or on) the centre row: the y offset K
// and the depth O that the row comes closer.
void BelowCentre(double down, double c, double p, double* k, double* o) {
  // The mirror case, where the ground rises towards the camera: at pitch 45, c 1000 and 500 rows
  // down, the y offset is about 471 and the depth comes about 333 closer.
  const double alpha = std::atan2(down, c);
  *k = down * std::cos(alpha) / std::cos(alpha - p);
  *o = *k * std::sin(p);
}

// Ground point of the screen point through the matrices (doubles).
int Unproject(const int16_t vp[4], const float mv[16], const float pr[16], double sx, double sy, double* gx,
              double* gy) {
  const double w = vp[2], h = vp[3];
  if (vp[2] < 1 || vp[3] < 1) return TMQ_GL_VIEW_EMPTY;
  const double nx = (sx - w / 2 - vp[0]) / (w / 2);
  // Screen rows count down while GL's count up, hence the flip: with a height of 800 and no
  // viewport offset, row 0 gives 1, row 400 gives 0 and row 800 gives -1.
  const double ny = ((h - sy) - h / 2 - vp[1]) / (h / 2);
  double m[16], a[16];
  tmq_gl_MatrixFloatToDouble(pr, m);
  tmq_gl_MatrixFloatToDouble(mv, a);
  tmq_gl_MatrixMultiplyDouble(a, m);  // m = projection x model-view
  // On the ground z is 0, so the third matrix column drops out and two equations in x and y
  // remain, nx * w = clip x and ny * w = clip y. Eliminating x gives y below, and x follows by
  // putting y back into the first equation, which is why i must not be 0.
  const double i = m[0] - nx * m[3];
  if (i == 0) return TMQ_GL_VIEW_NO_SOLUTION;
  const double j = m[1] - ny * m[3];
  const double v = (nx * m[7] - m[4]) * j - (ny * m[7] - m[5]) * i;
  // A zero determinant means the two equations have no single common point, as for a ray that runs
  // parallel to the ground.
  if (v == 0) return TMQ_GL_VIEW_NO_SOLUTION;
  const double y = ((ny * m[15] - m[13]) * i - (nx * m[15] - m[12]) * j) / v;
  *gy = y;
  *gx = (nx * m[7] * y + nx * m[15] - m[4] * y - m[12]) / i;
  return TMQ_GL_VIEW_OK;
}

// The unprojection reads four int16 values from this address, so viewportX, viewportY, width and
// height must stay next to each other in the record, in that order and of that type.
const int16_t* ViewportOf(const TmqGlView* v) { return &v->viewportX; }

// Mercator stretches with latitude, so the metres per map unit are measured at the centre itself,
// as the difference over one unit in x and in y. Needs the pixel sizes set beforehand, and has to
// run again whenever the centre moves.
void SetUnitsOfMercatorCentre(TmqGlView* v, int32_t cx, int32_t cy) {
  MercatorOf(cx, cy, &v->centre.mercator[0], &v->centre.mercator[1]);
  double ux = 0, uy = 0, unused = 0;
  MercatorOf(static_cast<double>(cx) + 1, cy, &ux, &unused);
  MercatorOf(cx, static_cast<double>(cy) + 1, &unused, &uy);
  v->unitX = ux - v->centre.mercator[0];
  v->unitY = uy - v->centre.mercator[1];
  v->pixelToMapX = v->pixelSizeX / v->unitX;
  v->pixelToMapY = v->pixelSizeY / v->unitY;
}

// A pixel offset of the ground (y up) from the centre as a map point.
TmqMapPoint PixelOffsetToMap(const TmqGlView* v, const TmqMapPoint& p) {
  if (v->Mercator()) {
    double x = 0, y = 0;
    MapOfMercator(p.x * v->pixelSizeX + v->centre.mercator[0], p.y * v->pixelSizeY + v->centre.mercator[1], &x, &y);
    return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
  }
  return {static_cast<int32_t>(p.x * v->pixelToMapX + v->centre.map.x),
          static_cast<int32_t>(p.y * v->pixelToMapY + v->centre.map.y)};
}

// The last polygon point repeats the first to close the ring. Call this after any change to the
// corners, since the bounds are taken from them here.
void ClosePolygon(TmqGlView* v) {
  v->polygon[kGlViewPolygonPoints - 1] = v->polygon[0];
  tmq_gl_PointsBounds(&v->polygon[0].x, kGlViewPolygonPoints, v->bounds);
}

void SetHorizon(TmqGlView* v, int32_t row) {
  // The row has to fit 15 bits of the flags word; a negative row, for a horizon above the screen,
  // is stored as 0.
  const uint32_t r = static_cast<uint32_t>(std::clamp(row, 0, 0x7FFF));
  v->flags = (v->flags & ~kGlViewHorizonMask) | (r << kGlViewHorizonShift);
}

}  // namespace

// Fills the record from the parameters and also writes to the parameters: the pitch, the screen
// centre and the map centre may come back changed, so passing the same parameters a second time
// need not give the same view. Returns an error with the valid flag cleared when a size, density
// or scale cannot be used. Later steps read what earlier ones stored, so their order matters.
int tmq_gl_UpdateViewRecord(TmqGlView* v, TmqGlViewParams* q, int32_t mercator, int32_t marginArg,
                            int16_t referenceDistance) {
  if (v == nullptr || q == nullptr) return TMQ_GL_VIEW_NULL;
  const int32_t density = (q->densityX + q->densityY) / 2;
  if (q->width == 0 || q->height == 0 || q->densityX == 0 || q->densityY == 0 || density == 0 || q->scale <= 0) {
    v->flags &= ~kGlViewValid;
    return TMQ_GL_VIEW_EMPTY;
  }
  // Just the low byte of the argument counts as the margin in pixels: 0x102 gives 2.
  const int32_t margin = marginArg & 0xFF;
  int32_t b = referenceDistance;
  const int32_t width = q->width, height = q->height;

  // 1-2. Unit factors.
  v->flags &= ~(kGlViewRebuiltBits | kGlViewModeMask);
  if (mercator != 0) {
    v->flags |= kGlViewModeMercator << kGlViewModeShift;
    // Metres of ground per pixel: a scale of 10000 at density 160 gives 10000 / (160 * 39.37),
    // about 1.59.
    v->pixelSizeX = v->pixelSizeY = v->distanceUnit = q->scale / (density * kInchesPerMetre);
    SetUnitsOfMercatorCentre(v, q->centreX, q->centreY);
  } else {
    double displayWidth = 0, displayHeight = 0;
    tmq_geo_PixelPitch(q->densityX, q->densityY, width, height, &displayWidth, &displayHeight);
    v->pixelSizeX = static_cast<float>(q->scale * displayWidth / width);
    v->pixelSizeY = static_cast<float>(q->scale * displayHeight / height);
    v->distanceUnit = v->pixelSizeX;
    std::memset(&v->centre, 0, sizeof(v->centre));
    v->centre.map.x = q->centreX;
    v->centre.map.y = q->centreY;
    if (q->scale >= kCountryScale) {
      v->unitX = kCountryUnits[0], v->unitY = kCountryUnits[1];
    } else if (q->scale > kProvinceScale) {
      v->unitX = kProvinceUnits[0], v->unitY = kProvinceUnits[1];
    } else if (tmq_geo_LatScaleD(q->centreX, q->centreY, &v->unitX, &v->unitY) != 0) {
      v->unitX = kFallbackUnits[0], v->unitY = kFallbackUnits[1];
    }
    v->pixelToMapX = v->pixelSizeX / v->unitX;
    v->pixelToMapY = v->pixelSizeY / v->unitY;
  }

  // 3. Camera distance d, far distance g and the ground polygon.
  int32_t d = 0, g = 0;
  const int32_t centreRow = q->screenCentreY;
  if (q->fieldOfView > 0) {
    const int32_t fov = q->fieldOfView;
    if (centreRow > 0) {
      // The part of the field of view that lies above the centre row, to the nearest degree:
      // centre row 400 of height 800 with 60 degrees gives 30. The divisor below is held to at
      // least 1 so that a tiny angle cannot divide by zero.
      const int32_t a = static_cast<int32_t>(static_cast<double>(centreRow) * fov / height + 0.5);
      d = (centreRow * 1024 + 512) / std::max(tmq_geo_TanDeg(a), 1);
    } else {
      d = (height * 1024 + 512) / std::max(tmq_geo_TanDeg(fov), 1);
      // With the centre at the top row the whole field of view lies below the axis. The raised
      // pitch is stored in the parameters because the camera and the corner test further down read
      // it from there.
      q->pitch = static_cast<int16_t>(q->pitch + 90);
    }
    g = 0;
  } else {
    // A field of view of zero or less carries the camera distance in pixels as its negative; zero
    // itself asks for a distance derived from the scale.
    d = -q->fieldOfView;
    double factor = kFarFactorGiven;
    if (d == 0) {
      // In Mercator mode the scale nearly cancels out, leaving density * 39.37 / 8: about 787
      // pixels at density 160. Setting b to the same value makes the later rescaling to the
      // reference distance do nothing.
      d = static_cast<int16_t>(static_cast<int32_t>((q->scale / 8) / v->pixelSizeX));
      b = d;
      factor = kFarFactorByScale;
    }
    g = static_cast<int32_t>(d * factor);
    // Close views would otherwise see too little ground. With d 787 and factor 2.2, g is 1731; at
    // 0.1 metres per pixel that is 173 metres, below 300, so g becomes 3000 + 787 = 3787.
    if (g * v->pixelSizeX < kMinimumFar) g = static_cast<int32_t>(kMinimumFar / v->pixelSizeX + d);

    if (q->centreRow >= 0) {
      // Moves the view axis to the wanted row without moving the picture's anchor: the offset from
      // the new screen centre to the old one is measured on the ground and taken off the map
      // centre, so the old map centre still appears at the old screen position.
      TmqMapPoint offset = {q->screenCentreX, q->screenCentreY};
      const TmqMapPoint fresh = {q->screenCentreX, q->centreRow != 0 ? q->centreRow : height / 2};
      tmq_gl_ScreenToGroundOffset(&fresh, d, b, q->pitch, q->rotation, &offset);
      q->screenCentreX = fresh.x;
      q->screenCentreY = fresh.y;
      if (v->Mercator()) {
        double x = 0, y = 0;
        MapOfMercator(v->centre.mercator[0] - offset.x * v->pixelSizeX,
                      v->centre.mercator[1] - offset.y * v->pixelSizeY, &x, &y);
        q->centreX = static_cast<int32_t>(x);
        q->centreY = static_cast<int32_t>(y);
        // The centre has a new latitude, so its Mercator position and unit factors are taken
        // afresh before the polygon is computed from them.
        SetUnitsOfMercatorCentre(v, q->centreX, q->centreY);
      } else {
        q->centreX = static_cast<int32_t>(q->centreX - offset.x * v->pixelToMapX);
        q->centreY = static_cast<int32_t>(q->centreY - offset.y * v->pixelToMapY);
        v->centre.map.x = q->centreX;
        v->centre.map.y = q->centreY;
      }
    }

    const TmqMapPoint screenCentre = {q->screenCentreX, q->screenCentreY};
    const int32_t area[4] = {q->areaLeft, q->areaTop, q->areaRight, q->areaBottom};
    TmqGlGroundQuad quad{};
    const int32_t depth =
        tmq_gl_ComputeGroundQuad(d, b, q->pitch, q->rotation, &screenCentre, area, &quad, margin, g - d);
    // No depth for the top edge: the ground ends at g inside the picture, or the view has no
    // pitch. The horizon is then the row where the ground lies g - d deeper than the centre, or
    // row 0 when that row is off the top. Otherwise the far distance is set to the top edge's own
    // depth.
    if (depth == -1) {
      const int32_t reach = tmq_gl_CameraDistance(d, q->pitch, g - d);
      SetHorizon(v, reach != 0 && reach < q->screenCentreY ? q->screenCentreY - reach : 0);
    } else {
      g = d + depth;
      SetHorizon(v, q->areaTop);
    }
    for (int i = 0; i < 4; ++i) v->polygon[i] = PixelOffsetToMap(v, quad.corner[i]);
    ClosePolygon(v);
    v->flags |= kGlViewPerspectivePolygon;
  }

  // 4-5. Depth range and projection.
  v->nearDistance = static_cast<float>(d * v->distanceUnit);
  v->farDistance = static_cast<float>(g * v->distanceUnit);
  // In the field-of-view mode g is 0 and the far plane comes from the near distance. In the other
  // case the near distance is added as slack, so ground at the far distance is not cut off.
  const float farPlane = g == 0 ? v->nearDistance * kFieldOfViewFarFactor : v->farDistance + v->nearDistance;
  tmq_gl_MatrixIdentity(v->projection);
  tmq_gl_SetViewFrustum(v->projection, q->screenCentreX, q->screenCentreY, d, width, height, kProjectionNear, farPlane);

  // 6. Model-view.
  int32_t eye = q->fieldOfView > 0 ? d + b : b;
  if (eye <= 0) eye = d;
  tmq_gl_MatrixIdentity(v->modelView);
  tmq_gl_SetViewCamera(v->modelView, static_cast<float>(eye * v->distanceUnit), static_cast<float>(-q->pitch),
                       static_cast<float>(q->rotation));
  const bool lifted = q->screenCentreY > 0 && q->fieldOfView >= 0 && q->centreRow != 0;
  if (lifted) {
    const float shift[3] = {0.0f, 0.0f, static_cast<float>(q->centreRow * v->distanceUnit)};
    tmq_gl_MatrixTranslate(shift, v->modelView);
  }

  // 7. Viewport.
  v->viewportX = v->viewportY = 0;
  v->width = static_cast<int16_t>(width);
  v->height = static_cast<int16_t>(height);
  // Must come before the corner step, because tmq_gl_ScreenToMap refuses a record without this
  // flag; it also needs the viewport and both matrices set above.
  v->flags |= kGlViewValid;

  // 8. Views that see past the ground plane take the unprojected area corners.
  const bool corners = (q->pitch > 90 && q->screenCentreY == 0) || q->pitch < 0 || q->pitch >= 90 ||
                       (q->fieldOfView > 0 && q->centreRow != 0);
  if (corners) {
    const int32_t xs[4] = {q->areaLeft, q->areaLeft, q->areaRight, q->areaRight};
    const int32_t ys[4] = {q->areaTop, q->areaBottom, q->areaBottom, q->areaTop};
    for (int i = 0; i < 4; ++i) {
      int32_t x = 0, y = 0;
      // A corner with no ground solution keeps the point the polygon already holds.
      if (tmq_gl_ScreenToMap(static_cast<float>(xs[i]), static_cast<float>(ys[i]), &x, &y, v) == 0)
        v->polygon[i] = {x, y};
    }
    ClosePolygon(v);
    // Only the lifted camera defines how far the ground reaches past the corners.
    if (lifted && q->fieldOfView > 0) {
      // Comes to d / centreRow, which the lifted test keeps from dividing by zero. With d 800 and
      // centre row 400, k is 2, and bounds 1000 units wide grow by 1000 on each side. The polygon
      // itself stays as it is.
      const double k = v->nearDistance / (q->centreRow * v->distanceUnit);
      const int32_t growX = static_cast<int32_t>(((v->bounds[2] - v->bounds[0] + 1) / 2) * k);
      const int32_t growY = static_cast<int32_t>(((v->bounds[3] - v->bounds[1] + 1) / 2) * k);
      v->bounds[0] -= growX, v->bounds[2] += growX;
      v->bounds[1] -= growY, v->bounds[3] += growY;
    }
  }
  return TMQ_GL_VIEW_OK;
}

// The height argument is ignored and the point is taken on the ground. The screen position and
// depth are written before the range test, so they are filled in when the answer is
// TMQ_GL_VIEW_DEPTH too.
int tmq_gl_MapToScreen(int32_t x, int32_t y, int32_t, float* sx, float* sy, float* depth, const TmqGlView* v) {
  if (sx == nullptr || sy == nullptr || v == nullptr) return TMQ_GL_VIEW_NULL;
  if (!v->Valid()) return TMQ_GL_VIEW_INVALID;
  float ground[4] = {0, 0, 0, 1};
  if (v->Mercator()) {
    double mx = 0, my = 0;
    MercatorOf(x, y, &mx, &my);
    // The centre is subtracted in double before narrowing: Mercator coordinates run to millions of
    // metres, where a float resolves no finer than about half a metre to a metre.
    ground[0] = static_cast<float>(mx - v->centre.mercator[0]);
    ground[1] = static_cast<float>(my - v->centre.mercator[1]);
  } else {
    ground[0] = static_cast<float>((static_cast<double>(x) - v->centre.map.x) * v->unitX);
    ground[1] = static_cast<float>((static_cast<double>(y) - v->centre.map.y) * v->unitY);
  }
  float eye[4], clip[4];
  tmq_gl_MatrixMulVec4(v->modelView, ground, eye);
  tmq_gl_MatrixMulVec4(v->projection, eye, clip);
  const float w = clip[3];
  double column = 0, row = 0;
  if (w != 0.0f) {
    column = v->viewportX + v->width * (clip[0] / w + 1.0) * 0.5;
    row = v->viewportY + v->height * (clip[1] / w + 1.0) * 0.5;
  }
  // Whole pixels; far-off points are held inside the 32-bit range.
  const auto whole = [](double p) {
    return static_cast<float>(static_cast<int64_t>(std::clamp(p, -kScreenReach, kScreenReach)));
  };
  *sx = whole(column);
  *sy = static_cast<float>(v->height) - whole(row);
  if (depth != nullptr) *depth = w;
  // Points nearer than the near distance still pass down to a fifth of it: with 100 metres, a
  // depth of 20 is accepted and 19 is not. Records without the perspective polygon skip the test.
  if ((v->flags & kGlViewPerspectivePolygon) != 0 && !(kDepthNearFactor * w >= v->nearDistance && w <= v->farDistance))
    return TMQ_GL_VIEW_DEPTH;
  return TMQ_GL_VIEW_OK;
}

int tmq_gl_UnprojectToGround(const int16_t vp[4], const float mv[16], const float pr[16], float sx, float sy, float* gx,
                             float* gy) {
  if (vp == nullptr || mv == nullptr || pr == nullptr || gx == nullptr || gy == nullptr) return TMQ_GL_VIEW_NULL;
  double x = 0, y = 0;
  const int rc = Unproject(vp, mv, pr, sx, sy, &x, &y);
  if (rc != TMQ_GL_VIEW_OK) return rc;
  *gx = static_cast<float>(x);
  *gy = static_cast<float>(y);
  return TMQ_GL_VIEW_OK;
}

// Works with the GL state's current matrices and the whole surface, and answers in the ground
// coordinates of those matrices, not in map units.
int tmq_gl_ScreenToGround(const TmqGlContext* c, float sx, float sy, float* gx, float* gy) {
  if (c == nullptr || c->state == nullptr) return TMQ_GL_VIEW_NULL;
  const TmqGlState* s = c->state;
  const int16_t vp[4] = {0, 0, s->surfaceWidth, s->surfaceHeight};
  return tmq_gl_UnprojectToGround(vp, s->modelView, s->projection, sx, sy, gx, gy);
}

int tmq_gl_ScreenToMap(float sx, float sy, int32_t* x, int32_t* y, const TmqGlView* v) {
  if (x == nullptr || y == nullptr || v == nullptr) return TMQ_GL_VIEW_NULL;
  if (!v->Valid()) return TMQ_GL_VIEW_INVALID;
  float gx = 0, gy = 0;
  const int rc = tmq_gl_UnprojectToGround(ViewportOf(v), v->modelView, v->projection, sx, sy, &gx, &gy);
  if (rc != TMQ_GL_VIEW_OK) return rc;
  if (v->Mercator()) {
    double mx = 0, my = 0;
    MapOfMercator(gx + v->centre.mercator[0], gy + v->centre.mercator[1], &mx, &my);
    *x = static_cast<int32_t>(mx);
    *y = static_cast<int32_t>(my);
  } else {
    *x = static_cast<int32_t>(gx / v->unitX + v->centre.map.x);
    *y = static_cast<int32_t>(gy / v->unitY + v->centre.map.y);
  }
  return TMQ_GL_VIEW_OK;
}

int tmq_gl_ClipSegmentToView(const TmqGlView* v, TmqMapPoint* a, TmqMapPoint* b, TmqMapPoint* outA, TmqMapPoint* outB) {
  if (v == nullptr || a == nullptr || b == nullptr) return 0;
  // Without output points the segment is clipped in place. Perspective views clip against the
  // ground polygon, others against the bounding rectangle; in the rectangle case the outputs are
  // written whatever the clip answers.
  TmqMapPoint* pa = outA != nullptr ? outA : a;
  TmqMapPoint* pb = outB != nullptr ? outB : b;
  if ((v->flags & kGlViewPerspectivePolygon) != 0) {
    *pa = *a;
    *pb = *b;
    return tmq_gl_ClipPolylineToView(v->polygon, kGlViewPolygonPoints, pa, pb);
  }
  double x1 = a->x, y1 = a->y, x2 = b->x, y2 = b->y;
  const int rc = tmq_geo_ClipSegmentToRectD(&x1, &y1, &x2, &y2, v->bounds[0], v->bounds[1], v->bounds[2], v->bounds[3]);
  *pa = {static_cast<int32_t>(x1), static_cast<int32_t>(y1)};
  *pb = {static_cast<int32_t>(x2), static_cast<int32_t>(y2)};
  return rc;
}

// The inverse of the depth in AboveCentre: the number of rows above the centre at which the ground
// lies f deeper. For a 1000, pitch 45 and f 1000 it gives about 500. A pitch of 0 has no such row
// and answers 0.
int32_t tmq_gl_CameraDistance(int32_t a, int32_t pitch, int32_t f) {
  if (pitch == 0 || f + a == 0) return 0;
  return static_cast<int32_t>(static_cast<double>(f) * a / (f + a) * std::tan((90 - pitch) * kRadians));
}

// Size factor of things standing at a screen row, relative to c / d at the centre row. With c
// equal to d at 1000 and pitch 45, a row 500 above gives about 0.47 and one 500 below about 1.59.
// Rows at or past the horizon, or whose reach exceeds 16 c, take a reach of 8 c and so a ninth of
// the base.
float tmq_gl_RowScale(int32_t row, int32_t centreRow, int32_t c, int32_t d, int32_t pitch) {
  if (d == 0) return 0.0f;
  const double base = static_cast<double>(c) / d;
  if (row == centreRow || pitch == 0 || c == 0) return static_cast<float>(base);
  const double p = pitch * kRadians;
  const int32_t a = centreRow - row;
  double o = 1.0;
  if (a < 0) {
    const double r = -a;
    const double alpha = std::atan2(r, c);
    o = c / (c - r * std::sin(p) / std::sin(alpha + kPi / 2 - p));
  } else {
    const double alpha = std::atan2(a, c);
    const double v = kPi / 2 > p + alpha ? a * std::sin(p) / std::sin(kPi / 2 - p - alpha) : -1.0;
    const double l = v > 0 && v <= kGroundReachLimit * c ? v : kGroundReachFallback * c;
    o = c / (c + l);
  }
  return static_cast<float>(base * o);
}

// Replaces a screen point by its ground offset from ref, x to the right and y up, before the
// rotation is applied. Sideways distance grows with depth: at c 1000 and pitch 45, a point 100
// right and 500 up becomes about 200 and 1414.
int tmq_gl_ScreenToGroundOffset(const TmqMapPoint* ref, int32_t c, int32_t b, int32_t pitch, int32_t rotation,
                                TmqMapPoint* point) {
  if (ref == nullptr || point == nullptr) return TMQ_GL_VIEW_NULL;
  const int32_t m = point->x - ref->x, r = ref->y - point->y;
  if (m == 0 && r == 0) {
    *point = {0, 0};
    return TMQ_GL_VIEW_OK;
  }
  TmqMapPoint out = {m, r};
  if (pitch != 0 && c > 0) {
    const double p = pitch * kRadians;
    const double am = std::abs(static_cast<double>(m));
    if (r > 0) {
      double e = 0, f = 0;
      // The answer can be ignored here, since a ray that misses the ground still fills in the
      // fallback reach.
      AboveCentre(r, c, p, kGroundReachLimit * c, kGroundReachFallback * c, &e, &f);
      out.y = Round(e);
      out.x = Signed(Round(am + f * am / c), m);
    } else {
      double k = 0, o = 0;
      BelowCentre(-r, c, p, &k, &o);
      out.y = -Round(k);
      out.x = Signed(Round((c - o) * am / c), m);
    }
  }
  ScaleToReference(c, b, &out);
  Rotate(rotation, &out);
  *point = out;
  return TMQ_GL_VIEW_OK;
}

// Corners run left top, left bottom, right bottom, right top, as offsets from the centre with y
// up. Returns the added depth of the top edge in pixels at distance c, or -1 when that edge does
// not meet the ground within the limit or no depth was worked out. The corners are filled in
// either way, unless a pointer is null.
int32_t tmq_gl_ComputeGroundQuad(int32_t c, int32_t b, int32_t pitch, int32_t rotation, const TmqMapPoint* centre,
                                 const int32_t area[4], TmqGlGroundQuad* quad, int32_t margin, int32_t farLimit) {
  if (centre == nullptr || area == nullptr || quad == nullptr) return -1;
  const int32_t left = area[0] - centre->x, right = area[2] - centre->x;
  const int32_t top = centre->y - area[1], bottom = centre->y - area[3];
  TmqMapPoint& lt = quad->corner[0];
  TmqMapPoint& lb = quad->corner[1];
  TmqMapPoint& rb = quad->corner[2];
  TmqMapPoint& rt = quad->corner[3];
  lt = {left, top}, lb = {left, bottom}, rb = {right, bottom}, rt = {right, top};
  int32_t answer = -1;
  if (pitch != 0 && c > 0) {
    const double p = pitch * kRadians;
    const double limit = farLimit != 0 ? farLimit : kGroundReachFallback * c;
    if (top > 0) {
      double e = 0, f = 0;
      if (AboveCentre(top, c, p, limit, limit, &e, &f)) answer = Round(f);
      lt = {Signed(Round(std::abs(left) + f * std::abs(left) / c), left), Round(e)};
      rt = {Signed(Round(std::abs(right) + f * std::abs(right) / c), right), Round(e)};
    }
    if (bottom <= 0) {
      double k = 0, o = 0;
      BelowCentre(-bottom, c, p, &k, &o);
      lb = {Signed(Round((c - o) * std::abs(left) / c), left), -Round(k)};
      rb = {Signed(Round((c - o) * std::abs(right) / c), right), -Round(k)};
    }
    // The halved sum drops an odd pixel, so a centred area can have offsets -50 and 51. Mirroring
    // the left side keeps the quad symmetric.
    if (centre->x == (area[0] + area[2]) / 2) {
      rt.x = -lt.x;
      rb.x = -lb.x;
    }
  }
  // The margin is added before the turn below, so that it widens the quad along the screen's axes
  // and not along the map's.
  if (margin > 0) {
    lt.x -= margin, lb.x -= margin, rt.x += margin, rb.x += margin;
    lt.y += margin, rt.y += margin, lb.y -= margin, rb.y -= margin;
  }
  for (TmqMapPoint& p : quad->corner) {
    ScaleToReference(c, b, &p);
    Rotate(rotation, &p);
  }
  return answer;
}

void tmq_gl_SetViewFrustum(float m[16], int32_t cx, int32_t cy, int32_t c, int32_t width, int32_t height, float nearZ,
                           float farZ) {
  // With no distance there is no scale for the frustum, and the matrix stays as the caller set it.
  if (c == 0) return;
  const float k = nearZ / static_cast<float>(c);
  tmq_gl_Frustum(m, static_cast<float>(-1 - cx) * k, static_cast<float>(width - cx - 1) * k,
                 static_cast<float>(cy - height + 1) * k, static_cast<float>(cy + 1) * k, nearZ, farZ);
}

void tmq_gl_SetViewCamera(float m[16], float distance, float angleX, float angleZ) {
  tmq_gl_LookAt(m, 0.0f, 0.0f, distance, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
  tmq_gl_MatrixRotate(angleX, 1.0f, 0.0f, 0.0f, m);
  tmq_gl_MatrixRotate(angleZ, 0.0f, 0.0f, 1.0f, m);
}

namespace {

constexpr float kNearFactor = 5.0f;
constexpr uint32_t kPerspectiveViewKind = 2;
constexpr int kRasterWindows = 1, kLayerWindows = 2;

// Near and far distance of a perspective projection matrix; false for other projections.
bool DepthRange(const float m[16], float* nearDistance, float* farDistance) {
  // An element 11 of -1 marks a perspective matrix; the tests on element 10 keep both divisions
  // from a zero divisor. For near 1 and far 3, elements 10 and 14 are -2 and -3, which give back
  // -3 / -3 = 1 and -3 / -1 = 3.
  if (m[11] != -1.0f || m[10] == 1.0f || m[10] == -1.0f) return false;
  *nearDistance = m[14] / (m[10] - 1.0f);
  *farDistance = m[14] / (m[10] + 1.0f);
  return true;
}

int32_t ReferenceRow(const TmqTileRenderer* r, const TmqTileView* v) {
  int32_t row = r->centreRow != 0 ? r->centreRow : (r->screenHeight - 1) / 2;
  const int main = std::clamp(r->mainWindow, 0, kMapWindowCount - 1);
  const uint32_t kind = r->windows[main].RenderKind();
  const int32_t top = v->screenRect.top, bottom = v->screenRect.bottom;
  // The row must lie well inside the view's rectangle, or its middle is used. For top 500 and
  // bottom 1000, a raster window rejects rows up to 600 and a layer window rows up to 500; both
  // then take 750.
  if ((kind == kRasterWindows && (4 * top + bottom) / 5 >= row) || (kind == kLayerWindows && top >= row))
    row = (top + bottom) / 2;
  return row;
}

}  // namespace

int tmq_gl_ProjectWithRowScale(const TmqTileRenderer* renderer, const TmqGlState* state, const TmqTileView* view,
                               double x, double y, double z, int16_t* screenX, int16_t* screenY, float* scale) {
  if (renderer == nullptr || state == nullptr || view == nullptr || screenX == nullptr || screenY == nullptr)
    return TMQ_GL_VIEW_NULL;
  // The projection answers the clip z; the eye distance w follows from the matrix.
  const float clipZ = tmq_gl_ProjectToScreen(state, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                                             screenX, screenY);
  const float* m = state->projection;
  float nearDistance = 0, farDistance = 0;
  // Clip z is m[10] * z + m[14] and w is -z, so w can be solved from clip z: with elements -2 and
  // -3, a clip z of 1 gives w 2.
  const float w = m[10] != 0.0f ? (m[14] - clipZ) / m[10] : 0.0f;
  if (DepthRange(m, &nearDistance, &farDistance) && !(kNearFactor * w >= nearDistance && w <= farDistance)) {
    // A scale of -1 marks a point outside the depth range; the screen position has been written by
    // then.
    if (scale != nullptr) *scale = -1.0f;
    return TMQ_GL_VIEW_DEPTH;
  }
  if (scale == nullptr) return TMQ_GL_VIEW_OK;
  if (view->Kind() != kPerspectiveViewKind) {
    *scale = 1.0f;
    return TMQ_GL_VIEW_OK;
  }
  *scale =
      tmq_gl_RowScale(*screenY, ReferenceRow(renderer, view), view->cameraDistance, view->focalLength, view->pitch);
  return TMQ_GL_VIEW_OK;
}
