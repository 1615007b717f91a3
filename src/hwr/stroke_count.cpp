// Stroke simplification and the estimated range of the stroke count.
#include <algorithm>
#include <cstdlib>

#include "hwr/hwr_context.h"

namespace hwr {

namespace {
// Reduces each normalised stroke to its main bends and estimates from them how many strokes a
// matching character may have. The point count left in each stroke indexes the model's low and
// high tables, and the sums become the bounds stored in the context. The points of the leading
// strokes are also kept there for the later pair rule.
constexpr int32_t kMaxSimplifyStrokes = 37;
constexpr int32_t kFewStrokesUpper = 30;
constexpr int32_t kLowerCap = 22;

// Simplifies one stroke of n points in place through the four passes; the
// new point count.
int32_t SimplifyStroke(uint8_t (*p)[2], int32_t n) {
  if (n <= 2) return n;
  for (int32_t pass = 0; pass < 4; ++pass) {
    // Each pass drops points within a city-block distance of 2, 3, 4 and then 5 of the last kept
    // one. A repeated direction code moves the last kept point forward: (0,0), (1,1), (10,0),
    // (20,0) shrinks to (0,0), (20,0). Writing in place works because kept never passes i.
    int32_t kept = 1, prev = -1;
    for (int32_t i = 1; i < n; ++i) {
      const int32_t dx = p[i][0] - p[kept - 1][0];
      const int32_t dy = p[i][1] - p[kept - 1][1];
      if (std::abs(dx) + std::abs(dy) <= pass + 2) continue;
      const int32_t code = tmq_hwr_SimplifyCode(pass, dx, -dy);
      if (code == prev && kept > 1) {
        p[kept - 1][0] = p[i][0];
        p[kept - 1][1] = p[i][1];
      } else {
        p[kept][0] = p[i][0];
        p[kept][1] = p[i][1];
        ++kept;
      }
      prev = code;
    }
    // The stroke's last point ends it.
    const uint8_t lx = p[n - 1][0], ly = p[n - 1][1];
    // If everything lay close to the start, a second point is opened for the end, so the start is
    // not overwritten.
    if (kept == 1) ++kept;
    p[kept - 1][0] = lx;
    p[kept - 1][1] = ly;
    n = kept;
    if (n <= 2) break;
  }
  return n;
}
}  // namespace

void tmq_hwr_StrokeCountRange(TmqHwrContext& x) {
  FeatureWork& f = x.work.feat;
  // The simplification works on a copy (the coarse buffer is free here).
  static_assert(sizeof x.work.coarse >= 2 * kMaxNormPoints);
  uint8_t(*copy)[2] = reinterpret_cast<uint8_t(*)[2]>(x.work.coarse);
  int32_t lowSum = 0, highSum = 0, strokes = 0;
  x.simplifiedKept = 0;
  x.simplifiedTotal = 0;
  int32_t start = 0;
  for (int32_t i = 0; i < f.pointCount && strokes < kMaxSimplifyStrokes; ++i) {
    if (f.points[i][0] != kNormStrokeEnd) continue;
    const int32_t n = i - start;
    if (n > 0) {
      for (int32_t k = 0; k < n; ++k) {
        copy[k][0] = f.points[start + k][0];
        copy[k][1] = f.points[start + k][1];
      }
      const int32_t m = SimplifyStroke(copy, n);
      // Longer strokes share the last table entry, which keeps the index in range.
      const int32_t p = std::min(m, int32_t{kStrokeTableSize - 1});
      lowSum += x.model->low[p];
      highSum += x.model->high[p];
      // Each stored stroke ends with a separator unless the buffer fills first.
      if (strokes < 3)
        for (int32_t k = 0; k <= m && x.simplifiedKept < kSimplifiedKeep; ++k) {
          uint8_t* out = x.simplified[x.simplifiedKept++];
          out[0] = k < m ? copy[k][0] : kNormStrokeEnd;
          out[1] = k < m ? copy[k][1] : kNormStrokeEnd;
        }
      x.simplifiedTotal = std::min(x.simplifiedTotal + m, int32_t{kSimplifiedTotal});
    }
    ++strokes;
    start = i + 1;
  }
  const int32_t t = x.ink.strokes;
  int32_t lower, upper;
  if (t <= 2) {
    lower = std::max(t, 1);
    upper = kFewStrokesUpper;
  } else {
    // With t = 6, low sum 7 and high sum 9, the bounds are 6 and 10. With t = 4 and high sum 4,
    // lower is 3 and upper 6, then widened to 7.
    lower = t <= 4 ? t - 1 : (lowSum > t + 1 ? lowSum : lowSum - 1);
    lower = std::clamp(lower, 1, kLowerCap);
    upper = highSum < lower + 3 ? lower + 3 : highSum + 1;
    if (t <= 5 && upper <= 15) ++upper;
  }
  x.lowerBound = lower;
  x.upperBound = upper;
}
}  // namespace hwr
