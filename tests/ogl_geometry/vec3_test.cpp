// Vector routines of the GL side against Eigen, and the fallback axes of
// vectors too short to normalise.
#include "tile/ogl/geometry/vec3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#ifdef NAVI_HAVE_EIGEN
#include <Eigen/Dense>
#endif

namespace {

// Vectors too short to divide by their length become the axis of their largest component. The
// comparison is signed and ties go to the earlier axis: zero gives x, (-1e-9, 0, 0) gives y
// because y and z tie above x, and (-1e-9, -1e-9, 0) gives z.
TEST(Vec3, NormaliseShortVectorsToAnAxis) {
  struct Case {
    float in[3], out[3];
  } cases[] = {
      {{0, 0, 0}, {1, 0, 0}},           {{-1e-9f, 0, 0}, {0, 1, 0}},  // x below y = 0, and y >= z
      {{-1e-9f, -1e-9f, 0}, {0, 0, 1}}, {{0, 5e-8f, 0}, {0, 1, 0}},
      {{3, 0, 4}, {0.6f, 0, 0.8f}},     {{0, -2, 0}, {0, -1, 0}},
  };
  for (const Case& k : cases) {
    float v[3] = {k.in[0], k.in[1], k.in[2]};
    tmq_gl_Vec3Normalize(v);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(v[i], k.out[i]) << k.in[0] << " " << k.in[1] << " " << k.in[2];
  }
  const float v[3] = {3, 0, 4};
  EXPECT_FLOAT_EQ(tmq_gl_Vec3Length(v), 5);
}

TEST(Vec3, CrossOfTheAxes) {
  const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  float z[3];
  tmq_gl_Vec3Cross(x, y, z);
  EXPECT_EQ(z[0], 0);
  EXPECT_EQ(z[1], 0);
  EXPECT_EQ(z[2], 1);
  // In place: out may be an input.
  float a[3] = {0, 1, 0};
  // The true product is (0, 0, -1). A version storing y straight into out would overwrite a[1]
  // with 0 before z reads it, and z would come out 0.
  tmq_gl_Vec3Cross(a, x, a);
  EXPECT_EQ(a[2], -1);
}

TEST(Vec3, MatrixTimesPointIsColumnMajor) {
  // A translation by (5, 6, 7) sits in entries 12-14.
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  // With w = 1 the translation counts once, so x is 1 + 5 = 6. Read row by row, the same array
  // would leave x at 1 and put 39 into w.
  const float p[4] = {1, 2, 3, 1};
  float out[4];
  tmq_gl_MatrixMulVec4(m, p, out);
  EXPECT_EQ(out[0], 6);
  EXPECT_EQ(out[1], 8);
  EXPECT_EQ(out[2], 10);
  EXPECT_EQ(out[3], 1);
}

#ifdef NAVI_HAVE_EIGEN
TEST(Vec3, AgreesWithEigen) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-50, 50);
  for (int n = 0; n < 200; ++n) {
    Eigen::Matrix4f em;
    float m[16];
    for (int c = 0; c < 4; ++c) {
      for (int r = 0; r < 4; ++r) em(r, c) = m[c * 4 + r] = u(rng);
    }
    // C++ leaves the evaluation order of these four draws open, so p is copied back from ep rather
    // than drawn again.
    const Eigen::Vector4f ep(u(rng), u(rng), u(rng), u(rng));
    const float p[4] = {ep[0], ep[1], ep[2], ep[3]};
    float out[4];
    tmq_gl_MatrixMulVec4(m, p, out);
    const Eigen::Vector4f want = em * ep;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], want[i], 1e-3f * (1 + std::fabs(want[i]))) << n;

    const Eigen::Vector3f ea(u(rng), u(rng), u(rng)), eb(u(rng), u(rng), u(rng));
    const float a[3] = {ea[0], ea[1], ea[2]}, b[3] = {eb[0], eb[1], eb[2]};
    float c[3];
    tmq_gl_Vec3Cross(a, b, c);
    const Eigen::Vector3f ec = ea.cross(eb);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(c[i], ec[i], 1e-3f * (1 + std::fabs(ec[i]))) << n;
    EXPECT_NEAR(tmq_gl_Vec3Length(a), ea.norm(), 1e-4f * ea.norm());
    float v[3] = {a[0], a[1], a[2]};
    tmq_gl_Vec3Normalize(v);
    const Eigen::Vector3f en = ea.normalized();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i], en[i], 1e-6f) << n;
  }
}
#endif

}  // namespace
