// The scene's matrix builders against the GL core's own camera matrices and
// the free-look camera of the 3-D UI scene.
#include <gtest/gtest.h>

#include <cmath>

#include "tile/ogl/core/gl_core.h"
#include "tile/ogl/scene/gl_camera_matrices.h"

namespace {

// Checks the scene's projection, look-at and free-look camera functions by comparing whole
// matrices with the GL core's, or single elements with values worked out by hand. ExpectMatrix
// compares all 16 elements in storage order, column by column, so translation sits in elements 12
// to 14. The look-at multiplies the matrix it is given, which is why the tests load an identity or
// a scale before calling it.
void ExpectMatrix(const float* got, const float* want, float tolerance = 1e-5f) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "element " << i;
}

TEST(GlCameraMatrices, HalfPowersOfTwo) {
  const struct { uint32_t in, next; } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {256, 256}, {257, 512}};
  // The result is half the next power of two: 3 rounds up to 4 and gives 2, while 0 and 1 both
  // give 0.
  for (const auto& c : cases) EXPECT_EQ(tmq_gl_HalfPow2(c.in), c.next >> 1) << c.in;
}

TEST(GlCameraMatrices, PerspectiveAndFrustumAgree) {
  float p[16], f[16], core[16];
  const float n = 1.0f, far = 100.0f, aspect = 1.5f, fov = 60.0f;
  // The return value is the depth translation of the projection, here -200 / 99, about -2.02.
  EXPECT_NEAR(tmq_gl_Perspective(p, fov, aspect, n, far), -2.0f * n * far / (far - n), 1e-4f);
  // The field of view is the full vertical angle in degrees, so dividing by 360 takes half of it:
  // tan 30 is 0.577, and right is 0.866.
  const float top = n * std::tan(fov * 3.14159265f / 360.0f), right = top * aspect;
  tmq_gl_Frustum(f, -right, right, -top, top, n, far);
  ExpectMatrix(p, f);
  tmq_gl_MatrixPerspective(core, fov, aspect, n, far);
  ExpectMatrix(p, core);
}

TEST(GlCameraMatrices, DegenerateProjectionsLeaveTheMatrix) {
  float m[16], kept[16];
  for (int i = 0; i < 16; ++i) m[i] = kept[i] = static_cast<float>(i);
  // An empty depth range, a zero angle and a zero aspect would each divide by zero; the result is
  // 0 and the matrix stays untouched, checked below with zero tolerance.
  EXPECT_EQ(tmq_gl_Perspective(m, 60, 1, 5, 5), 0.0f);
  EXPECT_EQ(tmq_gl_Perspective(m, 0, 1, 1, 5), 0.0f);
  EXPECT_EQ(tmq_gl_Perspective(m, 60, 0, 1, 5), 0.0f);
  EXPECT_EQ(tmq_gl_Ortho(m, 1, 1, 0, 1, 0, 1), 0.0f);
  EXPECT_EQ(tmq_gl_Ortho(m, 0, 1, 2, 2, 0, 1), 0.0f);
  EXPECT_EQ(tmq_gl_Ortho(m, 0, 1, 0, 1, 3, 3), 0.0f);
  ExpectMatrix(m, kept, 0);
  // For x from 0 to 4 the scale is 2 / 4 and the shift -(4 + 0) / 4; the depth shift returned is
  // -(3 + 1) / (3 - 1) = -2.
  EXPECT_FLOAT_EQ(tmq_gl_Ortho(m, 0, 4, 0, 2, 1, 3), -2.0f);
  EXPECT_FLOAT_EQ(m[0], 0.5f);
  EXPECT_FLOAT_EQ(m[12], -1.0f);
}

TEST(GlCameraMatrices, LookAtMultipliesWhatIsThere) {
  float m[16], core[16];
  tmq_gl_MatrixIdentity(m);
  tmq_gl_LookAt(m, 3, 4, 5, 0, 1, 0, 0, 1, 0);
  tmq_gl_MatrixLookAt(core, 3, 4, 5, 0, 1, 0, 0, 1, 0);
  ExpectMatrix(m, core);
  // On a scaled matrix the look-at lands behind the scale.
  float s[16];
  tmq_gl_MatrixIdentity(s);
  const float two[3] = {2, 2, 2};
  tmq_gl_MatrixScale(two, s);
  tmq_gl_LookAt(s, 3, 4, 5, 0, 1, 0, 0, 1, 0);
  for (int i = 0; i < 16; ++i) {
    if (i % 4 == 3) continue;  // row 3 is not scaled
    EXPECT_NEAR(s[i], 2 * core[i], 1e-4f) << i;
  }
}

TEST(GlCameraMatrices, CameraWrapsHeadingClampsPitchAndConsumesSteps) {
  TmqGlCamera k;
  EXPECT_EQ(tmq_gl_InitCamera(nullptr), nullptr);
  ASSERT_EQ(tmq_gl_InitCamera(&k), &k);
  EXPECT_EQ(k.stepLength, 1);
  EXPECT_FLOAT_EQ(k.position[2], 65536.0f);
  EXPECT_FLOAT_EQ(k.up[1], 65536.0f);
  float m[16];
  const struct {
    int16_t heading, pitch, wantHeading, wantPitch;
  } cases[] = {{370, 75, 10, 60}, {-30, -75, 330, -60}, {90, 10, 90, 10}};
  // The wrapped and clamped angles are written back to the camera: 370 becomes 10, -30 becomes
  // 330, and a pitch of 75 stops at 60.
  for (const auto& c : cases) {
    tmq_gl_InitCamera(&k);
    k.heading = c.heading;
    k.pitch = c.pitch;
    k.forwardStep = 3;
    k.sidewaysStep = -2;
    tmq_gl_MatrixIdentity(m);
    tmq_gl_UpdateCamera(&k, m);
    EXPECT_EQ(k.heading, c.wantHeading);
    EXPECT_EQ(k.pitch, c.wantPitch);
    EXPECT_EQ(k.forwardStep, 0);
    EXPECT_EQ(k.sidewaysStep, 0);
    EXPECT_FLOAT_EQ(k.position[1], 1.0f);
  }
  // Heading 0 walks forward along +x: three steps move the position by three.
  tmq_gl_InitCamera(&k);
  k.forwardStep = 3;
  tmq_gl_MatrixIdentity(m);
  tmq_gl_UpdateCamera(&k, m);
  EXPECT_NEAR(k.position[0], 3.0f, 1e-4f);
  EXPECT_NEAR(k.position[2], 65536.0f, 1e-2f);
  // The eye looks at the target: the target lies on the view axis (-z).
  const float t[4] = {k.target[0], k.target[1], k.target[2], 1};
  float e[4];
  // Column-major product of the matrix and the target. Near 65536 a float resolves only about
  // 0.008, hence the wide tolerance on the results.
  for (int r = 0; r < 4; ++r) e[r] = m[r] * t[0] + m[4 + r] * t[1] + m[8 + r] * t[2] + m[12 + r] * t[3];
  EXPECT_NEAR(e[0], 0, 1e-1f);
  EXPECT_NEAR(e[1], 0, 1e-1f);
  EXPECT_LT(e[2], 0);
}

}  // namespace
