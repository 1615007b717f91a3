// Geometry of the first three strokes, the punctuation marks recognised from
// it before the classifier, and the look-alike pair rule after re-ranking.
#include <algorithm>
#include <cstdlib>

#include "hwr/hwr_context.h"

namespace hwr {

namespace {
// Measures up to three strokes of the stored input and turns simple one- and two-stroke shapes
// into punctuation, digit, letter or Han candidates. The geometry pass has to run first on the
// same input, because the punctuation rules read the records it leaves in the context. The pair
// rule is separate: it works on the simplified points and the candidate list, and may put a listed
// look-alike ahead of the best. Scores are costs, so a smaller one ranks higher.
constexpr uint16_t kP = kPunctuation;

// The strokes of the stored input: [first, end) pair ranges.
int32_t StrokeRanges(const TmqHwrContext& x, int32_t (*r)[2], int32_t most) {
  // A separator straight after another gives no range, so an empty stroke takes no slot. Points
  // after the last separator are not reported either.
  int32_t n = 0, start = 0;
  for (int32_t i = 0; i < x.inputCount && n < most; ++i) {
    if (x.input[2 * i] != kStrokeEnd) continue;
    if (i > start) {
      r[n][0] = start;
      r[n][1] = i;
      ++n;
    }
    start = i + 1;
  }
  return n;
}
}  // namespace

void tmq_hwr_StrokeGeometry(TmqHwrContext& x) {
  int32_t r[3][2];
  const int32_t n = StrokeRanges(x, r, 3);
  // All three records are cleared first, so an absent stroke reads as zeros and not as values of
  // the previous input.
  for (int32_t s = 0; s < 3; ++s) x.geo[s] = StrokeGeometry{};
  for (int32_t s = 0; s < n; ++s) {
    StrokeGeometry& g = x.geo[s];
    const int16_t* p = x.input + 2 * r[s][0];
    const int32_t count = r[s][1] - r[s][0];
    const int32_t x0 = p[0], y0 = p[1];
    g.minX = g.maxX = x0 - x.ink.minX;
    g.minY = g.maxY = y0 - x.ink.minY;
    bool near = true;
    for (int32_t i = 1; i < count; ++i) {
      const int32_t dx = p[2 * i] - p[2 * i - 2], dy = p[2 * i + 1] - p[2 * i - 1];
      const int32_t px = p[2 * i] - x.ink.minX, py = p[2 * i + 1] - x.ink.minY;
      g.minX = std::min(g.minX, px), g.maxX = std::max(g.maxX, px);
      g.minY = std::min(g.minY, py), g.maxY = std::max(g.maxY, py);
      // Travel is split by sign: dx = -3, dy = 4 adds 3 to left and 4 to down. A stroke that goes
      // back and forth adds to both sides, so right can exceed the width.
      const int32_t l = dx < 0 ? -dx : 0, rr = dx > 0 ? dx : 0, u = dy < 0 ? -dy : 0, d = dy > 0 ? dy : 0;
      g.left += l, g.right += rr, g.up += u, g.down += d;
      if (near) {
        g.nearLeft += l, g.nearRight += rr, g.nearUp += u, g.nearDown += d;
        // The step that reaches the distance c5 from the start is still counted; the near sums
        // stop after it.
        if (std::abs(p[2 * i] - x0) + std::abs(p[2 * i + 1] - y0) >= x.th.c5) near = false;
      }
      g.path += tmq_hwr_ApproxLength(dx, dy);
    }
    const int32_t lx = p[2 * count - 2], ly = p[2 * count - 1];
    // Input y grows downward, so it is flipped here. On the 64-step circle 0 is right, 16 up, 32
    // left and 48 straight down.
    g.chordDir = tmq_hwr_Direction64(lx - x0, y0 - ly);
    g.firstX = x0 - x.ink.minX, g.firstY = y0 - x.ink.minY;
    g.lastX = lx - x.ink.minX, g.lastY = ly - x.ink.minY;
  }
}

void tmq_hwr_PunctuationRules(TmqHwrContext& x) {
  const Thresholds& t = x.th;
  const int32_t w = x.ink.width, h = x.ink.height;
  auto add = [&x](uint16_t code, int32_t score, uint16_t bits = kP) { tmq_hwr_AddRuleCandidate(x, code, bits, score); };
  if (x.strokeCount == 2) {
    const StrokeGeometry& a = x.geo[0];
    const StrokeGeometry& b = x.geo[1];
    // Two marks side by side, low or very flat. With c = 50 the pair may be 15 wide and, if not
    // four times as wide as high, 6 high.
    if (b.minX > a.maxX && w <= t.c03 && (w / 4 >= h || h <= t.c012)) {
      add(0x2025, 250);
      add(0x0022, 250);
      return;
    }
    const bool aAbove = a.maxY < b.minY, bAbove = b.maxY < a.minY;
    if (!aAbove && !bAbove && x.shapeClass == 1 && a.firstX < b.firstX && a.lastX < b.lastX) {
      // The weaker score 440 is left for strokes that lean apart at the bottom, the first below 48
      // and the second above it.
      add(0x0022, a.chordDir >= 48 || b.chordDir <= 48 ? 400 : 440);
      return;
    }
    if ((aAbove || bAbove) && (x.shapeClass == 1 || x.shapeClass == 2)) {
      const StrokeGeometry& up = aAbove ? a : b;
      const StrokeGeometry& lo = aAbove ? b : a;
      // Upper and lower go by position, not by drawing order. With c = 50, heights 20 over 4 take
      // the first branch, 2 over 3 the colon branch, and 2 over 30 the branches for a long lower
      // stroke. A branch whose inner test fails adds nothing.
      const int32_t hu = up.maxY - up.minY, hl = lo.maxY - lo.minY;
      if (hu > t.c006 && hl <= hu / 2) {
        if (up.right < t.c006) add(0x0021, 250);
      } else if (hl / 2 < hu) {
        if (up.down < t.c012) add(0x003A, 270);
      } else if (lo.left > t.c006 && lo.up < t.c25 && hl < t.c03) {
        add(0x003B, 250);
      } else if (lo.left < t.c006 || lo.up < t.c25) {
        add(0x0069, 250, kLatinLower);
      } else {
        add(0x006A, 250, kLatinLower);
      }
      return;
    }
    return;
  }
  if (x.strokeCount != 1) return;
  const StrokeGeometry& g = x.geo[0];
  if (x.shapeClass == 1) {
    // The tests for shape class 1 are independent, so one small stroke can add several marks. This
    // one reads the hook from the travel near the start.
    if (g.nearLeft + g.nearRight + g.nearUp + g.nearDown > t.c03) {
      if (g.nearLeft >= g.nearRight) {
        add(0x002C, 300);
        add(0x0027, 300);
      } else {
        add(0x0060, 300);
      }
    }
    if (g.right - g.left > t.c012 && g.up + g.down < t.c006) add(0x002D, 250);
    if (w <= t.c006 && h <= t.c006) {
      add(0x2027, 250);
      add(0x002E, 250);
    }
    if (g.up <= t.c006) {
      // Directions from 50 up run down and to the right; the other branch wants an end close to
      // the left edge and little repeated rightward travel.
      if (g.chordDir >= 50 && g.left <= t.c006) {
        add(0x3001, 250);
        add(0x0060, 250);
      } else if (g.right <= w + t.c006 && g.lastX - g.minX <= t.c25) {
        add(0x002C, 260);
        add(0x0027, 260);
      }
    }
  } else if (x.shapeClass == 3 && h * 3 < w) {
    const bool bent = g.up + g.down > t.c012 &&
                      (g.path > g.right + t.c006 || g.up > t.c006 || g.down > t.c006);
    if (!bent) {
      add(0x4E00, 250, kHanCommon);
      add(0x002D, 260);
    }
  } else if (x.shapeClass == 2 && w <= t.c012 && h > 8 * w) {
    // These limits are in input units and do not scale with the reference size.
    const bool clean = (g.chordDir == 47 || g.chordDir == 48) && w <= 5 && h >= 30 && g.left <= 5 && g.right <= 3;
    const int32_t s = clean ? 250 : 260;
    add(0x0031, s, kDigit);
    add(0x006C, s + 10, kLatinLower);
    add(0x0049, s + 10, kLatinUpper);
    add(0x007C, s + 40);
  } else if (x.shapeClass == 0 && g.chordDir > 48) {
    const int32_t chord = std::min(tmq_hwr_ApproxLength(g.lastX - g.firstX, g.lastY - g.firstY), 254);
    // Nearly straight means path below chord plus c5. Both are capped at 254, so a chord at the
    // cap passes however long the path is.
    if (std::min(g.path, 254) < chord + t.c5) {
      if (g.chordDir > 51) {
        add(0x005C, 270);
        add(0x0031, 270, kDigit);
      } else {
        add(0x0031, 270, kDigit);
        add(0x005C, 270);
      }
    }
  }
}

namespace {
// The look-alike test on the simplified points of the first three strokes.
bool PairTest(const TmqHwrContext& x, int32_t mode) {
  // Answers whether the partner should overtake the best. Mode 0 means the best is the pair's
  // first class, mode 1 its second.
  int32_t r[3][2], n = 0, start = 0;
  for (int32_t i = 0; i < x.simplifiedKept && n < 3; ++i) {
    if (x.simplified[i][0] != kNormStrokeEnd) continue;
    r[n][0] = start, r[n][1] = i, ++n;
    start = i + 1;
  }
  if (n == 0) return false;
  const uint8_t(*p)[2] = x.simplified;
  int32_t minX = 255, maxX = 0, top = 255, bottom = 0, length = 0;
  for (int32_t i = r[0][0]; i < r[0][1]; ++i) {
    minX = std::min<int32_t>(minX, p[i][0]), maxX = std::max<int32_t>(maxX, p[i][0]);
    top = std::min<int32_t>(top, p[i][1]), bottom = std::max<int32_t>(bottom, p[i][1]);
    if (i > r[0][0]) length += tmq_hwr_ApproxLength(p[i][0] - p[i - 1][0], p[i][1] - p[i - 1][1]);
  }
  const int32_t segments = std::max(r[0][1] - r[0][0] - 1, 0);
  // A long, narrow, nearly straight first stroke speaks for the pair's first class, which is the
  // partner only in mode 1.
  if (maxX - minX <= 6 && segments <= 2 && length >= 35 && top <= 15 && bottom >= 40) return mode == 1;
  if (!(length < 10 || bottom < 32) || n < 2) return false;
  int32_t right = 0, down = 0, after = 0;
  for (int32_t i = r[1][0] + 1; i < r[1][1]; ++i) {
    const int32_t dx = p[i][0] - p[i - 1][0], dy = p[i][1] - p[i - 1][1];
    const int32_t d = tmq_hwr_Direction8(dx, -dy), l = tmq_hwr_ApproxLength(dx, dy);
    // Rightward or upward travel counts as right until down exceeds 14, then as after. Steps of 10
    // right, 16 down and 8 right give 10, 16 and 8, which passes mode 0 and fails mode 1.
    if (down <= 14) {
      if (d <= 2) right += l;
      else if (d == 5 || d == 6) down += l;
    } else if (d == 7 || d <= 2) {
      after += l;
    }
  }
  if (mode == 1) return (right <= 13 && after < 5) || right < 5 || down < 4;
  if (x.strokeCount > 3 && n >= 3) {
    int32_t thirdTop = 255;
    for (int32_t i = r[2][0]; i < r[2][1]; ++i) thirdTop = std::min<int32_t>(thirdTop, p[i][1]);
    if (thirdTop < 18) return false;
  }
  return right > 5 && down > 8 && after > 5;
}
}  // namespace

void tmq_hwr_PairRule(TmqHwrContext& x) {
  // A full simplified buffer may have cut a stroke short, so the test is not tried on it.
  if (x.count == 0 || x.simplifiedKept >= kSimplifiedKeep || x.strokeCount < 3) return;
  const TmqHwrTrained& t = *x.model->trained;
  const int32_t best = x.list[0].cls;
  int32_t partner = -1, mode = 0;
  for (int32_t i = 0; i < kPairCount && t.pairsFirst[i] != 0; ++i) {
    if (t.pairsFirst[i] == best) {
      partner = t.pairsSecond[i], mode = 0;
      break;
    }
    if (t.pairsSecond[i] == best) {
      partner = t.pairsFirst[i], mode = 1;
      break;
    }
  }
  if (partner < 0) return;
  int32_t at = -1;
  for (int32_t i = 0; i < x.count; ++i)
    if (x.list[i].cls == partner && x.list[i].learned < 0) at = i;
  // This covers both a partner that is not listed and one that already leads.
  if (at <= 0 || !PairTest(x, mode)) return;
  // At score 0 the list is raised first, because the partner needs a score one below the best.
  if (x.list[0].score == 0) tmq_hwr_RaiseScores(x, 1);
  const int32_t s = x.list[0].score - 1;
  // The entry is copied before the insertion, which may shift the list under it.
  const Candidate moved = x.list[at];
  x.curCls = static_cast<int16_t>(partner);
  x.curLearned = -1;
  tmq_hwr_AddCandidate(x, moved.code, static_cast<uint16_t>(moved.bits), s, false);
  x.curCls = -1;
}
}  // namespace hwr
