/*
 * Fills or extends column-major matrices for the scene. The projections overwrite the matrix they
 * are given, while the look-at multiplies into it, so a projection has to come first. A camera is
 * initialised once, then each update turns its pending steps and angles into a position and a
 * target and hands them to the look-at.
 */
#include "tile/ogl/scene/gl_camera_matrices.h"

#include <cmath>

#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/geometry/vec3.h"
#include "tile/ogl/texture/tile_textures.h"
#include "util/geometry.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kCameraReach = 65536.0f;  // distance of the eye and the target of a fresh camera
constexpr int16_t kPitchLimit = 60;

// The integer table counts in 1024ths, so 512 becomes 0.5.
float TableCos(int32_t degrees) { return static_cast<float>(tmq_geo_CosDeg(degrees)) / 1024.0f; }
float TableSin(int32_t degrees) { return static_cast<float>(tmq_geo_SinDeg(degrees)) / 1024.0f; }

}  // namespace

// An exact power of two is halved as well: 100 gives 64, and 64 gives 32.
uint32_t tmq_gl_HalfPow2(uint32_t a) { return tmq_gl_NextPow2(a) >> 1; }

void tmq_gl_PointListBounds(int32_t rect[4], const int32_t* points, int32_t count) {
  tmq_gl_PointsBounds(points, count, rect);
}

void tmq_gl_LookAt(float m[16], float ex, float ey, float ez, float cx, float cy, float cz, float ux, float uy,
                   float uz) {
  float f[3] = {cx - ex, cy - ey, cz - ez};
  const float up[3] = {ux, uy, uz};
  tmq_gl_Vec3Normalize(f);
  float s[3];
  tmq_gl_Vec3Cross(f, up, s);
  tmq_gl_Vec3Normalize(s);
  float u[3];
  // Needs no normalising, since s and f are already perpendicular unit vectors.
  tmq_gl_Vec3Cross(s, f, u);
  float r[16];
  tmq_gl_MatrixZero(r);
  for (int c = 0; c < 3; ++c) {
    r[4 * c + 0] = s[c];
    r[4 * c + 1] = u[c];
    r[4 * c + 2] = -f[c];
  }
  r[15] = 1.0f;
  tmq_gl_MatrixMultiply(r, m);
  // Multiplied in after the rotation, so a vertex is first moved relative to the eye and then
  // turned.
  const float back[3] = {-ex, -ey, -ez};
  tmq_gl_MatrixTranslate(back, m);
}

float tmq_gl_Perspective(float m[16], float fieldOfViewY, float aspect, float nearZ, float farZ) {
  // Half the angle, in radians: 90 degrees gives pi/4 and c = 1.
  const float h = fieldOfViewY * kPi / 360.0f;
  const float d = farZ - nearZ;
  const float sine = std::sin(h);
  if (d == 0.0f || sine == 0.0f || aspect == 0.0f) return 0.0f;
  const float c = std::cos(h) / sine;
  tmq_gl_MatrixIdentity(m);
  m[0] = c / aspect;
  m[5] = c;
  m[10] = -(farZ + nearZ) / d;
  m[11] = -1.0f;
  // With near 1 and far 3, m[10] is -2 and m[14] is -3: z = -1 lands on depth -1 and z = -3 on 3/3
  // = 1.
  m[14] = -2.0f * nearZ * farZ / d;
  m[15] = 0.0f;
  return m[14];
}

// The ranges must not be empty, as all three differences are divisors.
void tmq_gl_Frustum(float m[16], float l, float r, float b, float t, float n, float f) {
  tmq_gl_MatrixZero(m);
  m[0] = 2.0f * n / (r - l);
  m[5] = 2.0f * n / (t - b);
  m[8] = (r + l) / (r - l);
  m[9] = (t + b) / (t - b);
  m[10] = -(f + n) / (f - n);
  m[11] = -1.0f;
  m[14] = -2.0f * f * n / (f - n);
}

float tmq_gl_Ortho(float m[16], float l, float r, float b, float t, float n, float f) {
  if (r == l || t == b || f == n) return 0.0f;
  tmq_gl_MatrixOrtho(m, l, r, b, t, n, f);
  return m[14];
}

TmqGlCamera* tmq_gl_InitCamera(TmqGlCamera* camera) {
  if (camera == nullptr) return nullptr;
  *camera = TmqGlCamera{};
  camera->stepLength = 1;
  camera->position[2] = kCameraReach;
  // Only the direction counts, because the look-at normalises the side vector.
  camera->up[1] = kCameraReach;
  return camera;
}

void tmq_gl_UpdateCamera(TmqGlCamera* k, float m[16]) {
  // Wraps by one turn only, so the heading must arrive within -360..719.
  if (k->heading > 359)
    k->heading = static_cast<int16_t>(k->heading - 360);
  else if (k->heading < 0)
    k->heading = static_cast<int16_t>(k->heading + 360);
  if (k->pitch > kPitchLimit) k->pitch = kPitchLimit;
  if (k->pitch < -kPitchLimit) k->pitch = -kPitchLimit;
  const float c = TableCos(k->heading), s = TableSin(k->heading), p = TableSin(k->pitch);
  if (k->sidewaysStep != 0 || k->forwardStep != 0) {
    // Wrapped to stay in 0..359: heading 300 gives 30.
    const int32_t side = k->heading > 269 ? k->heading + 90 - 360 : k->heading + 90;
    const float cg = TableCos(side), sg = TableSin(side);
    const float length = k->stepLength;
    k->position[0] += length * (k->sidewaysStep * cg + k->forwardStep * c);
    k->position[2] += length * (k->sidewaysStep * sg + k->forwardStep * s);
    k->sidewaysStep = 0;
    k->forwardStep = 0;
  }
  k->position[1] = 1.0f;
  k->target[0] = c * kCameraReach + k->position[0];
  k->target[1] = p + 1.0f;
  k->target[2] = s * kCameraReach + k->position[2];
  float eye[3] = {k->position[0], k->position[1], k->position[2]};
  if (k->mode == kGlCameraOrbit) {
    // Half a turn from the heading puts the eye behind the position: heading 0 and radius 10 give
    // x - 10 at height 11.
    const float phi = static_cast<float>(k->heading) * kPi / 180.0f + kPi;
    eye[0] = k->position[0] + k->orbitRadius * std::cos(phi);
    eye[1] = k->orbitRadius + 1.0f;
    eye[2] = k->position[2] + k->orbitRadius * std::sin(phi);
  }
  tmq_gl_LookAt(m, eye[0], eye[1], eye[2], k->target[0], k->target[1], k->target[2], k->up[0], k->up[1], k->up[2]);
}
