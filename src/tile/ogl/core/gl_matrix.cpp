// 4 x 4 matrices in float, 16.16 fixed point and double (column-major: row r,
// column c at 4c + r), the camera matrices, the projection of scene points and
// the screen boxes of building footprints.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "tile/ogl/core/gl_calls.h"
#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/core/gl_state.h"
#include "tile/view/mercator.h"
#include "tile/view/view.h"
#include "util/geo_types.h"

namespace {

// Supplies the matrix arithmetic of the GL side and uses it to carry map coordinates to the
// screen. A map point becomes a scene point relative to the display centre, then passes through
// model-view, projection and viewport, all held in TmqGlState. Building footprints take either
// that route or the one of the current tile view, and end as 16-bit screen boxes. The rest keeps a
// sorted list of point objects and loads shifted matrices for drawing, where ES 2 gets a finished
// product and older GL uses its matrix stack.
constexpr float kDegreesToNegRadians = -0.0174532924f;

// Computes b = b x a, so a point multiplied by the result meets a first and the old b second. The
// copy is needed because b is overwritten while it is being read. No copy is made of a, so a and b
// must be different arrays.
template <typename T>
void Multiply(const T* a, T* b) {
  T copy[16];
  std::memcpy(copy, b, sizeof(copy));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      T sum = 0;
      for (int k = 0; k < 4; ++k) sum += copy[4 * k + i] * a[4 * j + k];
      b[4 * j + i] = sum;
    }
}

void Mercator(int32_t x, int32_t y, double* mx, double* my) {
  tmq_tile_DegToWebMercator(x / kTmqUnitsPerDegree, y / kTmqUnitsPerDegree, mx, my);
}

}  // namespace

void tmq_gl_MatrixZero(float m[16]) { std::memset(m, 0, 16 * sizeof(float)); }
void tmq_gl_MatrixZeroFixed(int32_t m[16]) { std::memset(m, 0, 16 * sizeof(int32_t)); }

void tmq_gl_MatrixIdentity(float m[16]) {
  tmq_gl_MatrixZero(m);
  m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void tmq_gl_MatrixIdentityFixed(int32_t m[16]) {
  tmq_gl_MatrixZeroFixed(m);
  m[0] = m[5] = m[10] = m[15] = 0x10000;
}

// memmove lets source and target overlap or be the same array.
void tmq_gl_MatrixCopy(const float source[16], float target[16]) { std::memmove(target, source, 16 * sizeof(float)); }

void tmq_gl_MatrixFixedToFloat(const int32_t source[16], float target[16]) {
  for (int i = 0; i < 16; ++i) target[i] = static_cast<float>(source[i]) * (1.0f / 65536.0f);
}

// Truncates towards zero: 1.5 becomes 98304. Elements must stay below 32768 in size, as the
// conversion is undefined once the product leaves the 32-bit range.
void tmq_gl_MatrixFloatToFixed(const float source[16], int32_t* target) {
  if (target == nullptr) return;
  for (int i = 0; i < 16; ++i) target[i] = static_cast<int32_t>(source[i] * 65536.0f);
}

void tmq_gl_MatrixFloatToDouble(const float source[16], double target[16]) {
  for (int i = 0; i < 16; ++i) target[i] = source[i];
}

void tmq_gl_MatrixMultiply(const float a[16], float b[16]) { Multiply(a, b); }
void tmq_gl_MatrixMultiplyDouble(const double a[16], double b[16]) { Multiply(a, b); }

void tmq_gl_MatrixMultiplyFixed(const int32_t a[16], int32_t b[16]) {
  int32_t copy[16];
  std::memcpy(copy, b, sizeof(copy));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // The products are summed in 64 bits and shifted once at the end. Even 1.0 x 1.0 is 0x10000
      // * 0x10000 = 2^32, too large for 32 bits; the shift brings it back to 0x10000.
      int64_t sum = 0;
      for (int k = 0; k < 4; ++k) sum += static_cast<int64_t>(copy[4 * k + i]) * a[4 * j + k];
      b[4 * j + i] = static_cast<int32_t>(sum >> 16);
    }
}

// Multiplies a translation in on the right, which changes the last column alone. The shift is
// therefore measured in the axes m already has: with m[0] = 2, a shift of 3 along x adds 6 to
// m[12].
void tmq_gl_MatrixTranslate(const float v[3], float m[16]) {
  // All four rows: a product with a projection has a w row that the shift changes too.
  for (int r = 0; r < 4; ++r) m[12 + r] += v[0] * m[r] + v[1] * m[4 + r] + v[2] * m[8 + r];
}

void tmq_gl_MatrixRotate(float degrees, float x, float y, float z, float m[16]) {
  const float length = std::sqrt(x * x + y * y + z * z);
  // An axis of almost no length gives no direction to turn about, so m stays as it is.
  if (length < 1e-7f) return;
  x /= length, y /= length, z /= length;
  // The negated angle and the signs of the sine terms below cancel out, giving the usual
  // counter-clockwise turn. For 90 degrees about z, s is -1, so r[1] = 1 and r[4] = -1, and the x
  // axis goes to the y axis. Changing one sign without the other reverses every rotation.
  const float angle = degrees * kDegreesToNegRadians;
  const float s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
  float r[16];
  tmq_gl_MatrixIdentity(r);
  r[0] = x * x * t + c;
  r[5] = y * y * t + c;
  r[10] = z * z * t + c;
  r[1] = x * y * t - z * s;  // (1,0)
  r[2] = x * z * t + y * s;  // (2,0)
  r[4] = x * y * t + z * s;  // (0,1)
  r[6] = y * z * t - x * s;  // (2,1)
  r[8] = x * z * t - y * s;  // (0,2)
  r[9] = y * z * t + x * s;  // (1,2)
  Multiply(r, m);
}

// Scales the first three columns and leaves the translation column, so points are scaled before
// the rest of m applies.
void tmq_gl_MatrixScale(const float v[3], float m[16]) {
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 4; ++r) m[4 * c + r] *= v[c];
}

void tmq_gl_MatrixScaleFixed(const int32_t v[3], int32_t m[16]) {
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 4; ++r) m[4 * c + r] = static_cast<int32_t>((static_cast<int64_t>(m[4 * c + r]) * v[c]) >> 16);
}

// Replaces m, unless one of the three extents is zero, when the old matrix stays. With left 0 and
// right 800, m[0] is 0.0025 and m[12] is -1, so x = 0 goes to -1 and x = 800 to 1.
void tmq_gl_MatrixOrtho(float m[16], float left, float right, float bottom, float top, float nearZ, float farZ) {
  const float w = right - left, h = top - bottom, d = farZ - nearZ;
  if (w == 0.0f || h == 0.0f || d == 0.0f) return;
  tmq_gl_MatrixIdentity(m);
  m[0] = 2.0f / w;
  m[5] = 2.0f / h;
  m[10] = -2.0f / d;
  m[12] = -(right + left) / w;
  m[13] = -(top + bottom) / h;
  m[14] = -(farZ + nearZ) / d;
}

// The field of view is the full vertical angle in degrees: 90 gives f = 1, and an aspect of 2 then
// gives m[0] = 0.5. A zero aspect or equal near and far planes leave m untouched.
void tmq_gl_MatrixPerspective(float m[16], float fieldOfView, float aspect, float nearZ, float farZ) {
  const float f = 1.0f / std::tan(fieldOfView * 0.5f * 0.0174532924f);
  const float d = nearZ - farZ;
  if (aspect == 0.0f || d == 0.0f) return;
  tmq_gl_MatrixZero(m);
  m[0] = f / aspect;
  m[5] = f;
  m[10] = (farZ + nearZ) / d;
  // Puts the negated eye z into w. With near 1 and far 3, m[10] is -2 and m[14] is -3: eye z = -1
  // gives -1 / 1 = -1, and eye z = -3 gives 3 / 3 = 1.
  m[11] = -1.0f;
  m[14] = 2.0f * farZ * nearZ / d;
}

// Builds the side, up and backward axes by cross products and writes them as the rows of the
// rotation. The matrix is left untouched when the eye lies at the target or when the up vector
// runs along the line of sight, since no side axis exists then.
void tmq_gl_MatrixLookAt(float m[16], float ex, float ey, float ez, float cx, float cy, float cz, float ux, float uy,
                         float uz) {
  float f[3] = {cx - ex, cy - ey, cz - ez};
  const float fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  if (fl < 1e-7f) return;
  for (float& v : f) v /= fl;
  float s[3] = {f[1] * uz - f[2] * uy, f[2] * ux - f[0] * uz, f[0] * uy - f[1] * ux};
  const float sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  if (sl < 1e-7f) return;
  for (float& v : s) v /= sl;
  const float u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
  tmq_gl_MatrixIdentity(m);
  for (int c = 0; c < 3; ++c) {
    m[4 * c + 0] = s[c];
    m[4 * c + 1] = u[c];
    m[4 * c + 2] = -f[c];
  }
  // The last column is the eye position measured along the new axes and negated, which moves the
  // eye to the origin.
  m[12] = -(s[0] * ex + s[1] * ey + s[2] * ez);
  m[13] = -(u[0] * ex + u[1] * ey + u[2] * ez);
  m[14] = f[0] * ex + f[1] * ey + f[2] * ez;
}

namespace {

// The clip-space point P x (MV x (x, y, z, 1)).
void ClipPoint(float x, float y, float z, const float mv[16], const float p[16], float clip[4]) {
  const float in[4] = {x, y, z, 1.0f};
  float eye[4];
  for (int r = 0; r < 4; ++r) eye[r] = mv[r] * in[0] + mv[4 + r] * in[1] + mv[8 + r] * in[2] + mv[12 + r] * in[3];
  for (int r = 0; r < 4; ++r) clip[r] = p[r] * eye[0] + p[4 + r] * eye[1] + p[8 + r] * eye[2] + p[12 + r] * eye[3];
}

}  // namespace

// Rows count upwards from the bottom here, as in GL. A viewport 800 wide starting at 0 puts qx =
// 0.5 at 800 * 1.5 * 0.5 = 600. The return value is the clip-space z before the division, or w
// itself when w is too near zero to divide by. A negative w is still divided, so callers who care
// about points behind the camera must test w themselves.
float tmq_gl_ProjectPoint(float x, float y, float z, const float mv[16], const float p[16],
                          const TmqGlViewport* viewport, int16_t* outX, int16_t* outY, int16_t* outDepth) {
  float clip[4];
  ClipPoint(x, y, z, mv, p, clip);
  const float w = clip[3];
  if (std::fabs(w) < 1e-7f) {
    *outX = *outY = *outDepth = 0;
    return w;
  }
  const float qx = clip[0] / w, qy = clip[1] / w, qz = clip[2] / w;
  *outX = static_cast<int16_t>(viewport->x + viewport->width * (qx + 1.0f) * 0.5f);
  *outY = static_cast<int16_t>(viewport->y + viewport->height * (qy + 1.0f) * 0.5f);
  *outDepth = static_cast<int16_t>((qz + 1.0f) * 0.5f);
  return clip[2];
}

// Turns the row round so that it counts down from the top: in a viewport 480 high, GL row 100
// becomes 380.
float tmq_gl_ProjectToScreen(const TmqGlState* s, float x, float y, float z, int16_t* outX, int16_t* outY) {
  int16_t depth = 0;
  const float r = tmq_gl_ProjectPoint(x, y, z, s->modelView, s->projection, &s->viewport, outX, outY, &depth);
  *outY = static_cast<int16_t>(s->viewport.height - *outY);
  return r;
}

// The difference to the centre is taken in double before it is narrowed. A float cannot hold every
// whole number above 16777216, so large map coordinates narrowed first would lose their low
// digits. In coordinate mode 1 both points go through web Mercator and the display's unit factors
// are not used.
void tmq_gl_MapToScene(const TmqGlState* s, int32_t x, int32_t y, float* outX, float* outY) {
  const TmqGlDisplayState& d = s->display;
  if (d.coordinateMode == 1) {
    double px, py, cx, cy;
    Mercator(x, y, &px, &py);
    Mercator(d.centreX, d.centreY, &cx, &cy);
    *outX = static_cast<float>(px - cx);
    *outY = static_cast<float>(py - cy);
    return;
  }
  *outX = static_cast<float>(static_cast<double>(x) - d.centreX) * d.worldUnitsPerMapUnit[0];
  *outY = static_cast<float>(static_cast<double>(y) - d.centreY) * d.worldUnitsPerMapUnit[1];
}

// Gives point 1 minus point 0 without involving the display centre. The two factors apply outside
// coordinate mode 1 and are ignored in it.
void tmq_gl_MapDeltaToScene(const TmqGlState* s, int32_t x1, int32_t y1, int32_t x0, int32_t y0, double xFactor,
                            double yFactor, float* outX, float* outY) {
  if (s->display.coordinateMode == 1) {
    double ax, ay, bx, by;
    Mercator(x1, y1, &ax, &ay);
    Mercator(x0, y0, &bx, &by);
    *outX = static_cast<float>(ax - bx);
    *outY = static_cast<float>(ay - by);
    return;
  }
  *outX = static_cast<float>((static_cast<double>(x1) - x0) * xFactor);
  *outY = static_cast<float>((static_cast<double>(y1) - y0) * yFactor);
}

// Writes min x, min y, max x, max y. Starting both ends at the first point is what makes the
// else-if enough: a value below the minimum cannot also be above the maximum. Without points r
// keeps its old content.
void tmq_gl_PointsBounds(const int32_t* p, int32_t count, int32_t r[4]) {
  if (count < 1) return;
  r[0] = r[2] = p[0];
  r[1] = r[3] = p[1];
  for (int32_t i = 1; i < count; ++i) {
    const int32_t x = p[2 * i], y = p[2 * i + 1];
    if (x < r[0])
      r[0] = x;
    else if (x > r[2])
      r[2] = x;
    if (y < r[1])
      r[1] = y;
    else if (y > r[3])
      r[3] = y;
  }
}

// The bounds are cast and not clamped, so the coordinates must already fit 16 bits.
void tmq_gl_PointsBounds16(const int32_t* p, int32_t count, int16_t r[4]) {
  int32_t wide[4];
  if (count < 1) return;
  tmq_gl_PointsBounds(p, count, wide);
  for (int i = 0; i < 4; ++i) r[i] = static_cast<int16_t>(wide[i]);
}

namespace {

// The footprint's corners (min x, min y), (max x, min y), (max x, max y), (min x, max y).
void FootprintCorners(const TmqGlFootprint* f, int32_t out[8]) {
  const int32_t corners[8] = {f->minX, f->minY, f->maxX, f->minY, f->maxX, f->maxY, f->minX, f->maxY};
  std::memcpy(out, corners, sizeof(corners));
}

// A roof's lift over the ground in view pixels.
int32_t RoofLift(const TmqGlState* s, float height) {
  // A height of 13 at 5 units per pixel gives 2.6 + 0.5, cut to 3 pixels. The negated test also
  // catches a NaN scale, and the clamp keeps the quotient within what an int32_t can take.
  const float perPixel = s->display.worldUnitsPerPixel[0];
  if (!(std::fabs(perPixel) > 0.0f)) return 0;
  return static_cast<int32_t>(std::clamp(height / perPixel + 0.5f, -1e9f, 1e9f));
}

bool HasHeight(float height) { return std::fabs(height) >= 1e-7f; }

void Unite(int32_t box[4], const int32_t other[4]) {
  box[0] = std::min(box[0], other[0]);
  box[1] = std::min(box[1], other[1]);
  box[2] = std::max(box[2], other[2]);
  box[3] = std::max(box[3], other[3]);
}

// Screen rows and columns beyond 16 bits stand at its ends, not wrapped round.
void Narrow(const int32_t wide[4], int16_t box[4]) {
  for (int i = 0; i < 4; ++i) box[i] = static_cast<int16_t>(std::clamp<int32_t>(wide[i], INT16_MIN, INT16_MAX));
}

// Plane points of the view projected at `lift` pixels over its base height;
// false when one cannot be projected.
bool ProjectPlanePoints(const TmqTileView* v, const int32_t* plane, int32_t count, int32_t lift, int32_t box[4]) {
  // Holds eight points, the most a caller here can pass: cutting a ring of four edges keeps at
  // most two points per edge.
  int32_t screen[2 * 8];
  for (int32_t i = 0; i < count; ++i)
    if (tmq_tile_ProjectPointF(v, plane[2 * i], plane[2 * i + 1], v->cameraDistance + lift, &screen[2 * i],
                               &screen[2 * i + 1], nullptr, nullptr) != 0)
      return false;
  tmq_gl_PointsBounds(screen, count, box);
  return true;
}

}  // namespace

// The box covers the ground outline and, for a building with height, the same outline lifted to
// the roof. It stays all zero when there is no view or the ground cannot be projected.
void tmq_gl_BuildingScreenBox2D(const TmqGlState* s, const TmqGlFootprint* f, float height, int16_t box[4]) {
  std::fill(box, box + 4, int16_t{0});
  const TmqTileView* v = s->currentView;
  if (v == nullptr) return;
  int32_t corners[8], plane[8];
  FootprintCorners(f, corners);
  for (int i = 0; i < 4; ++i)
    tmq_tile_MapToViewPlane(v, corners[2 * i], corners[2 * i + 1], &plane[2 * i], &plane[2 * i + 1]);
  int32_t ground[4], roof[4];
  if (!ProjectPlanePoints(v, plane, 4, 0, ground)) return;
  // A roof that cannot be projected leaves the ground's box.
  if (HasHeight(height) && ProjectPlanePoints(v, plane, 4, RoofLift(s, height), roof)) Unite(ground, roof);
  Narrow(ground, box);
}

// The result is in view-plane coordinates for a perspective view and in screen coordinates for
// others, which is the form tmq_gl_BuildingScreenBoxPerspective expects as its input. On -1 the
// box has not been written.
int tmq_gl_BuildingMapBox(const TmqGlState* s, const TmqGlFootprint* f, int32_t box[4]) {
  const TmqTileView* v = s->currentView;
  if (v == nullptr) return -1;
  int32_t corners[8], out[8];
  FootprintCorners(f, corners);
  const bool plane = v->Kind() == kViewKindPerspective;
  for (int i = 0; i < 4; ++i) {
    const int rc = plane ? tmq_tile_MapToViewPlane(v, corners[2 * i], corners[2 * i + 1], &out[2 * i], &out[2 * i + 1])
                         : tmq_tile_MapToScreen(v, corners[2 * i], corners[2 * i + 1], &out[2 * i], &out[2 * i + 1]);
    if (rc != 0) return -1;
  }
  tmq_gl_PointsBounds(out, 4, box);
  return 0;
}

bool tmq_gl_BuildingScreenBoxPerspective(const TmqGlState* s, const int32_t in[4], float height, int16_t box[4]) {
  std::fill(box, box + 4, int16_t{-1});
  const TmqTileView* v = s->currentView;
  if (v == nullptr) return false;
  // Outside perspective the input already is a screen box, so it needs no projection, and the
  // height is not applied.
  if (v->Kind() != kViewKindPerspective) {
    Narrow(in, box);
    return true;
  }
  // The box's ring cut at the far line: plane rows below it cannot be projected.
  const int32_t ring[8] = {in[0], in[1], in[2], in[1], in[2], in[3], in[0], in[3]};
  const int32_t far = v->nearCutRow;
  int32_t kept[2 * 8];
  int32_t count = 0;
  for (int i = 0; i < 4; ++i) {
    const int32_t ax = ring[2 * i], ay = ring[2 * i + 1];
    // The index wraps so that the last corner is joined to the first: for i = 3 it is 8 % 8 = 0
    // and 9 % 8 = 1.
    const int32_t bx = ring[(2 * i + 2) % 8], by = ring[(2 * i + 3) % 8];
    const bool aNear = ay >= far, bNear = by >= far;
    auto keep = [&](int32_t x, int32_t y) {
      kept[2 * count] = x;
      kept[2 * count + 1] = y;
      ++count;
    };
    // A box with rows 0 to 100 cut at 40 loses its two corners at row 0 and gains two points at
    // row 40, leaving four points. The division for a crossing cannot be by zero, because ends on
    // different sides of the line have different rows.
    if (aNear) keep(ax, ay);
    // An edge crossing the line gives its crossing point.
    if (aNear != bNear)
      keep(static_cast<int32_t>(ax + (static_cast<double>(far) - ay) / (static_cast<double>(by) - ay) *
                                         (static_cast<double>(bx) - ax)),
           far);
  }
  int32_t ground[4], roof[4];
  // No point kept means the whole box lies beyond the line; the caller then gets false and a box
  // of -1.
  if (count == 0 || !ProjectPlanePoints(v, kept, count, 0, ground)) return false;
  if (HasHeight(height) && ProjectPlanePoints(v, kept, count, RoofLift(s, height), roof)) Unite(ground, roof);
  Narrow(ground, box);
  return true;
}

// Works on the ground outline alone, with z = 0. The box is filled in either case, but it is
// meaningful just when the result is true: a corner with w at or below 0 projects to a misleading
// place.
bool tmq_gl_BuildingScreenBoxGL(const TmqGlState* s, const TmqGlFootprint* f, int16_t box[4]) {
  int32_t corners[8], screen[8];
  FootprintCorners(f, corners);
  bool before = true;
  for (int i = 0; i < 4; ++i) {
    float x = 0, y = 0, clip[4];
    int16_t sx = 0, sy = 0;
    tmq_gl_MapToScene(s, corners[2 * i], corners[2 * i + 1], &x, &y);
    // A corner at or behind the camera has no screen point of its own.
    ClipPoint(x, y, 0.0f, s->modelView, s->projection, clip);
    before = before && clip[3] > 0.0f;
    tmq_gl_ProjectToScreen(s, x, y, 0.0f, &sx, &sy);
    screen[2 * i] = sx;
    screen[2 * i + 1] = sy;
  }
  tmq_gl_PointsBounds16(screen, 4, box);
  return before;
}

// Edges that only touch count as meeting: a box ending at column 100 passes against a window
// starting at 100.
bool tmq_gl_BuildingBoxMeetsWindow(const int16_t box[4], const int16_t window[4]) {
  return box[0] <= window[2] && box[2] >= window[0] && box[3] >= window[1];
}

// TMQ_GL_OK does not mean the object was stored. One at or above the limit row, or outside the
// visible rectangle, is dropped without an error, and since both tests come before the check for
// room, such an object never reports a full list.
int tmq_gl_AddToSortedPointObj(TmqGlState* s, uint32_t kind, int16_t value, const TmqGlPointObjectIn* o,
                               int32_t limitRow, TmqGlProjectRowFn project) {
  if (o == nullptr) {
    tmq_gl_SetError(s, TMQ_GL_MISSING, __LINE__, "tmq_gl_AddToSortedPointObj", "tmq_gl_Common");
    return TMQ_GL_MISSING;
  }
  int32_t row = 0;
  // When the projection fails, the row test is passed over and the object goes on to the rectangle
  // test.
  if (project != nullptr && project(s->currentView, o->x, o->y, &row) == 0 && row <= limitRow) return TMQ_GL_OK;
  const TmqGlDisplayState& d = s->display;
  if (o->x < d.visibleRect[0] || o->x > d.visibleRect[2] || o->y < d.visibleRect[1] || o->y > d.visibleRect[3])
    return TMQ_GL_OK;
  if (s->pointObjectCount >= kGlPointObjects) {
    tmq_gl_SetError(s, TMQ_GL_FULL, __LINE__, "tmq_gl_AddToSortedPointObj", "tmq_gl_Common");
    return TMQ_GL_FULL;
  }
  // The offset from the centre is turned into pixels and then by the map's rotation, leaving the
  // distance along one rotated axis. With cosine 1 and sine 0, an object 2048 units from the
  // centre in y at 2 units per pixel gets the key 1024 / 1024 = 1. A zero scale makes its term 0.
  const float dy = d.mapUnitsPerPixel[1] != 0.0f ? (o->y - d.centreY) / d.mapUnitsPerPixel[1] : 0.0f;
  const float dx = d.mapUnitsPerPixel[0] != 0.0f ? (o->x - d.centreX) / d.mapUnitsPerPixel[0] : 0.0f;
  const float key = (dy * d.rotationCos + dx * d.rotationSin) / 1024.0f;
  // The list runs from the largest key to the smallest. The search passes equal keys, so objects
  // with the same key stay in the order they were added.
  int at = 0;
  while (at < s->pointObjectCount && s->pointObjects[at].key > key) ++at;
  // The ranges overlap, hence memmove; the check for room above guarantees a free entry at the
  // end.
  std::memmove(&s->pointObjects[at + 1], &s->pointObjects[at],
               sizeof(TmqGlPointObject) * static_cast<size_t>(s->pointObjectCount - at));
  s->pointObjects[at] = TmqGlPointObject{value, kind, key, o->x, o->y, {o->extra[0], o->extra[1]}};
  ++s->pointObjectCount;
  return TMQ_GL_OK;
}

namespace {

// The camera's model-view-projection product, shifted by t when given and
// scaled by zScale along z, into the program.
void LoadShiftedProduct(TmqGlContext* c, const float* t, float zScale = 1.0f) {
  const TmqGlState* s = c->state;
  float mvp[16];
  tmq_gl_MatrixCopy(s->projection, mvp);
  tmq_gl_MatrixMultiply(s->modelView, mvp);
  // Shift first, then scale: each is multiplied in on the right, so a point is scaled along z
  // first and the shift itself is not scaled. This matches the Translatef and Scalef order on the
  // matrix stack.
  if (t != nullptr) tmq_gl_MatrixTranslate(t, mvp);
  if (zScale != 1.0f) {
    const float v[3] = {1.0f, 1.0f, zScale};
    tmq_gl_MatrixScale(v, mvp);
  }
  // The transpose argument stays 0 because the array is already column-major, and ES 2 accepts no
  // other value.
  gl::UniformMatrix4fv(c, s->shader.mvpMatrix, 1, 0, mvp);
}

}  // namespace

// On ES 2 each call starts from the bare camera product, so a second push replaces the first,
// while the matrix stack would add them. Code that has to work on both must not nest pushes.
void tmq_gl_PushModelShift(TmqGlContext* c, const float t[3]) {
  if (tmq_gl_IsEs2(c)) {
    LoadShiftedProduct(c, t);
    return;
  }
  // Acts on whichever matrix stack is current, so the model-view stack must be selected
  // beforehand.
  gl::PushMatrix(c);
  gl::Translatef(c, t[0], t[1], t[2]);
}

void tmq_gl_PushModelShiftScaled(TmqGlContext* c, const float t[3], float zScale) {
  if (tmq_gl_IsEs2(c)) {
    LoadShiftedProduct(c, t, zScale);
    return;
  }
  gl::PushMatrix(c);
  gl::Translatef(c, t[0], t[1], t[2]);
  if (zScale != 1.0f) gl::Scalef(c, 1.0f, 1.0f, zScale);
}

// Each push needs one pop, or the matrix stack gets out of balance. On ES 2 the plain camera
// product is loaded again, whatever was pushed before.
void tmq_gl_PopModelShift(TmqGlContext* c) {
  if (tmq_gl_IsEs2(c))
    LoadShiftedProduct(c, nullptr);
  else
    gl::PopMatrix(c);
}
