// Douglas-Peucker polyline simplification.
#include "tile/raster/simplify.h"

#include <cmath>

// Splits a range at its farthest point until no point exceeds the tolerance. SimplifyRange handles
// the left part, keeps the split point, then handles the right part; this order keeps the output
// sorted and stops the write position, shared through kept, from overwriting points still to be
// read.
void tmq_tile_FarthestFromChord(const TmqMapPoint* points, int32_t i, int32_t j, int32_t* farIndex, double* result) {
  *farIndex = i;
  if (j - i < 2) {
    *result = -1;
    return;
  }
  const double ax = points[i].x, ay = points[i].y, bx = points[j].x, by = points[j].y;
  const double ka = ay - by, kb = bx - ax, kc = ax * by - bx * ay;
  double best = -1;
  for (int32_t k = i + 1; k < j; ++k) {
    // Distance times chord length, so no square root is needed: for chord (0,0) to (10,0) and
    // point (4,3), e is 30 and the result 900 / 100 = 9.
    const double e = std::fabs(points[k].x * ka + points[k].y * kb + kc);
    if (e > best) {
      best = e;
      *farIndex = k;
    }
  }
  const double len2 = ka * ka + kb * kb;
  *result = len2 == 0 ? 0 : best * best / len2;
}

void tmq_tile_KeepPoint(TmqMapPoint* points, int32_t* kept, int32_t index) {
  points[*kept] = points[index];
  ++*kept;
}

int32_t tmq_tile_SimplifyRange(TmqMapPoint* points, int32_t* kept, int32_t tolerance, int32_t i, int32_t j) {
  int32_t far = i;
  double d2 = 0;
  tmq_tile_FarthestFromChord(points, i, j, &far, &d2);
  const double tol2 = static_cast<double>(tolerance) * tolerance;
  if (!(d2 > tol2)) return j;
  tmq_tile_SimplifyRange(points, kept, tolerance, i, far);
  tmq_tile_KeepPoint(points, kept, far);
  tmq_tile_SimplifyRange(points, kept, tolerance, far, j);
  return j;
}

int tmq_tile_SimplifyPolyline(TmqMapPoint* points, int32_t* count, int32_t tolerance) {
  const int32_t n = *count;
  if (n <= 2) return 1;
  int32_t kept = 0;
  tmq_tile_KeepPoint(points, &kept, 0);
  tmq_tile_SimplifyRange(points, &kept, tolerance, 0, n - 1);
  tmq_tile_KeepPoint(points, &kept, n - 1);
  *count = kept;
  return 1;
}
