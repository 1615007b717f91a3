// Filter matrix routines, checked against Eigen on random matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "loc/filter/matrix.h"

#if NAVI_HAVE_EIGEN
#include <Eigen/Dense>
#endif

namespace {

// Exercises the filter's matrix routines in two ways: on small cases worked out by hand and, where
// Eigen is available, on random matrices whose results are compared with Eigen's. Matrices hold
// their elements row by row in one array and carry their own dimensions. Routines that can fail
// report through an int, 0 for success and 1 for refusal. Cholesky factoring, adding and dividing
// work in place, while the others write to a separate output.
TmqMatrix make(int rows, int cols, std::initializer_list<double> values) {
  TmqMatrix m = {};
  m.rows = static_cast<int16_t>(rows);
  m.cols = static_cast<int16_t>(cols);
  int i = 0;
  // An empty list leaves every element zero, so a test can state dimensions such as 7 by 7 without
  // writing past the array.
  for (double v : values) m.e[i++] = v;
  return m;
}

// The pivot must not be taken from the diagonal alone: these are invertible.
TEST(FilterMatrix, InvertsWithZerosOnTheDiagonal) {
  struct Case {
    TmqMatrix m;
    TmqMatrix inverse;
  } cases[] = {
      {make(2, 2, {0, 1, 1, 0}), make(2, 2, {0, 1, 1, 0})},
      {make(2, 2, {2, 0, 0, 4}), make(2, 2, {0.5, 0, 0, 0.25})},
      {make(3, 3, {0, 2, 0, 1, 0, 0, 0, 0, 3}), make(3, 3, {0, 1, 0, 0.5, 0, 0, 0, 0, 1.0 / 3})},
  };
  for (const Case& c : cases) {
    TmqMatrix inv = {};
    // Starts at neither 0 nor 1, so the check below also proves that the call wrote it.
    int error = -1;
    tmq_loc_MatInvert(&inv, &c.m, &error);
    ASSERT_EQ(error, 0);
    ASSERT_EQ(inv.rows, c.m.rows);
    for (int i = 0; i < c.m.rows * c.m.cols; ++i) EXPECT_NEAR(inv.e[i], c.inverse.e[i], 1e-12) << i;
  }
}

TEST(FilterMatrix, RefusesSingularAndMisshapenInput) {
  TmqMatrix inv = make(1, 1, {7});
  int error = 0;
  // The second row is twice the first: the determinant is 1*4 - 2*2 = 0.
  TmqMatrix singular = make(2, 2, {1, 2, 2, 4});
  tmq_loc_MatInvert(&inv, &singular, &error);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(inv.rows, 1);  // unchanged
  TmqMatrix nonsquare = make(2, 3, {});
  tmq_loc_MatInvert(&inv, &nonsquare, &error);
  EXPECT_EQ(error, 1);
  // Dimensions beyond the 36-element array are refused everywhere.
  TmqMatrix big = make(7, 7, {});
  error = 0;
  tmq_loc_MatInvert(&inv, &big, &error);
  EXPECT_EQ(error, 1);
  TmqMatrix a = make(6, 6, {}), out = make(1, 1, {5});
  error = 0;
  // The inner dimensions match, 6 and 6, so only the size can be the reason for refusal.
  TmqMatrix wide = make(6, 7, {});
  tmq_loc_MatMul(&out, &a, &wide, &error);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(out.e[0], 5);
  TmqMatrix negative = make(-1, 3, {});
  tmq_loc_MatCholesky(&negative, &error);
  EXPECT_EQ(error, 1);
  TmqMatrix m23 = make(2, 3, {1, 2, 3, 4, 5, 6});
  tmq_loc_MatMul(&out, &m23, &m23, &error);
  EXPECT_EQ(error, 1);
  TmqMatrix m22 = make(2, 2, {1, 1, 1, 1}), m33 = make(3, 3, {});
  tmq_loc_MatAdd(&m22, &m33);
  EXPECT_EQ(m22.e[0], 1);
}

TEST(FilterMatrix, CholeskyCases) {
  // By hand: the first pivot is sqrt(4) = 2, below it 2/2 = 1, and the last is sqrt(3 - 1*1). The
  // element above the diagonal must be cleared.
  TmqMatrix a = make(2, 2, {4, 2, 2, 3});
  int error = -1;
  tmq_loc_MatCholesky(&a, &error);
  EXPECT_EQ(error, 0);
  EXPECT_DOUBLE_EQ(a.e[0], 2);
  EXPECT_DOUBLE_EQ(a.e[1], 0);
  EXPECT_DOUBLE_EQ(a.e[2], 1);
  EXPECT_DOUBLE_EQ(a.e[3], std::sqrt(2.0));
  TmqMatrix n = make(1, 1, {-1});
  tmq_loc_MatCholesky(&n, &error);
  EXPECT_EQ(error, 1);
  // NaN makes every ordered comparison false, so a plain "pivot <= 0" test would let it through.
  TmqMatrix nan = make(1, 1, {std::nan("")});
  tmq_loc_MatCholesky(&nan, &error);
  EXPECT_EQ(error, 1);
}

TEST(FilterMatrix, IdentityRowTransposeScale) {
  TmqMatrix m;
  tmq_loc_MatIdentity(&m, 3, 3);
  EXPECT_EQ(m.e[4], 1);
  EXPECT_EQ(m.e[1], 0);
  TmqMatrix r;
  TmqMatrix src = make(2, 3, {1, 2, 3, 4, 5, 6});
  // Rows count from zero: row 1 is 4, 5, 6.
  tmq_loc_MatGetRow(&src, 1, &r);
  EXPECT_EQ(r.rows, 1);
  EXPECT_EQ(r.e[2], 6);
  TmqMatrix t;
  tmq_loc_MatTranspose(&t, &src);
  EXPECT_EQ(t.rows, 3);
  EXPECT_EQ(t.at(2, 1), 6);
  tmq_loc_MatDivide(&src, 2);
  EXPECT_EQ(src.e[5], 3);
}

#if NAVI_HAVE_EIGEN
using Mat = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

TmqMatrix from_eigen(const Mat& m) {
  TmqMatrix r = {};
  r.rows = static_cast<int16_t>(m.rows());
  r.cols = static_cast<int16_t>(m.cols());
  for (int i = 0; i < m.rows(); ++i)
    for (int j = 0; j < m.cols(); ++j) r.at(i, j) = m(i, j);
  return r;
}

// The tolerance grows with the expected value: for 99 and a tol of 1e-8 it is 1e-6. A dimension
// mismatch leaves this helper before any element is read, but the calling test carries on.
void expect_near(const TmqMatrix& got, const Mat& want, double tol) {
  ASSERT_EQ(got.rows, want.rows());
  ASSERT_EQ(got.cols, want.cols());
  for (int i = 0; i < got.rows; ++i)
    for (int j = 0; j < got.cols; ++j) EXPECT_NEAR(got.at(i, j), want(i, j), tol * (1 + std::fabs(want(i, j))));
}

// Random symmetric positive-definite matrices of the filter's sizes: inverse,
// Cholesky factor and products agree with Eigen.
TEST(FilterMatrix, AgreesWithEigenOnRandomSpdMatrices) {
  std::mt19937 rng(20);
  std::uniform_real_distribution<double> u(-3, 3);
  for (int trial = 0; trial < 200; ++trial) {
    const int n = 1 + trial % 6;
    Mat g(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) g(i, j) = u(rng);
    // g times its transpose may be singular; adding 0.5 to the diagonal keeps every eigenvalue at
    // 0.5 or more, up to rounding.
    const Mat spd = g * g.transpose() + Mat::Identity(n, n) * 0.5;
    const TmqMatrix a = from_eigen(spd);
    TmqMatrix inv;
    int error = -1;
    tmq_loc_MatInvert(&inv, &a, &error);
    ASSERT_EQ(error, 0);
    expect_near(inv, spd.inverse(), 1e-8);
    // Factoring overwrites its argument, and the products below still need a.
    TmqMatrix l = a;
    tmq_loc_MatCholesky(&l, &error);
    ASSERT_EQ(error, 0);
    expect_near(l, Mat(spd.llt().matrixL()), 1e-9);
    // m moves on only after n has run through 1 to 6, so 36 trials in a row cover every pair of
    // sizes.
    const int m = 1 + (trial / 6) % 6;
    Mat h(m, n);
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < n; ++j) h(i, j) = u(rng);
    const TmqMatrix hm = from_eigen(h);
    TmqMatrix ht, prod3, prod;
    tmq_loc_MatTranspose(&ht, &hm);
    tmq_loc_MatMul3(&prod3, &hm, &a, &ht, &error);
    ASSERT_EQ(error, 0);
    expect_near(prod3, h * spd * h.transpose(), 1e-10);
    tmq_loc_MatMul(&prod, &hm, &a, &error);
    ASSERT_EQ(error, 0);
    expect_near(prod, h * spd, 1e-12);
  }
}

// General (not symmetric) invertible matrices, many with small diagonals.
TEST(FilterMatrix, InverseAgreesWithEigenOnGeneralMatrices) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int trial = 0; trial < 200; ++trial) {
    // Sizes start at 2, since a 1 by 1 matrix would be nothing but its tiny diagonal.
    const int n = 2 + trial % 5;
    Mat g(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) g(i, j) = i == j ? u(rng) * 1e-3 : u(rng);
    // Nearly singular matrices would magnify rounding beyond the tolerance, so fewer than 200 may
    // be compared.
    if (std::fabs(g.determinant()) < 1e-3) continue;
    TmqMatrix inv;
    int error = -1;
    const TmqMatrix a = from_eigen(g);
    tmq_loc_MatInvert(&inv, &a, &error);
    ASSERT_EQ(error, 0);
    expect_near(inv, g.inverse(), 1e-7);
  }
}
#endif

}  // namespace
