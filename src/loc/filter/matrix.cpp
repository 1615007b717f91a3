// Filter matrix routines.
#include "loc/filter/matrix.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Supplies the arithmetic of the fusion filter on matrices that carry their own dimensions, with
// elements packed by the current column count. Products, transposes, inverses and row extraction
// are built in a local matrix and copied out last, so the destination may be an operand and is
// unchanged when a call is refused. Sums, scaling and the Cholesky factor work in place. Routines
// with an error flag set it to 0 on success and 1 on refusal; the others return silently.
constexpr double kSingular = 1e-99;

// Callers that do not need the outcome may pass a null flag.
void set_error(int* error, int value) {
  if (error != nullptr) *error = value;
}

}  // namespace

// The signs are tested first because two negative dimensions would give a positive product. Zero
// dimensions are valid.
bool tmq_loc_MatValid(const TmqMatrix& m) {
  return m.rows >= 0 && m.cols >= 0 && static_cast<int>(m.rows) * m.cols <= kMatrixElements;
}

void tmq_loc_MatMul(TmqMatrix* dest, const TmqMatrix* a, const TmqMatrix* b, int* error) {
  // Valid operands can still have a result that is too large: 36 x 1 times 1 x 36 would need 1296
  // elements.
  if (dest == nullptr || a == nullptr || b == nullptr || !tmq_loc_MatValid(*a) || !tmq_loc_MatValid(*b) ||
      a->cols != b->rows || a->rows * b->cols > kMatrixElements) {
    set_error(error, 1);
    return;
  }
  TmqMatrix r = {};
  r.rows = a->rows;
  r.cols = b->cols;
  for (int i = 0; i < a->rows; ++i) {
    for (int j = 0; j < b->cols; ++j) {
      double s = 0.0;
      for (int k = 0; k < a->cols; ++k) s += a->at(i, k) * b->at(k, j);
      r.at(i, j) = s;
    }
  }
  *dest = r;  // through a copy, so that dest may be a or b
  set_error(error, 0);
}

// Sums over both inner indices directly, so the product of a and b is never stored and need not
// fit: 12 x 1, 1 x 6 and 6 x 1 work although the first pair would need 72 elements. The price is
// four nested loops.
void tmq_loc_MatMul3(TmqMatrix* dest, const TmqMatrix* a, const TmqMatrix* b, const TmqMatrix* c, int* error) {
  if (dest == nullptr || a == nullptr || b == nullptr || c == nullptr || !tmq_loc_MatValid(*a) ||
      !tmq_loc_MatValid(*b) || !tmq_loc_MatValid(*c) || a->cols != b->rows || b->cols != c->rows ||
      a->rows * c->cols > kMatrixElements) {
    set_error(error, 1);
    return;
  }
  TmqMatrix r = {};
  r.rows = a->rows;
  r.cols = c->cols;
  for (int i = 0; i < a->rows; ++i) {
    for (int j = 0; j < c->cols; ++j) {
      double s = 0.0;
      for (int k = 0; k < a->cols; ++k) {
        for (int l = 0; l < b->cols; ++l) s += c->at(l, j) * b->at(k, l) * a->at(i, k);
      }
      r.at(i, j) = s;
    }
  }
  *dest = r;
  set_error(error, 0);
}

void tmq_loc_MatTranspose(TmqMatrix* dest, const TmqMatrix* src) {
  if (dest == nullptr || src == nullptr || !tmq_loc_MatValid(*src)) return;
  TmqMatrix r = {};
  r.rows = src->cols;
  r.cols = src->rows;
  for (int i = 0; i < src->rows; ++i) {
    for (int j = 0; j < src->cols; ++j) r.at(j, i) = src->at(i, j);
  }
  *dest = r;
}

// Checking a alone is enough, since b must have the same shape.
void tmq_loc_MatAdd(TmqMatrix* a, const TmqMatrix* b) {
  if (a == nullptr || b == nullptr || !tmq_loc_MatValid(*a) || a->rows != b->rows || a->cols != b->cols) return;
  for (int i = 0; i < a->rows * a->cols; ++i) a->e[i] += b->e[i];
}

void tmq_loc_MatSub(TmqMatrix* a, const TmqMatrix* b) {
  if (a == nullptr || b == nullptr || !tmq_loc_MatValid(*a) || a->rows != b->rows || a->cols != b->cols) return;
  for (int i = 0; i < a->rows * a->cols; ++i) a->e[i] -= b->e[i];
}

void tmq_loc_MatScale(TmqMatrix* a, double x) {
  if (a == nullptr || !tmq_loc_MatValid(*a)) return;
  for (int i = 0; i < a->rows * a->cols; ++i) a->e[i] *= x;
}

// x must not be zero: the factor would be infinite, and zero elements would turn into NaN.
void tmq_loc_MatDivide(TmqMatrix* a, double x) { tmq_loc_MatScale(a, 1.0 / x); }

// Each row operation is applied to both a and b, so when a has become the identity, b is the
// inverse. For rows (0, 2) and (4, 0), the first column takes 4 as its pivot, the rows swap, and
// the result is (0, 0.25) and (0.5, 0).
void tmq_loc_MatInvert(TmqMatrix* dest, const TmqMatrix* src, int* error) {
  if (dest == nullptr || src == nullptr || !tmq_loc_MatValid(*src) || src->rows != src->cols) {
    set_error(error, 1);
    return;
  }
  const int n = src->rows;
  // Gauss-Jordan on [A | I] with the largest remaining element of each column as
  // its pivot, so that a zero on the diagonal does not make an invertible matrix
  // look singular.
  TmqMatrix a = *src;
  TmqMatrix b;
  tmq_loc_MatIdentity(&b, n, n);
  for (int c = 0; c < n; ++c) {
    int p = c;
    for (int r = c + 1; r < n; ++r) {
      if (std::fabs(a.at(r, c)) > std::fabs(a.at(p, c))) p = r;
    }
    const double pivot = a.at(p, c);
    if (!(std::fabs(pivot) >= kSingular)) {  // also refuses NaN
      set_error(error, 1);
      return;
    }
    if (p != c) {
      for (int j = 0; j < n; ++j) {
        std::swap(a.at(p, j), a.at(c, j));
        std::swap(b.at(p, j), b.at(c, j));
      }
    }
    const double inv = 1.0 / pivot;
    for (int j = 0; j < n; ++j) {
      a.at(c, j) *= inv;
      b.at(c, j) *= inv;
    }
    for (int r = 0; r < n; ++r) {
      if (r == c) continue;
      // f must be a copy, because the loop clears a(r, c) at j = c while later columns still need
      // the factor.
      const double f = a.at(r, c);
      if (f == 0.0) continue;
      for (int j = 0; j < n; ++j) {
        a.at(r, j) -= f * a.at(c, j);
        b.at(r, j) -= f * b.at(c, j);
      }
    }
  }
  *dest = b;
  set_error(error, 0);
}

// Works column by column and reads just the diagonal and the lower triangle, so a is assumed
// symmetric. Rows (4, 2) and (2, 5) become (2, 0) and (1, 2). A failure part way leaves a partly
// overwritten, so the caller must not go on using it.
void tmq_loc_MatCholesky(TmqMatrix* a, int* error) {
  if (a == nullptr || !tmq_loc_MatValid(*a) || a->rows != a->cols) {
    set_error(error, 1);
    return;
  }
  const int n = a->rows;
  for (int i = 0; i < n; ++i) {
    double d = a->at(i, i);
    for (int j = 0; j < i; ++j) d -= a->at(i, j) * a->at(i, j);
    if (!(d >= 0.0)) {  // negative or NaN
      set_error(error, 1);
      return;
    }
    d = std::sqrt(d);
    a->at(i, i) = d;
    for (int j = i + 1; j < n; ++j) {
      double v = a->at(j, i);
      for (int k = 0; k < i; ++k) v -= a->at(i, k) * a->at(j, k);
      // A zero pivot gives a zero column instead of a division by zero.
      a->at(j, i) = d != 0.0 ? v / d : 0.0;
    }
    // Clearing the upper part makes a a true triangular factor, which full products such as L x Lt
    // rely on.
    for (int j = i + 1; j < n; ++j) a->at(i, j) = 0.0;
  }
  set_error(error, 0);
}

void tmq_loc_MatGetRow(const TmqMatrix* src, int row, TmqMatrix* dest) {
  if (src == nullptr || dest == nullptr || !tmq_loc_MatValid(*src) || row < 0 || row >= src->rows) return;
  TmqMatrix r = {};
  r.rows = 1;
  r.cols = src->cols;
  for (int j = 0; j < src->cols; ++j) r.e[j] = src->at(row, j);
  *dest = r;
}

void tmq_loc_MatIdentity(TmqMatrix* m, int rows, int cols) {
  if (m == nullptr || rows < 0 || cols < 0 || rows * cols > kMatrixElements) return;
  // This wipes the dimensions too, so they must be set before at(), which computes its offset from
  // cols.
  std::memset(m, 0, sizeof(*m));
  m->rows = static_cast<int16_t>(rows);
  m->cols = static_cast<int16_t>(cols);
  for (int i = 0; i < rows && i < cols; ++i) m->at(i, i) = 1.0;
}
