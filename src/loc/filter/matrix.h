// Small fixed-size matrices for the fusion filter (state dimension 6, measurement
// dimensions 4 and 2), in double precision, row-major.
//
// Every routine checks the dimensions: a matrix whose rows x cols does not fit the
// 36 elements, or whose dimensions do not suit the operation, is refused (error 1
// through the out flag; routines without a flag change nothing).
#pragma once

#include <cstdint>

inline constexpr int kMatrixElements = 36;

struct TmqMatrix {
  double e[kMatrixElements];
  int16_t rows;
  int16_t cols;

  double& at(int i, int j) { return e[i * cols + j]; }
  double at(int i, int j) const { return e[i * cols + j]; }
};

// Whether the dimensions are non-negative and fit the element array.
bool tmq_loc_MatValid(const TmqMatrix& m);

void tmq_loc_MatMul(TmqMatrix* dest, const TmqMatrix* a, const TmqMatrix* b, int* error);
void tmq_loc_MatMul3(TmqMatrix* dest, const TmqMatrix* a, const TmqMatrix* b, const TmqMatrix* c, int* error);
void tmq_loc_MatTranspose(TmqMatrix* dest, const TmqMatrix* src);
void tmq_loc_MatAdd(TmqMatrix* a, const TmqMatrix* b);
void tmq_loc_MatSub(TmqMatrix* a, const TmqMatrix* b);
void tmq_loc_MatScale(TmqMatrix* a, double x);
void tmq_loc_MatDivide(TmqMatrix* a, double x);
// Gauss-Jordan inversion with row pivoting: error 1 when src is not square or is
// singular (dest then unchanged).
void tmq_loc_MatInvert(TmqMatrix* dest, const TmqMatrix* src, int* error);
// In-place lower-triangular factor L with a = L x Lt; error 1 when a is not square
// or not positive definite.
void tmq_loc_MatCholesky(TmqMatrix* a, int* error);
void tmq_loc_MatGetRow(const TmqMatrix* src, int row, TmqMatrix* dest);
void tmq_loc_MatIdentity(TmqMatrix* m, int rows, int cols);
