// Projection and prototype training.
#include "model_training.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

#include "hwr/ink_features.h"

namespace hwrmodel {

namespace {
constexpr int kN = hwr::kFeatureCount, kK = hwr::kSampleDims;
constexpr size_t kCovarianceSamples = 4000;
constexpr int kIterations = 20;
// Ridge added to the within-class scatter, relative to its mean variance.
constexpr double kRidge = 0.2;
// Standard deviation of each projected value (the sample range is -128..127).
constexpr double kProjectedStd = 30.0;

// Gram-Schmidt in place: each column loses its parts along the earlier ones and is scaled to
// length 1. The second pass removes what rounding left over from the first, and a column that is
// almost zero is left so instead of being divided by zero.
void Orthonormalise(std::vector<double>& q) {  // kK columns of length kN, column-major
  for (int j = 0; j < kK; ++j) {
    double* v = &q[static_cast<size_t>(j) * kN];
    for (int pass = 0; pass < 2; ++pass)
      for (int i = 0; i < j; ++i) {
        const double* u = &q[static_cast<size_t>(i) * kN];
        double dot = 0;
        for (int r = 0; r < kN; ++r) dot += u[r] * v[r];
        for (int r = 0; r < kN; ++r) v[r] -= dot * u[r];
      }
    double norm = 0;
    for (int r = 0; r < kN; ++r) norm += v[r] * v[r];
    norm = std::sqrt(norm);
    if (norm < 1e-12) norm = 1;
    for (int r = 0; r < kN; ++r) v[r] /= norm;
  }
}
}  // namespace

// Finds the directions in which all samples spread most relative to the spread inside a class
// (linear discriminant analysis), then stores them as byte weights, a product table and a bias.
// Samples of one class must be adjacent.
void TrainProjection(const std::vector<Sample>& samples, hwr::TmqHwrTrained& t) {
  std::vector<double> mean(kN, 0.0);
  for (const Sample& s : samples)
    for (int i = 0; i < kN; ++i) mean[static_cast<size_t>(i)] += s.features[i];
  for (double& m : mean) m /= std::max<size_t>(samples.size(), 1);
  // Covariance over an even subsample.
  std::vector<double> cov(static_cast<size_t>(kN) * kN, 0.0);
  // The division rounds down, so somewhat more than kCovarianceSamples can be used: 10000 samples
  // give stride 2 and 5000 used, and 7999 give stride 1 and all of them.
  const size_t stride = std::max<size_t>(1, samples.size() / kCovarianceSamples);
  size_t used = 0;
  std::vector<double> x(kN);
  for (size_t s = 0; s < samples.size(); s += stride, ++used) {
    for (int i = 0; i < kN; ++i) x[static_cast<size_t>(i)] = samples[s].features[i] - mean[static_cast<size_t>(i)];
    for (int i = 0; i < kN; ++i) {
      const double xi = x[static_cast<size_t>(i)];
      if (xi == 0) continue;
      double* row = &cov[static_cast<size_t>(i) * kN];
      // Only the upper triangle is summed; the loop below divides it and mirrors it into the lower
      // one.
      for (int j = i; j < kN; ++j) row[j] += xi * x[static_cast<size_t>(j)];
    }
  }
  for (int i = 0; i < kN; ++i)
    for (int j = i; j < kN; ++j) {
      const double v = cov[static_cast<size_t>(i) * kN + j] / std::max<size_t>(used, 1);
      cov[static_cast<size_t>(i) * kN + j] = v;
      cov[static_cast<size_t>(j) * kN + i] = v;
    }
  // Within-class scatter: the samples of a class lie together (one font's
  // and one pen's differences from the class mean).
  std::vector<double> within(static_cast<size_t>(kN) * kN, 0.0);
  size_t deviations = 0;
  {
    const size_t classStride = std::max<size_t>(1, samples.size() / (2 * kCovarianceSamples));
    size_t group = 0;
    std::vector<double> m(kN);
    for (size_t a = 0; a < samples.size();) {
      size_t b = a;
      while (b < samples.size() && samples[b].cls == samples[a].cls) ++b;
      // group counts only classes with at least two samples, because a single sample has no
      // deviation from its mean. With 80000 samples classStride is 10, so every tenth such class
      // is used.
      if (b - a >= 2 && group++ % classStride == 0) {
        std::fill(m.begin(), m.end(), 0.0);
        for (size_t s = a; s < b; ++s)
          for (int i = 0; i < kN; ++i) m[static_cast<size_t>(i)] += samples[s].features[i];
        for (double& v : m) v /= static_cast<double>(b - a);
        for (size_t s = a; s < b; ++s, ++deviations) {
          for (int i = 0; i < kN; ++i) x[static_cast<size_t>(i)] = samples[s].features[i] - m[static_cast<size_t>(i)];
          for (int i = 0; i < kN; ++i) {
            const double xi = x[static_cast<size_t>(i)];
            if (xi == 0) continue;
            double* row = &within[static_cast<size_t>(i) * kN];
            for (int j = i; j < kN; ++j) row[j] += xi * x[static_cast<size_t>(j)];
          }
        }
      }
      a = b;
    }
  }
  double trace = 0;
  for (int i = 0; i < kN; ++i) trace += within[static_cast<size_t>(i) * kN + i] / std::max<size_t>(deviations, 1);
  // A mean variance of 50 gives a ridge of 10. The ridge keeps directions with almost no
  // within-class spread from dominating, and the 1e-6 keeps it positive when the scatter is all
  // zero.
  const double ridge = kRidge * trace / kN + 1e-6;
  // Cholesky factor L of the regularised within-class scatter (lower, row-major).
  std::vector<double> L(static_cast<size_t>(kN) * kN, 0.0);
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j <= i; ++j) {
      // j never exceeds i, so this reads the upper triangle of within, the only one that was
      // filled.
      double sum = within[static_cast<size_t>(j) * kN + i] / std::max<size_t>(deviations, 1) + (i == j ? ridge : 0.0);
      const double* li = &L[static_cast<size_t>(i) * kN];
      const double* lj = &L[static_cast<size_t>(j) * kN];
      for (int k = 0; k < j; ++k) sum -= li[k] * lj[k];
      // The floor keeps rounding from producing the root of a negative number or a zero pivot,
      // which later divisions would hit.
      L[static_cast<size_t>(i) * kN + j] = i == j ? std::sqrt(std::max(sum, 1e-12)) : sum / lj[j];
    }
  within.clear();
  within.shrink_to_fit();
  // M = L^-1 St L^-T, by forward substitution on the columns twice.
  auto forward = [&](std::vector<double>& a) {  // a := L^-1 a^T (a row-major, rows are the columns solved)
    std::vector<double> out(a.size());
    for (int c = 0; c < kN; ++c) {
      const double* col = &a[static_cast<size_t>(c) * kN];  // a symmetric use: row c of a is column c
      double* res = &out[static_cast<size_t>(c) * kN];
      for (int i = 0; i < kN; ++i) {
        double sum = col[i];
        const double* li = &L[static_cast<size_t>(i) * kN];
        for (int k = 0; k < i; ++k) sum -= li[k] * res[k];
        res[i] = sum / li[i];
      }
    }
    a.swap(out);
  };
  // A copy is solved, because cov is needed again for the variance of each direction.
  std::vector<double> mat = cov;
  forward(mat);  // rows: columns of X = L^-1 St
  // The first solve leaves the columns of X as rows. The second needs the rows of X as its
  // right-hand sides, so the matrix is transposed in between.
  for (int i = 0; i < kN; ++i)
    for (int j = i + 1; j < kN; ++j)
      std::swap(mat[static_cast<size_t>(i) * kN + j], mat[static_cast<size_t>(j) * kN + i]);
  forward(mat);  // rows: columns of L^-1 X^T = M (symmetric)
  // Subspace iteration for the leading discriminant directions.
  std::vector<double> q(static_cast<size_t>(kN) * kK), z(q.size());
  // A fixed seed makes repeated runs start from the same directions.
  std::mt19937 rng(12345);
  std::normal_distribution<double> nd;
  for (double& v : q) v = nd(rng);
  Orthonormalise(q);
  // Each multiplication by M turns the columns towards its largest eigenvectors. Without the
  // orthonormalising after each round, they would all drift to the same leading one.
  for (int it = 0; it < kIterations; ++it) {
    std::fill(z.begin(), z.end(), 0.0);
    for (int i = 0; i < kN; ++i) {
      const double* row = &mat[static_cast<size_t>(i) * kN];
      for (int j = 0; j < kK; ++j) {
        const double* col = &q[static_cast<size_t>(j) * kN];
        double sum = 0;
        for (int r = 0; r < kN; ++r) sum += row[r] * col[r];
        z[static_cast<size_t>(j) * kN + i] = sum;
      }
    }
    q.swap(z);
    Orthonormalise(q);
  }
  // Back to feature space: v = L^-T u.
  for (int j = 0; j < kK; ++j) {
    double* u = &q[static_cast<size_t>(j) * kN];
    // Backward substitution in place: u[k] for k above i is already solved, and reading column i
    // of L stands for row i of its transpose.
    for (int i = kN - 1; i >= 0; --i) {
      double sum = u[i];
      for (int k = i + 1; k < kN; ++k) sum -= L[static_cast<size_t>(k) * kN + i] * u[k];
      u[i] = sum / L[static_cast<size_t>(i) * kN + i];
    }
  }
  // Scale each component to the projected spread; weights in pad of d(w).
  std::vector<double> w(static_cast<size_t>(kN) * kK);
  double biggest = 0;
  std::vector<double> scale(kK);
  for (int j = 0; j < kK; ++j) {
    const double* col = &q[static_cast<size_t>(j) * kN];
    double var = 0;
    for (int i = 0; i < kN; ++i) {
      double cv = 0;
      const double* row = &cov[static_cast<size_t>(i) * kN];
      for (int r = 0; r < kN; ++r) cv += row[r] * col[r];
      var += col[i] * cv;
    }
    // A variance of 3600 gives scale 30 / 60 = 0.5. With a deviation of 30 the limit of 127 lies a
    // little over four deviations out; the floor avoids dividing by zero for a direction without
    // spread.
    scale[static_cast<size_t>(j)] = kProjectedStd / std::sqrt(std::max(var, 1e-6));
    for (int i = 0; i < kN; ++i) {
      // Weights are held in 256ths, and the bias below carries the same factor; the two must
      // change together.
      const double v = 256.0 * scale[static_cast<size_t>(j)] * col[i];
      w[static_cast<size_t>(i) * kK + j] = v;
      biggest = std::max(biggest, std::fabs(v));
    }
  }
  // d(w) = (w - 128) * step, with 16 * d(255) within 16 bits.
  const double step = std::min(biggest / 127.0, 32767.0 / (16.0 * 127.0));
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j < kK; ++j) {
      // With biggest 1270 the step is 10, so a weight of -250 becomes byte 103, which decodes to
      // -250 again. If the 16-bit bound limits the step, larger weights saturate.
      const long b = std::lround(w[static_cast<size_t>(i) * kK + j] / step) + 128;
      // Leaving out byte 0 makes the range symmetric, 127 steps to either side of 128.
      const uint8_t byte = static_cast<uint8_t>(std::clamp<long>(b, 1, 255));
      if (i < hwr::kFirstMatrixRows) t.weights1[i][j] = byte;
      else t.weights2[i - hwr::kFirstMatrixRows][j] = byte;
    }
  // Row v - 1 holds v times the decoded weight, so a feature value of 0 has no row. With step 10,
  // v = 3 and byte 103 give -750 in row 2.
  for (int v = 1; v <= hwr::kProductRows; ++v)
    for (int b = 0; b < 256; ++b)
      t.product[v - 1][b] =
          static_cast<int16_t>(std::clamp<long>(std::lround(v * (b - 128) * step), -32768, 32767));
  for (int j = 0; j < kK; ++j) {
    const double* col = &q[static_cast<size_t>(j) * kN];
    double dot = 0;
    for (int i = 0; i < kN; ++i) dot += mean[static_cast<size_t>(i)] * col[i];
    // This moves the mean sample to about 0 in each component: scale 0.5 and dot 40 give -5120,
    // which is -20 in 256ths.
    t.bias[j] = static_cast<int32_t>(std::lround(-256.0 * scale[static_cast<size_t>(j)] * dot));
  }
}

// Each class's prototype is the rounded mean of its projected samples, so t must already hold the
// results of TrainProjection.
void TrainPrototypes(const std::vector<Sample>& samples, hwr::TmqHwrTrained& t) {
  std::vector<int64_t> sums(static_cast<size_t>(hwr::kClassCount) * kK, 0);
  std::vector<int32_t> counts(hwr::kClassCount, 0);
  int32_t acc[kK];
  int8_t y[kK];
  for (const Sample& s : samples) {
    // An index outside the class range would write beyond sums and counts.
    if (s.cls < 0 || s.cls >= hwr::kClassCount) continue;
    hwr::tmq_hwr_Project(t, s.features, acc, y);
    for (int j = 0; j < kK; ++j) sums[static_cast<size_t>(s.cls) * kK + j] += y[j];
    ++counts[static_cast<size_t>(s.cls)];
  }
  for (int c = 0; c < hwr::kClassCount; ++c) {
    int8_t mean[kK];
    // A class without samples gets -128 in every component, which also avoids dividing by zero;
    // main() sets its character code to 0.
    const int32_t n = counts[static_cast<size_t>(c)];
    for (int j = 0; j < kK; ++j)
      mean[j] = n == 0 ? -128
                       : static_cast<int8_t>(std::clamp<long>(
                             std::lround(static_cast<double>(sums[static_cast<size_t>(c) * kK + j]) / n), -128, 127));
    uint8_t packed[hwr::kProtoTables];
    hwr::tmq_hwr_PackSample(mean, packed);
    // The prototypes are stored table by table with the class as second index, so one class's
    // packed bytes are spread over all the tables.
    for (int k = 0; k < hwr::kProtoTables; ++k) t.prototypes[k][c] = packed[k];
  }
}
}  // namespace hwrmodel
