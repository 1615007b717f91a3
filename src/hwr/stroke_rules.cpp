// Stroke features of the rules frame (x 0..80, y 0..120) with their
// direction runs, the look-alike rules after the code conversion and the
// rules on the best candidate.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "hwr/hwr_context.h"

namespace hwr {

namespace {
// Maps the input into a fixed frame, describes its strokes by extent, travel and runs of
// direction, and uses that to settle characters that look alike. The feature pass has to come
// first, because the rules read its stroke records and runs from the context. The look-alike rules
// try kana, then shape, then stroke count, all judged on the code that led when they began. A last
// set of rules needs only the ink size, stroke count and size class. Rules act by adding
// candidates at scores close to the best one's.
constexpr int32_t kUnitLength = 5, kMaxUnits = 800, kNear = 8;
// Neighbouring numbers are neighbouring directions, modulo 8, which the wobble test in StrokeRuns
// depends on.
constexpr int32_t kRight = 0, kUpRight = 1, kUp = 2, kUpLeft = 3, kLeft = 4, kDownLeft = 5, kDown = 6, kDownRight = 7;

int32_t CircularDistance(int32_t a, int32_t b) {
  // The circle wraps at 64, so 62 and 1 are 3 apart, not 61.
  const int32_t d = std::abs(a - b) & 63;
  return std::min(d, 64 - d);
}

// Moves from a toward b along the shorter arc by the difference times b's share.
int32_t CircularMean(int32_t a, int32_t wa, int32_t b, int32_t wb) {
  if (wa + wb <= 0) return a;
  // The difference is folded into -31 to 32 to take the shorter way. For 60 and 4 with equal
  // weights it is 8, half of it is added, and 64 wraps to 0.
  int32_t diff = (b - a) & 63;
  if (diff > 32) diff -= 64;
  return (a + diff * wb / (wa + wb)) & 63;
}

// A direction's class with the number of steps that would carry it into the next lower and next
// higher class.
struct DirClass {
  int32_t cls, lower, upper;
};
DirClass ClassOf(int32_t a) {
  // Direction 5 gives class 1, lower 2 and upper 8: two steps down reach class 0, eight up reach
  // class 2. Class 0 straddles the wrap and covers 61 to 63 and 0 to 3. Axis classes are 7 wide,
  // diagonal ones 9.
  if (a <= 3) return {0, a + 4, 4 - a};
  if (a <= 12) return {1, a - 3, 13 - a};
  if (a <= 19) return {2, a - 12, 20 - a};
  if (a <= 28) return {3, a - 19, 29 - a};
  if (a <= 35) return {4, a - 28, 36 - a};
  if (a <= 44) return {5, a - 35, 45 - a};
  if (a <= 51) return {6, a - 44, 52 - a};
  if (a <= 60) return {7, a - 51, 61 - a};
  return {0, a - 60, 68 - a};
}

// Neighbouring units of one class. The two margins are sums over the units, so a long run hardly
// ever counts as marginal.
struct Run {
  int32_t cls, units, lower, upper;
};

// The direction units of one stroke (rules-frame points p, n of them).
int32_t StrokeUnits(const uint8_t (*p)[2], int32_t n, uint8_t* units) {
  // One unit stands for 5 of path length, and carry holds the length not yet spent. A segment of 7
  // at direction 0 gives one unit and carries 2; a following 4 at direction 2 takes 3 to fill a
  // unit at their weighted mean, 1, and carries 1.
  int32_t count = 0, carry = 0, current = -1, firstDir = -1;
  auto push = [&](int32_t d) {
    if (count < kMaxUnits) units[count++] = static_cast<uint8_t>(d & 63);
  };
  for (int32_t i = 1; i < n; ++i) {
    const int32_t dx = p[i][0] - p[i - 1][0], dy = p[i][1] - p[i - 1][1];
    int32_t len = tmq_hwr_ApproxLength(dx, dy);
    if (len == 0) continue;
    const int32_t d = tmq_hwr_Direction64(dx, -dy);
    if (current < 0) {
      firstDir = d;
    } else if (CircularDistance(d, current) <= kNear) {
      if (carry > 0) {
        if (carry + len < kUnitLength) {
          current = CircularMean(current, carry, d, len);
          carry += len;
          continue;
        }
        const int32_t take = kUnitLength - carry;
        push(CircularMean(current, carry, d, take));
        len -= take;
        carry = 0;
      }
    } else {
      // At a sharp turn the leftover length goes to the new direction, since averaging across a
      // corner would invent a direction that was never drawn.
      len += carry;
      carry = 0;
    }
    for (; len >= kUnitLength; len -= kUnitLength) push(d);
    carry = len;
    current = d;
  }
  if (current >= 0 && (count < 2 || carry > 2)) push(current);
  // Very short strokes become two units of their first direction, enough for StrokeRuns to see a
  // long run. A stroke with no length gives no units.
  if (count < 3 && firstDir >= 0) {
    count = 0;
    push(firstDir);
    push(firstDir);
  }
  // Smoothing of the inner units.
  if (count >= 3) {
    // Neighbours are read from a copy, so a smoothed value does not feed into the next one. A unit
    // close to both neighbours takes their mean, and the stroke's ends stay as they are.
    uint8_t copy[kMaxUnits];
    std::memcpy(copy, units, static_cast<size_t>(count));
    for (int32_t i = 1; i + 1 < count; ++i) {
      const bool prev = CircularDistance(copy[i - 1], copy[i]) <= kNear;
      const bool next = CircularDistance(copy[i + 1], copy[i]) <= kNear;
      if (prev && next) units[i] = static_cast<uint8_t>(CircularMean(copy[i - 1], 1, copy[i + 1], 1));
      else if (prev) units[i] = static_cast<uint8_t>(CircularMean(copy[i], 1, copy[i - 1], 1));
      else if (next) units[i] = static_cast<uint8_t>(CircularMean(copy[i], 1, copy[i + 1], 1));
    }
  }
  return count;
}

// Runs of direction classes of one stroke's units.
int32_t StrokeRuns(const uint8_t* units, int32_t n, Run* runs, int32_t most) {
  int32_t count = 0;
  for (int32_t i = 0; i < n; ++i) {
    const DirClass c = ClassOf(units[i]);
    // When the output is full, a new class is dropped but units of the last class still add up.
    if (count > 0 && runs[count - 1].cls == c.cls) {
      ++runs[count - 1].units;
      runs[count - 1].lower += c.lower;
      runs[count - 1].upper += c.upper;
    } else if (count < most) {
      runs[count++] = Run{c.cls, 1, c.lower, c.upper};
    }
  }
  // Runs before the first run of two or more units take its class.
  int32_t firstLong = 0;
  while (firstLong < count && runs[firstLong].units < 2) ++firstLong;
  // This treats a hook at pen-down as part of the first real run. If no run has two units, nothing
  // changes.
  if (firstLong < count)
    for (int32_t i = 0; i < firstLong; ++i) runs[i].cls = runs[firstLong].cls;
  // A short wobble between two runs of one class joins them.
  for (int32_t i = 1; i + 1 < count; ++i) {
    const int32_t k = runs[i - 1].cls;
    if (runs[i + 1].cls != k || runs[i].cls == k) continue;
    const int32_t lowerNeighbour = (runs[i].cls + 7) % 8, upperNeighbour = (runs[i].cls + 1) % 8;
    // The middle run must be in an adjacent class and within 4 steps, summed over its units, of
    // the border. A single unit at 52 between two down runs has lower margin 1 and becomes down.
    if ((k == lowerNeighbour && runs[i].lower <= 4) || (k == upperNeighbour && runs[i].upper <= 4)) runs[i].cls = k;
  }
  // The relabelling above can leave equal classes side by side; they are joined here, in place.
  // Down runs of 10, 1 and 8 units become one of 19.
  int32_t out = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (out > 0 && runs[out - 1].cls == runs[i].cls) {
      runs[out - 1].units += runs[i].units;
      runs[out - 1].lower += runs[i].lower;
      runs[out - 1].upper += runs[i].upper;
    } else {
      runs[out++] = runs[i];
    }
  }
  return out;
}
}  // namespace

void tmq_hwr_RuleStrokeFeatures(TmqHwrContext& x) {
  // Cleared at the start, so input without a usable stroke leaves the features marked as not
  // ready.
  x.rulesReady = false;
  x.ruleStrokeCount = 0;
  x.runCount = 0;
  const InkGeometry& g = x.ink;
  const int32_t wp = std::max(g.width, 2), hp = std::max(g.height, 2);
  // Large ink is shifted down until it fits the 256-entry maps: a width of 1000 needs k = 2,
  // giving 250. The point lookups below must use the same shift.
  int32_t k = 0;
  while ((std::max(wp, hp) >> k) >= 256) ++k;
  uint8_t xmap[256], ymap[256];
  tmq_hwr_BuildAxisMap(xmap, (g.cx - g.minX) >> k, g.width >> k, 0, 40, 80);
  tmq_hwr_BuildAxisMap(ymap, (g.cy - g.minY) >> k, g.height >> k, 0, 60, 120);
  x.rulePointCount = 0;
  int32_t start = 0, prevX = 0, prevY = 0;
  for (int32_t i = 0; i < x.inputCount && i < kMaxNormPoints; ++i) {
    const int16_t px = x.input[2 * i], py = x.input[2 * i + 1];
    // Separators are copied too, so a rule point has the same index as its input point and start
    // serves both arrays.
    uint8_t* out = x.rulePoints[x.rulePointCount++];
    if (px != kStrokeEnd) {
      out[0] = xmap[std::clamp((px - g.minX) >> k, 0, 255)];
      out[1] = ymap[std::clamp((py - g.minY) >> k, 0, 255)];
      continue;
    }
    out[0] = out[1] = kNormStrokeEnd;
    const int32_t n = i - start;
    // Records number the non-empty strokes. Beyond the limit, points are still mapped but get no
    // record.
    if (n > 0 && x.ruleStrokeCount < kRuleStrokes) {
      RuleStroke& s = x.ruleStroke[x.ruleStrokeCount++];
      s = RuleStroke{};
      const uint8_t(*p)[2] = x.rulePoints + start;
      s.firstPoint = start;
      s.pointCount = n;
      s.minX = s.maxX = p[0][0];
      s.minY = s.maxY = p[0][1];
      for (int32_t j = 1; j < n; ++j) {
        const int32_t dx = p[j][0] - p[j - 1][0], dy = p[j][1] - p[j - 1][1];
        s.minX = std::min<int32_t>(s.minX, p[j][0]), s.maxX = std::max<int32_t>(s.maxX, p[j][0]);
        s.minY = std::min<int32_t>(s.minY, p[j][1]), s.maxY = std::max<int32_t>(s.maxY, p[j][1]);
        // Travel saturates at 255 and path at 32767, so a long scribble cannot overflow the
        // record.
        if (dx < 0) s.left = std::min(s.left - dx, 255);
        if (dx > 0) s.right = std::min(s.right + dx, 255);
        if (dy < 0) s.up = std::min(s.up - dy, 255);
        if (dy > 0) s.down = std::min(s.down + dy, 255);
        s.path = std::min(s.path + tmq_hwr_ApproxLength(dx, dy), 32767);
      }
      s.firstX = p[0][0], s.firstY = p[0][1];
      s.lastX = p[n - 1][0], s.lastY = p[n - 1][1];
      // The pen move runs from the previous recorded stroke's end to this start; for the first
      // stroke it runs from the frame's corner (0, 0).
      s.penDir = tmq_hwr_Direction64(s.firstX - prevX, prevY - s.firstY);
      s.penLength = tmq_hwr_ApproxLength(s.firstX - prevX, s.firstY - prevY);
      s.chordDir = tmq_hwr_Direction64(s.lastX - s.firstX, s.firstY - s.lastY);
      s.chordLength = tmq_hwr_ApproxLength(s.lastX - s.firstX, s.lastY - s.firstY);
      prevX = s.lastX, prevY = s.lastY;
      // Direction runs, appended with the merges across the stroke list.
      uint8_t units[kMaxUnits];
      Run runs[kMaxRuns];
      const int32_t u = StrokeUnits(p, n, units);
      const int32_t r = StrokeRuns(units, u, runs, kMaxRuns);
      s.firstRun = x.runCount;
      for (int32_t j = 0; j < r; ++j) {
        const int32_t have = x.runCount - s.firstRun;
        // The merge is limited to runs of this stroke, so a stroke never extends the run of the
        // one before.
        if (have > 0 && x.runs[x.runCount - 1].cls == runs[j].cls) {
          x.runs[x.runCount - 1].units = static_cast<int16_t>(x.runs[x.runCount - 1].units + runs[j].units);
          continue;
        }
        // A short down-right wobble between down-left and down is folded into the down run: 6, 3
        // and 10 units become down-left 6 and down 13.
        if (have >= 2 && x.runs[x.runCount - 1].cls == kDownRight && x.runs[x.runCount - 1].units <= 5 &&
            x.runs[x.runCount - 2].cls == kDownLeft && runs[j].cls == kDown) {
          runs[j].units += x.runs[x.runCount - 1].units;
          --x.runCount;
        }
        if (x.runCount < kMaxRuns)
          x.runs[x.runCount++] = DirectionRun{static_cast<uint8_t>(runs[j].cls), static_cast<int16_t>(runs[j].units)};
      }
      // Taken from what was really stored, so it stays right after merges or when the run buffer
      // is full.
      s.runCount = x.runCount - s.firstRun;
    }
    start = i + 1;
  }
  x.rulesReady = x.ruleStrokeCount > 0;
}

namespace {
// What the look-alike steps share. Score e is meant to beat the current best, and f comes one
// behind e.
struct Rules {
  TmqHwrContext& x;
  int32_t e = 0, f = 0;

  // Stroke i (from 1); an empty record beyond the strokes of the rules frame.
  const RuleStroke& S(int32_t i) const {
    // Rules may ask for a stroke without a record and read zeros. Where zeros could satisfy a
    // test, has() must be asked first.
    static const RuleStroke kNone{};
    return i >= 1 && i <= x.ruleStrokeCount ? x.ruleStroke[i - 1] : kNone;
  }
  // The ink's own stroke count, which can be larger than the number of records.
  int32_t strokes() const { return x.ink.strokes; }
  bool has(int32_t i) const { return x.rulesReady && i >= 1 && i <= x.ruleStrokeCount; }
  void add(uint16_t code, uint16_t bits, int32_t score) { tmq_hwr_AddRuleCandidate(x, code, bits, score); }
  const DirectionRun* runs(const RuleStroke& s) const { return x.runs + s.firstRun; }
  int32_t unitsOf(const RuleStroke& s, uint32_t classes) const {
    int32_t n = 0;
    for (int32_t i = 0; i < s.runCount; ++i)
      if (classes & (1u << runs(s)[i].cls)) n += runs(s)[i].units;
    return n;
  }
  bool anyRun(const RuleStroke& s, int32_t cls, int32_t more) const {
    for (int32_t i = 0; i < s.runCount; ++i)
      if (runs(s)[i].cls == cls && runs(s)[i].units > more) return true;
    return false;
  }
  // Ten times path over chord, so 10 is a straight line; path 60 over chord 50 gives 12. A closed
  // stroke has no chord and counts as very bent.
  int32_t straightness(const RuleStroke& s) const { return s.chordLength == 0 ? 32767 : 10 * s.path / s.chordLength; }
};

constexpr uint32_t Bit(int32_t c) { return 1u << c; }

// Step 1: kana and their look-alikes (only with kana in the mask).
void KanaRules(Rules& r, uint16_t best) {
  const int32_t n = r.strokes(), e = r.e, f = r.f;
  if (!r.has(1)) return;
  switch (best) {
    case 0x304B: case 0x304C: case 0x30AC: {  // か が ガ
      // Looks for the first stroke reached by a pen move up and to the right that also lies right
      // of x = 20. With n = 5 and i = 3, two strokes follow it, which gives が. When none is found,
      // n - i is -1 and neither test matches.
      int32_t i = n + 1;
      for (int32_t k = 1; k <= std::min(n, r.x.ruleStrokeCount); ++k)
        if (r.S(k).penDir < 16 && r.S(k).minX > 20) {
          i = k;
          break;
        }
      if (n - i == 0) {
        const RuleStroke& last = r.S(n);
        const int32_t l = r.unitsOf(last, Bit(kRight) | Bit(kUpRight) | Bit(kUp));
        if (6 * l < last.chordLength) r.add(0x304B, kHiragana, e);
      }
      if (n - i == 2) r.add(0x304C, kHiragana, e);
      break;
    }
    case 0x3054:  // ご
      if (n == 3) {
        if (r.S(2).penDir > 31 || r.S(2).minX < 31) {
          if (r.S(3).firstY >= 51) r.add(0x30B7, kKatakana, e);
        } else {
          r.add(0x3067, kHiragana, e);
        }
      }
      break;
    case 'U':
      if (n == 2 && r.S(2).firstY > r.S(1).lastY + 20) {
        // Both kana are added at the same score; only the order changes, with こ first when the
        // strokes end far apart in height.
        const bool koFirst = std::abs(r.S(2).lastY - r.S(1).lastY) > 40;
        if (koFirst) r.add(0x3053, kHiragana, e), r.add(0x30F3, kKatakana, e);
        else r.add(0x30F3, kKatakana, e), r.add(0x3053, kHiragana, e);
      }
      break;
    case 'n':
      if (n == 3) r.add(0x306B, kHiragana, e);
      break;
    case 0x30CE:  // ノ
      if (n == 2 && r.S(2).firstY > r.S(1).lastY + 30) r.add(0x003B, kPunctuation, e);
      break;
    case 'X': case 'x':
      // Both strokes must be nearly straight, with a path at most 4 longer than the chord. The
      // size class then decides whether the full-size or the small イ is added first.
      if (n == 2 && r.S(2).penDir <= 15 && r.S(1).path - r.S(1).chordLength <= 4 &&
          r.S(2).path - r.S(2).chordLength <= 4) {
        if (r.x.sizeClass > 0) r.add(0x30A4, kKatakana, e), r.add(0x30A3, kKatakana, e);
        else r.add(0x30A3, kKatakana, e), r.add(0x30A4, kKatakana, e);
      }
      break;
    case '7':
      if (n == 1 && !r.anyRun(r.S(1), kRight, 15)) r.add('1', kDigit, e);
      break;
    case '\\':
      if (r.anyRun(r.S(1), kUpRight, 15)) r.add(0x3078, kHiragana, e), r.add(0x30D8, kKatakana, e);
      break;
    case 0x30EC:  // レ
      if (n == 1) {
        const RuleStroke& s = r.S(1);
        // Wants a long down run, then more than 23 units to the right or down-right before the
        // stroke turns up. Down 22, down-right 10 and right 15 sum to 25 and add し.
        bool downSeen = false;
        int32_t sum = 0;
        for (int32_t k = 0; k < s.runCount; ++k) {
          const DirectionRun& run = r.runs(s)[k];
          if (run.cls == kDown && run.units >= 21) downSeen = true;
          if (downSeen && (run.cls == kRight || run.cls == kDownRight)) sum += run.units;
          if (run.cls == kUpRight || run.cls == kUp) break;
        }
        if (downSeen && sum > 23) r.add(0x3057, kHiragana, e);
      } else if (n == 2 && r.S(2).firstY > r.S(1).lastY + 30) {
        r.add(0x30F3, kKatakana, e);
      }
      break;
    case 0x5200:  // 刀
      if (n == 2) {
        if (r.S(1).chordDir >= 47 && r.S(1).chordDir <= 49) r.add('D', kLatinUpper, e);
        else if (r.S(2).minY + 10 < r.S(1).minY) r.add(0x30AB, kKatakana, e);
      }
      break;
    case 0x4E5D:  // 九
      if (n == 2) {
        // Drawing order varies, so the stroke roles are chosen by chord direction before the
        // comparison.
        const RuleStroke& a = r.S(1).chordDir < 50 ? r.S(2) : r.S(1);
        const RuleStroke& b = r.S(1).chordDir < 50 ? r.S(1) : r.S(2);
        if (std::abs(a.minX - (b.minX + b.maxX) / 2) <= 9) r.add('h', kLatinLower, e);
      }
      break;
    case 0x6C34:  // 水
      if (n == 2) r.add(0x308C, kHiragana, f);
      break;
    case 0x4E16:  // 世
      // The last stroke may have no record, hence has(n). It has to reach the far right while
      // staying in the top third of the frame.
      if (n >= 4 && r.has(n) && r.S(n).maxX > 70 && r.S(n).maxY < 40) r.add(0x305C, kHiragana, e);
      break;
    case 0x30D5:  // フ
      if (n == 1) {
        const RuleStroke& s = r.S(1);
        const uint8_t(*p)[2] = r.x.rulePoints + s.firstPoint;
        // The corner is the point with the greatest x - y, the upper right. Directions are taken
        // from it two points ahead and two back, so it needs two points on either side. With 32
        // behind, 50 ahead differs by 18 and adds つ, while 49 does not.
        int32_t at = 0;
        for (int32_t k = 1; k < s.pointCount; ++k)
          if (p[k][0] - p[k][1] > p[at][0] - p[at][1]) at = k;
        if (at >= 2 && at + 2 < s.pointCount) {
          const int32_t later = tmq_hwr_Direction64(p[at + 2][0] - p[at][0], p[at][1] - p[at + 2][1]);
          const int32_t earlier = tmq_hwr_Direction64(p[at - 2][0] - p[at][0], p[at][1] - p[at - 2][1]);
          if (later - earlier > 17) r.add(r.x.sizeClass > 0 ? 0x3064 : 0x3063, kHiragana, e);
        }
      }
      break;
    case 0x3086:  // ゆ
      if (n == 3)
        for (int32_t k = 1; k <= 3; ++k)
          if (r.S(k).minY <= 9 && r.S(k).maxY <= 49) {
            r.add(0x30A6, kKatakana, e);
            break;
          }
      break;
    case 0x5DFE: {  // 巾
      if (n == 3) {
        // Picks the highest stroke, the earliest one on a tie, and accepts it only if it stays in
        // the upper half.
        int32_t top = 1;
        for (int32_t k = 2; k <= 3; ++k)
          if (r.S(k).minY < r.S(top).minY) top = k;
        if (r.S(top).maxY < 60) r.add(0x30A6, kKatakana, e);
      }
      break;
    }
    case 0x4E0D:  // 不
      if (n == 3)
        for (int32_t k = 1; k <= 3; ++k) {
          const RuleStroke& s = r.S(k);
          // The stroke must start below the top, reach the lower half, end right of x = 30 and be
          // clearly curved, with a path over 10 longer than its chord.
          if (s.minY >= 11 && s.maxY >= 51 && s.lastX > 30 && s.chordLength + 10 < s.path) {
            r.add(0x306A, kHiragana, e);
            break;
          }
        }
      break;
    case 0x3051: case 0x3052: {  // け げ
      if ((best == 0x3051 && n != 3) || (best == 0x3052 && n < 4)) break;
      for (int32_t k = 1; k <= 3; ++k) {
        const RuleStroke& s = r.S(k);
        // Near-horizontal directions lie on both sides of the wrap, 61 to 63 and 0 to 7. Such a
        // stroke starting at the left edge points to the crossbar of サ or ザ.
        if ((s.chordDir <= 7 || s.chordDir > 60) && s.minX < 5) {
          r.add(best == 0x3051 ? 0x30B5 : 0x30B6, kKatakana, e);
          break;
        }
      }
      break;
    }
    case 0x3072:  // ひ
      // These get e + 2, behind anything added at e or f.
      if (r.x.sizeClass > 0) r.add('V', kLatinUpper, e + 2), r.add('v', kLatinLower, e + 2);
      else r.add('v', kLatinLower, e + 2), r.add('V', kLatinUpper, e + 2);
      break;
    case 0x3078:  // へ
      // This test uses raw input units, so the limit of 9 does not scale with the frame. A leading
      // separator would make the search below start on a non-point.
      if (n == 1 && r.x.input[0] != kStrokeEnd) {
        // The stroke's end, in input units from the ink's left edge.
        int32_t last = 0;
        while (last + 1 < r.x.inputCount && r.x.input[2 * (last + 1)] != kStrokeEnd) ++last;
        if (r.x.input[2 * last] - r.x.ink.minX <= 9) r.add('1', kDigit, e);
      }
      break;
    case 'A':
      if (n == 1) {
        const RuleStroke& s = r.S(1);
        // Walks back from the end; the first run over 10 units decides. A leftward one adds 's', a
        // rightward one rules it out.
        bool blocked = false, found = false;
        for (int32_t k = s.runCount - 1; k >= 0 && !blocked && !found; --k) {
          const DirectionRun& run = r.runs(s)[k];
          if ((run.cls == kUpLeft || run.cls == kLeft) && run.units > 10) found = true;
          else if ((run.cls == kRight || run.cls == kUpRight || run.cls == kDownRight) && run.units > 10) blocked = true;
        }
        if (found) r.add('s', kLatinLower, e);
      }
      break;
    case 'a':
      if (n == 1) {
        const RuleStroke& s = r.S(1);
        const uint8_t(*p)[2] = r.x.rulePoints + s.firstPoint;
        // Compares the highest point after the lowest one with the highest before it. If the
        // lowest point comes last, high stays 255 and the test fails; a stem rising more than 10
        // above the bowl adds 'd'.
        int32_t low = 0;
        for (int32_t k = 1; k < s.pointCount; ++k)
          if (p[k][1] > p[low][1]) low = k;
        int32_t topBefore = 255;
        for (int32_t k = 0; k < low; ++k) topBefore = std::min<int32_t>(topBefore, p[k][1]);
        int32_t high = 255;
        for (int32_t k = low + 1; k < s.pointCount; ++k) high = std::min<int32_t>(high, p[k][1]);
        if (low > 0 && high + 10 < topBefore) r.add('d', kLatinLower, e);
      }
      break;
    case 'q':
      if (n == 1 && r.S(1).firstY > 60) r.add('d', kLatinLower, e);
      break;
    // In these groups the ring is one stroke and the two ticks are two, so one stroke more means
    // the ticked form.
    case 0x3073: case 0x3074:  // び ぴ
      if (n == 2) r.add(0x3074, kHiragana, e);
      if (n == 3) r.add(0x3073, kHiragana, e);
      break;
    case 0x3079: case 0x307A:  // べ ぺ
      if (n == 2) r.add(0x307A, kHiragana, e);
      if (n == 3) r.add(0x3079, kHiragana, e);
      break;
    case 0x3076: case 0x3077: case 0x307C: case 0x307D:  // ぶ ぷ ぼ ぽ
      // Two closing strokes that both stay in the top third are read as the pair of ticks.
      if (n >= 4 && r.has(n) && r.S(n).maxY < 40 && r.S(n - 1).maxY < 40)
        r.add(best <= 0x3077 ? 0x3076 : 0x307C, kHiragana, e);
      break;
    case 0x30D0: case 0x30D1:  // バ パ
      if (n == 3) r.add(0x30D1, kKatakana, e);
      if (n == 4) r.add(0x30D0, kKatakana, e);
      break;
    case 0x30D3: case 0x30D4:  // ビ ピ
      if (n == 3) r.add(0x30D4, kKatakana, e);
      if (n == 4) r.add(0x30D3, kKatakana, e);
      break;
    case 0x30D6: case 0x30D7:  // ブ プ
      if (n == 2) r.add(0x30D7, kKatakana, e);
      if (n == 3) r.add(0x30D6, kKatakana, e);
      break;
    case 0x30DC: case 0x30DD:  // ボ ポ
      // The base takes four strokes here, so the ring makes five and the ticks six.
      if (n == 5) r.add(0x30DD, kKatakana, e);
      if (n == 6) r.add(0x30DC, kKatakana, e);
      break;
    default: break;
  }
}

// Step 2: for every class mask.
void ShapeRules(Rules& r, uint16_t best) {
  const int32_t e = r.e, f = r.f;
  switch (best) {
    case '-': case '_': case 0x4E00:
      // A short bar leads with the hyphen, a longer one with 一. With c = 50 the limit is 15, so a
      // width of 12 counts as short.
      if (r.x.ink.width < r.x.th.c03) {
        r.add('-', kPunctuation, e), r.add('_', kPunctuation, f), r.add(0x4E00, kHanCommon, f);
      } else {
        r.add(0x4E00, kHanCommon, e), r.add('-', kPunctuation, f), r.add('_', kPunctuation, f);
      }
      break;
    case 0x3047: case 0x3048: case 0x4E4B:  // ぇ え 之
      // All three forms are added at one score; stroke count and size class change only the order.
      if (r.strokes() == 3 || r.x.sizeClass == 2) {
        r.add(0x4E4B, kHanCommon, e), r.add(0x3048, kHiragana, e), r.add(0x3047, kHiragana, e);
      } else {
        if (r.x.sizeClass == 1) r.add(0x3048, kHiragana, e), r.add(0x3047, kHiragana, e);
        else r.add(0x3047, kHiragana, e), r.add(0x3048, kHiragana, e);
        r.add(0x4E4B, kHanCommon, e);
      }
      break;
    case 0x30BF: case 0x5915:  // タ 夕
      r.add(0x5915, kHanCommon, e), r.add(0x30BF, kKatakana, e);
      break;
    case 0x30ED: case 0x53E3: case 0x56D7:  // ロ 口 囗
      // Small ink puts the kana first, larger ink the Han form; 囗 follows in both cases.
      if (r.x.sizeClass == 0) r.add(0x30ED, kKatakana, e), r.add(0x53E3, kHanCommon, e);
      else r.add(0x53E3, kHanCommon, e), r.add(0x30ED, kKatakana, e);
      r.add(0x56D7, kHanSecond, e);
      break;
    case 0x5345: case 0x5DDE:  // 卅 州
      r.add(0x5DDE, kHanCommon, e), r.add(0x5345, kHanCommon, f);
      break;
    default: break;
  }
}

// Step 3: by stroke count.
void StrokeCountRules(Rules& r, uint16_t best) {
  const int32_t n = r.strokes(), e = r.e, f = r.f;
  TmqHwrContext& x = r.x;
  // This pair needs only the size class, so it comes before the check that stroke records exist.
  if (n == 2 && (best == '+' || best == 0x5341)) {
    if (x.sizeClass > 0) r.add(0x5341, kHanCommon, e), r.add('+', kPunctuation, f);
    else r.add('+', kPunctuation, e), r.add(0x5341, kHanCommon, f);
    return;
  }
  if (!r.has(std::min(n, kRuleStrokes))) return;
  if (n == 2 && (best == '=' || best == 0x3053 || best == 0x30CB || best == 0x30F3 || best == 0x4E8C)) {
    // The lower stroke becomes s and the upper o, whichever was drawn first. The sum counts the
    // downward units of s before it turns right or up, so a lower stroke that first drops more
    // than 15 units suggests こ.
    const bool firstHigh = r.S(1).maxY < 71;
    const RuleStroke& s = firstHigh ? r.S(2) : r.S(1);
    const RuleStroke& o = firstHigh ? r.S(1) : r.S(2);
    int32_t sum = 0;
    for (int32_t k = 0; k < s.runCount; ++k) {
      const DirectionRun& run = r.runs(s)[k];
      if (run.cls == kDownLeft || run.cls == kDown || run.cls == kDownRight) sum += run.units;
      if (run.cls == kRight || run.cls == kUpRight || run.cls == kUp) break;
    }
    if (sum > 15 && (s.chordDir < 4 || s.chordDir > 48)) {
      r.add(0x3053, kHiragana, e);
    } else if (o.chordDir >= 7 && o.chordDir <= 61) {
      if (s.chordDir >= 5 && s.chordDir <= 15) r.add(0x30F3, kKatakana, e);
      r.add(0x3053, kHiragana, e);
    } else {
      // Lengths of 70 and 60 count as equal bars and 70 and 50 do not. 二 and ニ are added in either
      // case.
      if (std::abs(s.chordLength - o.chordLength) < 15) r.add('=', kPunctuation, e);
      r.add(0x4E8C, kHanCommon, e), r.add(0x30CB, kKatakana, e);
    }
    return;
  }
  if (n == 2 && (best == 't' || best == 0x4E03)) {
    const RuleStroke& a = r.S(1);
    const RuleStroke& b = r.S(2);
    // The taller stroke is taken as the stem, and it has to start in its own upper half.
    const RuleStroke& t = (a.maxY - a.minY) >= (b.maxY - b.minY) ? a : b;
    const int32_t th = t.maxY - t.minY, tw = t.maxX - t.minX;
    if (t.firstY > t.minY + th / 2) return;
    // A narrow stem is a 't': width 20 at height 60 gives 21 < 30. A stem with a wide foot puts 七
    // first.
    if (tw + 1 < (th + 1) / 2) r.add('t', kLatinLower, e), r.add(0x4E03, kHanCommon, e);
    else r.add(0x4E03, kHanCommon, e), r.add('t', kLatinLower, e);
    return;
  }
  if (n == 2 && (best == 0x30C8 || best == 0x535C)) {
    if (x.sizeClass >= 1) r.add(0x535C, kHanCommon, e);
    else r.add(0x30C8, kKatakana, e);
    return;
  }
  if (n == 3 && (best == 'I' || best == 0x5DE5)) {
    // Ink narrower than 80 percent of its height leads with the letter: 30 by 50 gives 300 < 400.
    if (10 * x.ink.width < 8 * x.ink.height) r.add('I', kLatinUpper, e), r.add(0x5DE5, kHanCommon, f);
    else r.add(0x5DE5, kHanCommon, e), r.add('I', kLatinUpper, f);
    return;
  }
  if (n == 3 && (best == 0x00B1 || best == 0x571F || best == 0x58EB)) {
    if (x.sizeClass == 0) {
      r.add(0x00B1, kPunctuation, e);
    } else if (x.count > 1 && (x.list[1].code == 0x571F || x.list[1].code == 0x58EB)) {
      r.add(x.list[1].code, kHanCommon, e);
    }
    return;
  }
  if (n == 3 && (best == 0x30C1 || best == 0x5343)) {
    const RuleStroke& s = r.S(3);
    // Sums the down-left units at the tail of the third stroke, going back until a down or
    // down-right run ends the sweep.
    int32_t rr = 0;
    for (int32_t k = s.runCount - 1; k >= 0; --k) {
      const DirectionRun& run = r.runs(s)[k];
      if (run.cls == kDown || run.cls == kDownRight) break;
      if (run.cls == kDownLeft) rr += run.units;
    }
    // A stroke without a clear, curved lean to the left is 千 if it ends at most 3 left of its
    // start, and チ only with 15 or more units of sweep. In the other case チ is added at once.
    if ((s.chordDir < 33 || s.chordDir > 47 || s.path - s.chordLength < 6) &&
        (s.minX < s.lastX + 9 || s.left < s.right)) {
      if (s.lastX >= s.firstX - 3) r.add(0x5343, kHanCommon, e);
      else if (rr >= 15) r.add(0x30C1, kKatakana, e);
    } else {
      r.add(0x30C1, kKatakana, e);
    }
    return;
  }
  if (n == 4 && (best == '#' || best == 0x4E95)) {
    int32_t slanted = 0;
    // Chords from 34 to 46 run down and to the left. Exactly two such strokes mark the slanted
    // pair of '#'.
    for (int32_t k = 1; k <= 4; ++k) slanted += r.S(k).chordDir >= 34 && r.S(k).chordDir <= 46;
    if (slanted == 2) r.add('#', kPunctuation, e), r.add(0x4E95, kHanCommon, e);
    else r.add(0x4E95, kHanCommon, e), r.add('#', kPunctuation, e);
    return;
  }
  if (n == 4 && (best == 0x65E5 || best == 0x66F0 || best == 0x767D)) {
    const RuleStroke& s1 = r.S(1);
    // Measures the down-left tick before the first stroke turns straight down. Together with how
    // far below its top the second stroke starts, it tells 白: a drop of 25 is enough with 18 units
    // of tick, but not with 10.
    int32_t h = 0;
    for (int32_t k = 0; k < s1.runCount; ++k) {
      const DirectionRun& run = r.runs(s1)[k];
      if (run.cls == kDownLeft) h += run.units;
      if (run.cls == kDown) break;
    }
    const int32_t drop = r.S(2).firstY - s1.minY;
    if (drop > 40 || (drop > 20 && h > 15)) r.add(0x767D, kHanCommon, e);
    else if (r.S(4).maxY + 15 < std::max(r.S(1).maxY, r.S(2).maxY)) r.add(0x6708, kHanCommon, e);
    else if (x.ink.width > x.ink.height) r.add(0x66F0, kHanCommon, e), r.add(0x65E5, kHanCommon, e);
    else r.add(0x65E5, kHanCommon, e), r.add(0x66F0, kHanCommon, e);
    return;
  }
  if (n == 4 && best == 0x6708) {
    // The last bar has to start near the level of the first stroke's end, within a quarter of its
    // chord: 20 off at a chord of 100 passes.
    if (4 * std::abs(r.S(4).firstY - r.S(1).lastY) < r.S(1).chordLength) r.add(0x65E5, kHanCommon, e);
    return;
  }
  if (n == 4 && best == 0x76EE) {
    // A bent second stroke is the box corner, so only two straight bars follow it, one too few for
    // 目.
    if (r.straightness(r.S(4)) < 12 && r.straightness(r.S(3)) < 12 && r.straightness(r.S(2)) >= 12)
      r.add(0x65E5, kHanCommon, e);
    r.add(0x76EE, kHanCommon, e);
    return;
  }
  if ((n == 4 || n == 5) && best == 0x81EA) {
    // Counted from the end, a bent stroke followed by two straight ones leaves room for two bars,
    // which suggests 白.
    if (r.straightness(r.S(n)) < 12 && r.straightness(r.S(n - 1)) < 12 && r.straightness(r.S(n - 2)) >= 12)
      r.add(0x767D, kHanCommon, e);
    return;
  }
  if (n == 5 && (best == 0x4E14 || best == 0x65E6 || best == 0x76EE)) {
    const RuleStroke& s5 = r.S(5);
    // A fifth stroke more than 20 below the feet of the sides is the separate base of 旦. One
    // reaching past both sides gives 且, any other 目.
    if ((s5.minY + s5.maxY) / 2 > (r.S(1).maxY + r.S(2).maxY) / 2 + 20) r.add(0x65E6, kHanCommon, e);
    else if (s5.minX >= r.S(1).lastX || r.S(2).lastX >= s5.maxX) r.add(0x76EE, kHanCommon, e);
    else r.add(0x4E14, kHanCommon, e);
    return;
  }
  if (n == 5 && best == 0x79BE) {
    if (r.straightness(r.S(2)) >= 13)
      r.add((x.options & 0x04) == 0 || (x.options & 0x08) != 0 ? 0x4E50 : 0x6A02, kHanCommon, e);
  }
}
}  // namespace

void tmq_hwr_LookAlikeRules(TmqHwrContext& x) {
  // A best candidate from the learned table is left alone, as the rules are written for built-in
  // classes.
  if (x.count == 0 || x.list[0].cls < 0 || x.list[0].learned >= 0) return;
  Rules r{x};
  // A best score of 10 gives e = 9 and f = 10. At 3 or less there is little room below, so e keeps
  // the old score and the whole list is raised instead.
  if (x.list[0].score > 3) {
    r.e = x.list[0].score - 1;
  } else {
    r.e = x.list[0].score;
    tmq_hwr_RaiseScores(x, 3);
  }
  r.f = r.e + 1;
  // Copied before any rule runs, because the first addition may already change the head of the
  // list.
  const uint16_t best = x.list[0].code;
  if (x.classMask & (kKatakana | kHiragana)) KanaRules(r, best);
  ShapeRules(r, best);
  StrokeCountRules(r, best);
  if (x.ink.strokes > 1)
    for (int32_t i = 0; i < x.count; ++i)
      if (x.list[i].code == 0x3005 && x.list[i].score < 360) {
        r.add(0x3005, kPunctuation, r.e);
        break;
      }
}

void tmq_hwr_BestCandidateRules(TmqHwrContext& x) {
  if (x.count == 0) return;
  int32_t s;
  // Score s is one better than the best and t equals the best's old score. At 0 the list is raised
  // and s stays 0, so no score turns negative.
  if (x.list[0].score > 0) {
    s = x.list[0].score - 1;
  } else {
    tmq_hwr_RaiseScores(x, 1);
    s = 0;
  }
  const int32_t t = s + 1;
  auto add = [&x](uint16_t code, uint16_t bits, int32_t score) { tmq_hwr_AddRuleCandidate(x, code, bits, score); };
  const uint16_t best = x.list[0].code;
  const int32_t n = x.ink.strokes, w = x.ink.width, h = x.ink.height;
  const Thresholds& th = x.th;
  const bool big = x.sizeClass > 0;
  switch (best) {
    case '+':
      if (n == 4) add(0x00F7, kPunctuation, s);
      break;
    // Only an alternative: at score t, 'q' is not meant to overtake the digit.
    case '9': add('q', kLatinLower, t); break;
    case ':': add(';', kPunctuation, t); break;
    case 'P': case 'p':
      // One unbroken stroke yields only the small letter; with more strokes the size class sets
      // the order of the two.
      if (n == 1) add('p', kLatinLower, s);
      else if (big) add('P', kLatinUpper, s), add('p', kLatinLower, s);
      else add('p', kLatinLower, s), add('P', kLatinUpper, s);
      break;
    case 0x3078: case 0x30D8:  // へ ヘ
      if (big) add(0x3078, kHiragana, s), add(0x30D8, kKatakana, s), add('^', kPunctuation, s);
      else add('^', kPunctuation, s), add(0x3078, kHiragana, s), add(0x30D8, kKatakana, s);
      break;
    case 0x3079: case 0x30D9: add(0x3079, kHiragana, s), add(0x30D9, kKatakana, s); break;
    case 0x307A: case 0x30DA: add(0x307A, kHiragana, s), add(0x30DA, kKatakana, s); break;
    case '0': case 'O': case 'o': case 0x25CB: case 0x3002:
      if (n != 1) break;
      // The candidates share one score, and ink size sets their order. With c = 50, 8 by 8 leads
      // with the full stop, 20 by 28 with 'o', 20 by 40 with zero, 55 by 65 with the circle and 40
      // by 50 with 'O'.
      if (w < th.c05 && h < th.c06) {
        if (w < th.c5 && h < th.c5)
          add(0x3002, kPunctuation, s), add('0', kDigit, s), add('o', kLatinLower, s), add('O', kLatinUpper, s);
        else
          add('o', kLatinLower, s), add('0', kDigit, s), add('O', kLatinUpper, s), add(0x3002, kPunctuation, s);
      } else if (w < th.c05) {
        add('0', kDigit, s), add('O', kLatinUpper, s), add('o', kLatinLower, s), add(0x25CB, kPunctuation, s);
      } else if (w > th.c && h > th.c12) {
        add(0x25CB, kPunctuation, s), add('O', kLatinUpper, s), add('0', kDigit, s), add('o', kLatinLower, s),
            add(0x3002, kPunctuation, s);
      } else {
        add('O', kLatinUpper, s), add('0', kDigit, s), add('o', kLatinLower, s), add(0x25CB, kPunctuation, s),
            add(0x3002, kPunctuation, s);
      }
      break;
    case '<': case 0x304F:  // く
      if (n != 1) break;
      // Height decides here: with c = 50, ink higher than 30 leads with the kana and lower ink
      // with the sign.
      if (h > th.c06) add(0x304F, kHiragana, s), add('<', kPunctuation, s);
      else add('<', kPunctuation, s), add(0x304F, kHiragana, s);
      break;
    case '|':
      if (n == 1) add('1', kDigit, s);
      break;
    default: break;
  }
}
}  // namespace hwr
