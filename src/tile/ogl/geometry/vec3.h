// Single-precision vector routines beside the 4 x 4 matrices: a point of four
// through a column-major matrix (entry (row r, column c) at c x 4 + r), the cross
// product, length and normalisation of vectors of three. Pure functions.
#pragma once

// out = m x p; `out` must not alias `p`.
void tmq_gl_MatrixMulVec4(const float m[16], const float p[4], float out[4]);
// out = a x b (out may alias a or b).
void tmq_gl_Vec3Cross(const float a[3], const float b[3], float out[3]);
float tmq_gl_Vec3Length(const float v[3]);
// Scales v to length 1. A vector shorter than 1e-7 becomes the unit axis of its
// largest component (compared as signed values; x before y before z on ties).
void tmq_gl_Vec3Normalize(float v[3]);
