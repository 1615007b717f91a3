// Conversions between map points and window pixels for plain, rotated and
// perspective views, in a fast integer form and an exact double form.
#include <cmath>
#include <cstdint>

#include "tile/view/mercator.h"
#include "tile/view/view.h"
#include "util/clamped_int.h"
#include "util/geometry.h"
#include "util/geo_types.h"

namespace {

constexpr int64_t kShiftLimit = 2097150;  // beyond this the rotation terms pre-shift
constexpr int64_t kPerspectiveShiftLimit = 0x200000;
// Depths in front of the camera are negative; anything nearer than this is held here.
constexpr int32_t kNearestDepth = -50;

// Keeps the low 32 bits, so a coordinate out of range wraps around.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(v); }

// Offset of v from the centre whose truncating division by the units per pixel is a floor.
int64_t FloorOffset(int32_t v, int32_t centre, int32_t unitsPerPixel) {
  // With 10 units per pixel, an offset of -1 becomes -10 and divides to -1, while -10 becomes -19
  // and also gives -1. Plain truncation would put points on both sides of the centre into pixel 0,
  // making it twice as wide.
  int64_t d = static_cast<int64_t>(v) - centre;
  if (v < centre) d -= unitsPerPixel - 1;
  return d;
}

// (d * f / upp) >> 10 in whole pixels, pre-shifted for large offsets.
int64_t RotationTerm(int64_t d, int32_t f, int32_t upp) {
  if (d >= -kShiftLimit && d <= kShiftLimit) return ((d * f) / upp) >> 10;
  // Dropping ten bits first keeps the product small at the cost of up to 1023 units: d = 3000000
  // with f = 1024 and upp = 100 gives 29992 where the exact value is 30000.
  return ((d >> 10) * f) / upp;
}

void MapToMercatorMetres(int32_t x, int32_t y, double* mx, double* my) {
  tmq_tile_DegToWebMercator(x / kTmqUnitsPerDegree, y / kTmqUnitsPerDegree, mx, my);
}

void MercatorMetresToMap(double mx, double my, int32_t* outX, int32_t* outY) {
  double lon = 0, lat = 0;
  tmq_tile_WebMercatorToDeg(mx, my, &lon, &lat);
  // Limits the value before the cast, as converting an out-of-range double to an integer is
  // undefined. fmin also turns a NaN into the upper limit.
  if (outX) *outX = static_cast<int32_t>(std::fmax(std::fmin(lon * kTmqUnitsPerDegree, 2147483647.0), -2147483647.0));
  if (outY) *outY = static_cast<int32_t>(std::fmax(std::fmin(lat * kTmqUnitsPerDegree, 2147483647.0), -2147483647.0));
}

int32_t SafeTrunc(double v) { return tmq_util_ClampedInt<int32_t>(v); }

// The camera's unrotated plane point under screen point (sx, sy); -1 at or above the horizon.
int ScreenToPlane(const TmqTileView* v, int32_t sx, int32_t sy, int64_t* outX, int64_t* outY) {
  const int64_t rows = static_cast<int64_t>(v->projCentreY) - sy;
  const int64_t cols = static_cast<int64_t>(sx) - v->projCentreX;
  const int64_t D = v->cameraDistance;
  const int64_t F = v->focalLength;
  const int64_t pc = v->pitchCos;
  const int64_t ps = v->pitchSinNeg;
  const int64_t den = pc * F - ps * rows;
  // The denominator is 0 on the horizon row and changes sign above it: such a tap
  // meets no ground in front of the camera.
  if (den >= 0 || F == 0) return -1;
  int64_t Y;
  const int64_t dv = D * rows;
  if (dv > kPerspectiveShiftLimit || dv < -kPerspectiveShiftLimit || F * D > kPerspectiveShiftLimit) {
    // For large products the denominator and both factors of the numerator lose four bits alike,
    // so the quotient keeps its scale and only precision drops. A negative den shifted right stays
    // at -1 or below, so the division is defined.
    const int64_t shifted = den >> 4;
    if (shifted >= 0) return -1;
    Y = ((pc >> 4) * dv + (ps >> 4) * (F * D)) / shifted;
  } else {
    Y = (pc * dv + ps * (F * D)) / den;
  }
  // The shifted sum is the depth of the plane point, the same quantity as g in
  // tmq_tile_ProjectPointF. It needs Y, which is why X comes second.
  const int64_t X = (((pc * D + ps * Y) >> 10) * cols) / F;
  *outX = X;
  *outY = Y;
  return 0;
}

}  // namespace

int tmq_tile_MapToScreenPlain(const TmqTileView* v, int32_t x, int32_t y, int32_t* outX, int32_t* outY) {
  if (v->Mercator()) {
    double mx = 0, my = 0;
    MapToMercatorMetres(x, y, &mx, &my);
    // The point and the centre are each rounded to a pixel before they are subtracted. The
    // distance in pixels between two points therefore does not change while the centre moves.
    // Vertically the order is centre minus point, since screen y grows downwards.
    const double kx = 1.0 / v->metresPerPixelX;
    const double ky = 1.0 / v->metresPerPixelY;
    *outX = Wrap(v->screenCentreX + static_cast<int64_t>(SafeTrunc(mx * kx + 0.5)) -
                 SafeTrunc(v->centreMetresX * kx + 0.5));
    *outY = Wrap(v->screenCentreY + static_cast<int64_t>(SafeTrunc(v->centreMetresY * ky + 0.5)) -
                 SafeTrunc(my * ky + 0.5));
    return 0;
  }
  // The offsets are prepared so that the divisions below round down on both sides of the centre.
  const int64_t dx = FloorOffset(x, v->centreX, v->unitsPerPixelX);
  const int64_t dy = FloorOffset(y, v->centreY, v->unitsPerPixelY);
  *outX = Wrap(v->screenCentreX + dx / v->unitsPerPixelX);
  *outY = Wrap(v->screenCentreY - dy / v->unitsPerPixelY);
  return 0;
}

int tmq_tile_MapToScreenRotated(const TmqTileView* v, int32_t x, int32_t y, int32_t* outX, int32_t* outY) {
  if (v->Mercator()) {
    double mx = 0, my = 0;
    MapToMercatorMetres(x, y, &mx, &my);
    // The offset in pixels is multiplied by sine and cosine scaled by 1024, and the final shift by
    // 10 removes that factor, rounding down.
    const double u = (mx - v->centreMetresX) / v->metresPerPixelX;
    const double w = (my - v->centreMetresY) / v->metresPerPixelY;
    *outX = Wrap(v->screenCentreX + (static_cast<int64_t>(SafeTrunc(u * v->rotCos - w * v->rotSin)) >> 10));
    *outY = Wrap(v->screenCentreY - (static_cast<int64_t>(SafeTrunc(w * v->rotCos + u * v->rotSin)) >> 10));
    return 0;
  }
  const int64_t dx = FloorOffset(x, v->centreX, v->unitsPerPixelX);
  const int64_t dy = FloorOffset(y, v->centreY, v->unitsPerPixelY);
  // With rotCos = 0 and rotSin = 1024, a point 10 pixels east of the centre has cx = 0 and sx = 10
  // and so lands 10 pixels above it.
  const int64_t cx = RotationTerm(dx, v->rotCos, v->unitsPerPixelX);
  const int64_t sx = RotationTerm(dx, v->rotSin, v->unitsPerPixelX);
  const int64_t cy = RotationTerm(dy, v->rotCos, v->unitsPerPixelY);
  const int64_t sy = RotationTerm(dy, v->rotSin, v->unitsPerPixelY);
  *outX = Wrap(v->screenCentreX + cx - sy);
  *outY = Wrap(v->screenCentreY - cy - sx);
  return 0;
}

// Turns the map point about the view centre into the plane the camera looks at. Plane y grows
// upwards, so the terms are added here where the rotated screen form subtracts them.
int tmq_tile_MapToViewPlane(const TmqTileView* v, int32_t x, int32_t y, int32_t* outX, int32_t* outY) {
  const int64_t dx = FloorOffset(x, v->centreX, v->unitsPerPixelX);
  const int64_t dy = FloorOffset(y, v->centreY, v->unitsPerPixelY);
  int64_t cx, sx, cy, sy;
  // At these scales a perspective view divides by the floating-point units per pixel, because the
  // fraction missing from the integer ones would shift points noticeably. The factor 1024 in kx
  // and ky cancels the scale of the sine and cosine.
  if (v->Kind() == kViewKindPerspective && v->scale <= 5000) {
    const float kx = v->unitsPerPixelXf * 1024.0f;
    const float ky = v->unitsPerPixelYf * 1024.0f;
    cx = SafeTrunc(static_cast<float>(dx) * v->rotCos / kx);
    sx = SafeTrunc(static_cast<float>(dx) * v->rotSin / kx);
    cy = SafeTrunc(static_cast<float>(dy) * v->rotCos / ky);
    sy = SafeTrunc(static_cast<float>(dy) * v->rotSin / ky);
  } else {
    cx = RotationTerm(dx, v->rotCos, v->unitsPerPixelX);
    sx = RotationTerm(dx, v->rotSin, v->unitsPerPixelX);
    cy = RotationTerm(dy, v->rotCos, v->unitsPerPixelY);
    sy = RotationTerm(dy, v->rotSin, v->unitsPerPixelY);
  }
  *outX = Wrap(v->planeOriginX + cx - sy);
  *outY = Wrap(v->planeOriginY + cy + sx);
  return 0;
}

int tmq_tile_MapToViewPlaneExact(const TmqTileView* v, int32_t x, int32_t y, int32_t* outX, int32_t* outY) {
  const double dx = static_cast<double>(FloorOffset(x, v->centreX, v->unitsPerPixelX));
  const double dy = static_cast<double>(FloorOffset(y, v->centreY, v->unitsPerPixelY));
  // Uses the floating-point units at every scale and truncates once, after the sum, instead of
  // once for each term.
  const double upx = v->unitsPerPixelXf;
  const double upy = v->unitsPerPixelYf;
  *outX = SafeTrunc(v->planeOriginX + (dx * v->rotCos / upx) / 1024 - (dy * v->rotSin / upy) / 1024);
  *outY = SafeTrunc(v->planeOriginY + (dy * v->rotCos / upy) / 1024 + (dx * v->rotSin / upx) / 1024);
  return 0;
}

// Tilts the plane point into camera space, where h is the height and g the depth, then divides by
// the depth. The outputs are written even when the result is -1. With no pitch, distance =
// focalLength = -1000 and py = 100, h is 100 and g is -1000, so the point lands 100 pixels above
// the projection centre.
int tmq_tile_ProjectPointF(const TmqTileView* v, int32_t px, int32_t py, int32_t distance, int32_t* outX,
                           int32_t* outY, int32_t* outDepth, int32_t* outHeight) {
  const int64_t pc = v->pitchCos;
  const int64_t ps = v->pitchSinNeg;
  int64_t h, g;
  // For a large py the shift comes before the product, as in RotationTerm.
  if (py > kShiftLimit || py < -kShiftLimit) {
    h = (static_cast<int64_t>(py) >> 10) * pc - ((ps * distance) >> 10);
    g = (static_cast<int64_t>(py) >> 10) * ps + ((pc * distance) >> 10);
  } else {
    h = ((pc * py) >> 10) - ((ps * distance) >> 10);
    g = ((ps * py) >> 10) + ((pc * distance) >> 10);
  }
  int result = 0;
  // Holding the depth at the limit avoids a division by zero and keeps points behind the camera
  // from being mirrored into the picture.
  if (g >= kNearestDepth) {
    g = kNearestDepth;
    result = -1;
  }
  *outX = Wrap(v->projCentreX + (static_cast<int64_t>(px) * v->focalLength) / g);
  *outY = Wrap(v->projCentreY - (h * v->focalLength) / g);
  // The depth is reported relative to the focal length, so a point at g = focalLength has depth 0.
  if (outDepth) *outDepth = Wrap(g - v->focalLength);
  if (outHeight) *outHeight = Wrap(h);
  return result;
}

int tmq_tile_ProjectPlanePoint(const TmqTileView* v, int32_t px, int32_t py, int32_t* outX, int32_t* outY) {
  const int r = tmq_tile_ProjectPointF(v, px, py, v->cameraDistance, outX, outY, nullptr, nullptr);
  // Outside fine scales the near-limit status is dropped and the call reports success.
  return v->FineScale() ? r : 0;
}

int tmq_tile_ProjectPlanePointExact(const TmqTileView* v, int32_t px, int32_t py, int32_t* outX, int32_t* outY) {
  // Fine scales share the integer form; only the other scales are worked out in double.
  if (v->FineScale()) return tmq_tile_ProjectPointF(v, px, py, v->cameraDistance, outX, outY, nullptr, nullptr);
  const double D = v->cameraDistance;
  const double height = (v->pitchCos * static_cast<double>(py) - v->pitchSinNeg * D) / 1024.0;
  double depth = (v->pitchCos * D + v->pitchSinNeg * static_cast<double>(py)) / 1024.0;
  int result = 0;
  if (depth >= kNearestDepth) {
    depth = kNearestDepth;
    result = -1;
  }
  // The depth is at most kNearestDepth here, so the reciprocal is finite.
  const double i = 1.0 / depth;
  *outX = Wrap(v->projCentreX + static_cast<int64_t>(SafeTrunc(static_cast<double>(px) * v->focalLength * i)));
  *outY = Wrap(v->projCentreY - static_cast<int64_t>(SafeTrunc(v->focalLength * i * height)));
  return result;
}

int tmq_tile_MapToScreenPerspective(const TmqTileView* v, int32_t x, int32_t y, int32_t* outX, int32_t* outY) {
  int32_t px = 0, py = 0;
  tmq_tile_MapToViewPlane(v, x, y, &px, &py);
  // A point below the cut row is not projected. It gets a fixed place outside the window, so a
  // caller that ignores the -1 does not draw it in view: with right = 799, top = 0 and bottom =
  // 479 it is (1598, -479).
  if (py < v->nearCutRow) {
    *outX = Wrap(2 * static_cast<int64_t>(v->screenRect.right));
    *outY = Wrap(static_cast<int64_t>(v->screenRect.top) - v->screenRect.bottom);
    return -1;
  }
  return tmq_tile_ProjectPlanePoint(v, px, py, outX, outY);
}

int tmq_tile_MapToScreenPerspectiveExact(const TmqTileView* v, int32_t x, int32_t y, int32_t* outX,
                                         int32_t* outY) {
  int32_t px = 0, py = 0;
  tmq_tile_MapToViewPlaneExact(v, x, y, &px, &py);
  // The near cut is not applied and the projection status is not passed on, so this form returns 0
  // in every case.
  tmq_tile_ProjectPlanePointExact(v, px, py, outX, outY);
  return 0;
}

// An unknown kind returns -1 and leaves the outputs unwritten, so callers should set them
// beforehand.
int tmq_tile_MapToScreen(const TmqTileView* v, int32_t x, int32_t y, int32_t* outX, int32_t* outY) {
  switch (v->Kind()) {
    case kViewKindPlain: return tmq_tile_MapToScreenPlain(v, x, y, outX, outY);
    case kViewKindRotated: return tmq_tile_MapToScreenRotated(v, x, y, outX, outY);
    case kViewKindPerspective: return tmq_tile_MapToScreenPerspective(v, x, y, outX, outY);
    default: return -1;
  }
}

int tmq_tile_MapToScreenExact(const TmqTileView* v, int32_t x, int32_t y, int32_t* outX, int32_t* outY) {
  switch (v->Kind()) {
    case kViewKindPlain: return tmq_tile_MapToScreenPlain(v, x, y, outX, outY);
    case kViewKindRotated: return tmq_tile_MapToScreenRotated(v, x, y, outX, outY);
    // Only perspective views have a separate exact form; the other kinds share the fast one.
    case kViewKindPerspective: return tmq_tile_MapToScreenPerspectiveExact(v, x, y, outX, outY);
    default: return -1;
  }
}

int tmq_tile_ScreenToMapPlain(const TmqTileView* v, int32_t sx, int32_t sy, int32_t* outX, int32_t* outY) {
  // Without Mercator the result is a whole multiple of the units per pixel away from the centre,
  // so tmq_tile_MapToScreenPlain leads back to the same pixel: at 10 units per pixel, 3 pixels to
  // the left give -30, which becomes -39 and divides to -3.
  if (v->Mercator()) {
    const double mx = (static_cast<double>(sx) - v->screenCentreX) * v->metresPerPixelX + v->centreMetresX;
    const double my = (static_cast<double>(v->screenCentreY) - sy) * v->metresPerPixelY + v->centreMetresY;
    MercatorMetresToMap(mx, my, outX, outY);
    return 0;
  }
  *outX = Wrap(v->centreX + static_cast<int64_t>(v->unitsPerPixelX) * (static_cast<int64_t>(sx) - v->screenCentreX));
  *outY = Wrap(v->centreY + (static_cast<int64_t>(v->screenCentreY) - sy) * v->unitsPerPixelY);
  return 0;
}

int tmq_tile_ScreenToMapRotated(const TmqTileView* v, int32_t sx, int32_t sy, int32_t* outX, int32_t* outY) {
  const int64_t dx = static_cast<int64_t>(sx) - v->screenCentreX;
  const int64_t dy = static_cast<int64_t>(v->screenCentreY) - sy;
  if (v->Mercator()) {
    // The rotated offset still carries the factor 1024; adding 512 before the shift rounds it to a
    // whole metre. The centre is added afterwards and keeps its fraction.
    const double mx =
        (static_cast<int64_t>(SafeTrunc((dx * v->rotCos + dy * v->rotSin) * v->metresPerPixelX + 512)) >> 10) +
        v->centreMetresX;
    const double my =
        (static_cast<int64_t>(SafeTrunc((dy * v->rotCos - dx * v->rotSin) * v->metresPerPixelY + 512)) >> 10) +
        v->centreMetresY;
    MercatorMetresToMap(mx, my, outX, outY);
    return 0;
  }
  // The inverse rotation of tmq_tile_MapToScreenRotated, with the sine terms of opposite sign.
  // Both sums are pixels scaled by 1024.
  const int64_t a = dy * v->rotSin + dx * v->rotCos;
  const int64_t b = dy * v->rotCos - dx * v->rotSin;
  // At coarse scales the units per pixel are shifted by 9 before the product and the result by 1
  // after it, ten bits in all, which keeps the product smaller. With 100000 units per pixel, one
  // pixel (a = 1024) gives 196 * 1024 >> 1 = 100352.
  if (v->scale < 1000000) {
    *outX = Wrap(v->centreX + ((a * v->unitsPerPixelX + 512) >> 10));
    *outY = Wrap(v->centreY + ((b * v->unitsPerPixelY + 512) >> 10));
  } else {
    *outX = Wrap(v->centreX + ((((static_cast<int64_t>(v->unitsPerPixelX) + 512) >> 9) * a) >> 1));
    *outY = Wrap(v->centreY + ((((static_cast<int64_t>(v->unitsPerPixelY) + 512) >> 9) * b) >> 1));
  }
  return 0;
}

int tmq_tile_ScreenToViewPlane(const TmqTileView* v, int32_t sx, int32_t sy, int32_t* outX, int32_t* outY) {
  int64_t X = 0, Y = 0;
  // Rows at or above the horizon fail here and leave the outputs unchanged.
  if (ScreenToPlane(v, sx, sy, &X, &Y) != 0) return -1;
  *outX = Wrap(X);
  *outY = Wrap(Y);
  return 0;
}

int tmq_tile_ScreenToMapPerspective(const TmqTileView* v, int32_t sx, int32_t sy, int32_t* outX, int32_t* outY) {
  int64_t X = 0, Y = 0;
  if (ScreenToPlane(v, sx, sy, &X, &Y) != 0) return -1;
  int32_t rx = 0, ry = 0;
  // The negated sine undoes the turn made by tmq_tile_MapToViewPlane, about the same plane origin.
  // What remains relative to that origin is in pixels and is scaled to map units below.
  tmq_geo_RotatePoint(v->planeOriginX, v->planeOriginY, -v->rotSin, v->rotCos, 0, 0, Wrap(X), Wrap(Y), &rx, &ry);
  *outX = Wrap(v->centreX + static_cast<int64_t>(SafeTrunc(
                                static_cast<float>(static_cast<int64_t>(rx) - v->planeOriginX) * v->unitsPerPixelXf)));
  *outY = Wrap(v->centreY + static_cast<int64_t>(SafeTrunc(
                                static_cast<float>(static_cast<int64_t>(ry) - v->planeOriginY) * v->unitsPerPixelYf)));
  return 0;
}

namespace {

// The window whose own view v is, when GL could convert for it: a copy of a
// window's view, or a view without a renderer, is converted by its own camera.
const TmqMapWindow* GlWindowOf(const TmqTileView* v) {
  const TmqTileRenderer* r = v->renderer;
  if (r == nullptr || r->glHooks.screenToMap == nullptr || r->glHooks.engine == nullptr) return nullptr;
  // The index is checked before it is used on the windows array, as a view may carry one that
  // belongs to no window.
  if (v->windowIndex < 0 || v->windowIndex >= kMapWindowCount) return nullptr;
  const TmqMapWindow& w = r->windows[v->windowIndex];
  // Compares addresses, not contents: a copy with the same index and values is still turned away.
  return w.view == v ? &w : nullptr;
}

int ScreenToMapByKind(const TmqTileView* v, int32_t sx, int32_t sy, int32_t* outX, int32_t* outY) {
  switch (v->Kind()) {
    case kViewKindPlain: return tmq_tile_ScreenToMapPlain(v, sx, sy, outX, outY);
    case kViewKindRotated: return tmq_tile_ScreenToMapRotated(v, sx, sy, outX, outY);
    case kViewKindPerspective: return tmq_tile_ScreenToMapPerspective(v, sx, sy, outX, outY);
    default: return -1;
  }
}

// Both tests accept null and answer false, so callers can pass the result of GlWindowOf directly.
bool GlScene(const TmqMapWindow* w) { return w != nullptr && (w->extra[0] & kWindowGlSceneBits) != 0; }
bool GlRendered(const TmqMapWindow* w) { return w != nullptr && w->RenderKind() != 0; }

int DispatchScreenToMap(const TmqTileView* v, bool sceneTest, int32_t sx, int32_t sy, int32_t* outX,
                        int32_t* outY) {
  const TmqMapWindow* w = GlWindowOf(v);
  // gl is null exactly when w is null. Both tests below fail for a null w, so gl is not
  // dereferenced then.
  const TmqTileGlHooks* gl = w != nullptr ? &v->renderer->glHooks : nullptr;
  // The scene test has to come first, because a window can pass both tests and the flag handed to
  // the hook differs.
  if (sceneTest && GlScene(w)) return gl->screenToMap(gl->engine, v, true, sx, sy, outX, outY);
  if (GlRendered(w)) return gl->screenToMap(gl->engine, v, false, sx, sy, outX, outY);
  return ScreenToMapByKind(v, sx, sy, outX, outY);
}

}  // namespace

bool tmq_tile_ScreenToMapByGl(const TmqTileView* v) {
  const TmqMapWindow* w = v != nullptr ? GlWindowOf(v) : nullptr;
  // Makes the same two tests as tmq_tile_ScreenToMap. It does not describe
  // tmq_tile_ScreenToMapExact, which skips the scene test and may use the view's camera where this
  // returns true.
  return GlScene(w) || GlRendered(w);
}

int tmq_tile_ScreenToMap(const TmqTileView* v, int32_t sx, int32_t sy, int32_t* outX, int32_t* outY) {
  return DispatchScreenToMap(v, true, sx, sy, outX, outY);
}

int tmq_tile_ScreenToMapExact(const TmqTileView* v, int32_t sx, int32_t sy, int32_t* outX, int32_t* outY) {
  // Differs from tmq_tile_ScreenToMap only in leaving out the scene test.
  return DispatchScreenToMap(v, false, sx, sy, outX, outY);
}

TmqWindowRect* tmq_tile_ProjectPointOffset(TmqWindowRect* out, int32_t x, int32_t y, const TmqTileView* view,
                                           const TmqTileViewRect* box) {
  // The zeros stand in when the view kind is unknown and nothing is written. The status is
  // ignored, so a point cut off in perspective places the box at its off-screen position.
  int32_t px = 0, py = 0;
  tmq_tile_MapToScreen(view, x, y, &px, &py);
  // Moves the box so that its anchor lands on the projected point and keeps its size: edges 10 and
  // 30 with anchor 15, projected to 100, become 95 and 115.
  out->left = box->left - box->anchorX + px;
  out->top = box->top - box->anchorY + py;
  out->right = out->left + (box->right - box->left);
  out->bottom = out->top + (box->bottom - box->top);
  return out;
}

TmqWindowRect* tmq_tile_ProjectWindowBox(const TmqTileRenderer* renderer, TmqWindowRect* out, int32_t x, int32_t y,
                                         const TmqTileView* view, const TmqTileViewRect* box, int windowIndex) {
  int32_t px = 0, py = 0;
  tmq_tile_MapToScreen(view, x, y, &px, &py);
  // The size comes from the window, not from the box, which supplies only the anchor. An index out
  // of range leaves it 0, so right ends up one less than left, an empty rectangle with inclusive
  // edges.
  int32_t w = 0, h = 0;
  if (windowIndex >= 0 && windowIndex < kMapWindowCount) {
    w = renderer->windows[windowIndex].width;
    h = renderer->windows[windowIndex].height;
  }
  out->left = px - box->anchorX;
  out->top = py - box->anchorY;
  out->right = out->left + w - 1;
  out->bottom = out->top + h - 1;
  return out;
}
