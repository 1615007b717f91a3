/*
 * Multiplies, crosses, measures and normalises small float vectors, the normalisation dividing by
 * the length found here.
 */
#include "tile/ogl/geometry/vec3.h"

#include <cmath>

void tmq_gl_MatrixMulVec4(const float m[16], const float p[4], float out[4]) {
  const float x = p[0], y = p[1], z = p[2], w = p[3];
  for (int i = 0; i < 4; ++i) out[i] = ((m[12 + i] * w + m[8 + i] * z) + m[4 + i] * y) + m[i] * x;
}

void tmq_gl_Vec3Cross(const float a[3], const float b[3], float out[3]) {
  // The results wait in locals because writing out[0] early would spoil an aliased input.
  const float x = a[1] * b[2] - a[2] * b[1];
  const float y = a[2] * b[0] - a[0] * b[2];
  const float z = a[0] * b[1] - a[1] * b[0];
  out[0] = x, out[1] = y, out[2] = z;
}

float tmq_gl_Vec3Length(const float v[3]) {
  const float s = (v[0] * v[0] + v[1] * v[1]) + v[2] * v[2];
  return static_cast<float>(std::sqrt(static_cast<double>(s)));
}

void tmq_gl_Vec3Normalize(float v[3]) {
  const float len = tmq_gl_Vec3Length(v);
  // Keeps 1 / len away from zero. The zero vector gives (1, 0, 0), while (-5e-8, 0, 0) gives (0,
  // 1, 0) because the comparison is signed.
  if (std::fabs(static_cast<double>(len)) < static_cast<double>(1e-7f)) {
    const float x = v[0], y = v[1], z = v[2];
    v[0] = v[1] = v[2] = 0;
    if (x >= y && x >= z) {
      v[0] = 1;
    } else if (y >= z) {
      v[1] = 1;
    } else {
      v[2] = 1;
    }
    return;
  }
  const float k = 1 / len;
  v[0] *= k, v[1] *= k, v[2] *= k;
}
