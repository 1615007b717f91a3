// Ink measurement, normalisation, direction features and projection.
#include "hwr/ink_features.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace hwr {

// Turns stored pen points into the classifier's sample: the ink is measured, mapped into the 64 x
// 64 grid, drawn as direction bits, counted into features, projected to signed values and packed
// into nibbles. FeatureWork carries points, grid and features from stage to stage, so the stages
// must run in that order. Measuring comes before normalising because it moves jumped points in the
// stored pairs and sets the box that all later offsets are taken from.
void tmq_hwr_MeasureInk(int16_t* pairs, int32_t count, InkGeometry& g) {
  g = InkGeometry{};
  count = std::min(count, int32_t{kMaxNormPoints});
  bool any = false, inStroke = false;
  int64_t length = 0, sx = 0, sy = 0;
  for (int32_t i = 0; i < count; ++i) {
    int16_t* p = pairs + 2 * i;
    if (p[0] == kStrokeEnd) {
      ++g.strokes;
      inStroke = false;
      continue;
    }
    if (inStroke) {
      const int16_t* q = p - 2;
      const int32_t l = std::max(std::abs(p[0] - q[0]), std::abs(p[1] - q[1]));
      // Later points are compared with the moved one, so one stray point does not displace the ink
      // after it: x values 10, 400, 12 become 10, 10, 12.
      if (l >= 256) {
        // A jump inside a stroke: its end is moved onto its start.
        p[0] = q[0];
        p[1] = q[1];
      } else if (l > 0) {
        length += l;
        // Each segment adds twice its midpoint times its length, hence the division by twice the
        // length below: x from 0 to 10 sums to 100, and 100 / 20 is 5. Up to 1024 such terms can
        // pass the 32-bit range.
        sx += int64_t{l} * (q[0] + p[0]);
        sy += int64_t{l} * (q[1] + p[1]);
      }
    }
    inStroke = true;
    if (!any) {
      g.minX = g.maxX = p[0];
      g.minY = g.maxY = p[1];
      any = true;
    } else {
      g.minX = std::min<int32_t>(g.minX, p[0]);
      g.maxX = std::max<int32_t>(g.maxX, p[0]);
      g.minY = std::min<int32_t>(g.minY, p[1]);
      g.maxY = std::max<int32_t>(g.maxY, p[1]);
    }
  }
  g.width = g.maxX - g.minX;
  g.height = g.maxY - g.minY;
  g.length2 = static_cast<int32_t>(std::min<int64_t>(2 * length, INT32_MAX));
  if (length > 0) {
    g.cx = static_cast<int32_t>(sx / (2 * length));
    g.cy = static_cast<int32_t>(sy / (2 * length));
  } else {
    // Dots only: the box's middle (a centre of 0 would lie outside the ink).
    g.cx = g.minX + g.width / 2;
    g.cy = g.minY + g.height / 2;
  }
}

// Adding half the divisor rounds to nearest: with centre 10, span 20 and targets 0, 31, 63, offset
// 5 gives (5 + 5 * 31) / 10 = 16. The second segment rewrites the centre entry, so a dot (span 0)
// lands on mid, not lo. Entries past span stay unwritten.
void tmq_hwr_BuildAxisMap(uint8_t* map, int32_t centre, int32_t span, int32_t lo, int32_t mid, int32_t hi) {
  span = std::clamp(span, 0, 255);
  centre = std::clamp(centre, 0, span);
  auto segment = [map](int32_t s0, int32_t s1, int32_t a, int32_t b) {
    for (int32_t i = s0; i <= s1; ++i)
      map[i] = static_cast<uint8_t>(s1 == s0 ? a : a + ((s1 - s0) / 2 + (i - s0) * (b - a)) / (s1 - s0));
  };
  segment(0, centre, lo, mid);
  segment(centre, span, mid, hi);
}

void tmq_hwr_Normalise(const int16_t* pairs, int32_t count, const InkGeometry& g, FeatureWork& work) {
  count = std::min(count, int32_t{kMaxNormPoints});
  const int32_t wp = std::max(g.width, 2), hp = std::max(g.height, 2);
  int32_t xlo = 0, xhi = kGrid - 1, ylo = 0, yhi = kGrid - 1;
  // Long, thin ink is not stretched over the full short axis. Width 100 and height 20 give s = 32
  // * 40 / 100 = 12, so rows 12 to 51 are used.
  if (wp > 3 * hp) {
    const int32_t s = std::min(25, 32 * (wp - 3 * hp) / wp);
    ylo = s;
    yhi = kGrid - 1 - s;
  } else if (hp > 3 * wp) {
    const int32_t s = std::min(25, 32 * (hp - 3 * wp) / hp);
    xlo = s;
    xhi = kGrid - 1 - s;
  }
  // One shift for both axes brings the longer side below 256, the size of the maps: a side of 1000
  // gives k = 2 and offsets up to 250.
  int32_t k = 0;
  while ((std::max(wp, hp) >> k) >= 256) ++k;
  tmq_hwr_BuildAxisMap(work.xmap, (g.cx - g.minX) >> k, g.width >> k, xlo, 31, xhi);
  tmq_hwr_BuildAxisMap(work.ymap, (g.cy - g.minY) >> k, g.height >> k, ylo, 31, yhi);
  work.pointCount = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int16_t x = pairs[2 * i], y = pairs[2 * i + 1];
    uint8_t* out = work.points[work.pointCount++];
    if (x == kStrokeEnd) {
      out[0] = kNormStrokeEnd;
      out[1] = y == 0 ? 0 : kNormStrokeEnd;
      continue;
    }
    out[0] = work.xmap[std::clamp((x - g.minX) >> k, 0, 255)];
    out[1] = work.ymap[std::clamp((y - g.minY) >> k, 0, 255)];
  }
}

// The bits run anticlockwise on the screen in steps of 45 degrees: right 1, up-right 2, up 4, on
// to down-right 128. The table's first index is dx, not dy.
uint8_t tmq_hwr_MoveBit(int32_t dx, int32_t dy) {
  static constexpr uint8_t kBits[3][3] = {
      // dy = -1, 0, 1 by dx = -1, 0, 1
      {8, 16, 32},
      {4, 0, 64},
      {2, 1, 128},
  };
  return kBits[std::clamp(dx, -1, 1) + 1][std::clamp(dy, -1, 1) + 1];
}

namespace {
// Draws the line from (x0, y0) to (x1, y1): every pixel but the last gets the
// bit of the move made from it; the last move's bit is returned.
uint8_t DrawLine(uint8_t* grid, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  // Bresenham's line with dy held negative; both tests use the same e2, so one step can move on
  // both axes. From (0, 0) to (2, 1), the first step is diagonal and marks (0, 0) with 128, the
  // second goes right and marks (1, 1) with 1, which is returned.
  const int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int32_t err = dx + dy;
  uint8_t bit = 0;
  while (x0 != x1 || y0 != y1) {
    int32_t mx = 0, my = 0;
    const int32_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      mx = sx;
    }
    if (e2 <= dx) {
      err += dx;
      my = sy;
    }
    bit = tmq_hwr_MoveBit(mx, my);
    if (x0 >= 0 && x0 < kGrid && y0 >= 0 && y0 < kGrid) grid[y0 * kGrid + x0] |= bit;
    x0 += mx;
    y0 += my;
  }
  return bit;
}

bool IsEnd(const uint8_t* p) { return p[0] == kNormStrokeEnd; }

// Decodes a grid step (+-1, +-64, +-63, +-65) into a move.
void StepMove(int32_t step, int32_t& dx, int32_t& dy) {
  // Split into x and y, a step lets a scan stop at the grid's side; a raw offset would run from
  // column 63 into the next row.
  switch (step) {
    case 1: dx = 1, dy = 0; break;
    case -1: dx = -1, dy = 0; break;
    case 64: dx = 0, dy = 1; break;
    case -64: dx = 0, dy = -1; break;
    case 65: dx = 1, dy = 1; break;
    case -65: dx = -1, dy = -1; break;
    case 63: dx = -1, dy = 1; break;
    case -63: dx = 1, dy = -1; break;
    default: dx = 0, dy = 0; break;
  }
}
}  // namespace

// The peripheral scans must see pen-down ink only, so they run before the pen-up links are drawn
// into the same grid. The zones then see both.
void tmq_hwr_ExtractFeatures(const TmqHwrModel& model, FeatureWork& work) {
  uint8_t* grid = work.grid;
  std::memset(grid, 0, sizeof work.grid);
  std::memset(work.features, 0, sizeof work.features);
  const int32_t n = work.pointCount;
  // Strokes.
  for (int32_t i = 0; i + 1 < n; ++i) {
    const uint8_t* a = work.points[i];
    const uint8_t* b = work.points[i + 1];
    if (IsEnd(a) || IsEnd(b)) continue;
    const uint8_t bit = DrawLine(grid, a[0], a[1], b[0], b[1]);
    // DrawLine leaves the end pixel unmarked. Inside a stroke the next segment marks it; at the
    // stroke's end the last move's bit is used.
    const bool last = i + 2 >= n || IsEnd(work.points[i + 2]);
    if (last && bit != 0) grid[b[1] * kGrid + b[0]] |= bit;
  }
  // Peripheral features: the first and second ink met scanning in.
  for (int32_t d = 0; d < kScanCount; ++d) {
    const ScanDescriptor& s = model.scans[d];
    int32_t lx, ly, ax, ay;
    StepMove(s.nextLine, lx, ly);
    StepMove(s.along, ax, ay);
    if (s.cell >= kCellCount) continue;
    uint8_t* cell = work.features + s.cell * 16;
    for (int32_t line = 0; line < s.lines; ++line) {
      int32_t x = s.start % kGrid + line * lx, y = s.start / kGrid + line * ly;
      const int32_t length = s.length + line * s.lengthChange;
      int32_t phase = 0;  // 0 before ink, 1 in the first run, 2 after it
      for (int32_t i = 0; i < length && x >= 0 && x < kGrid && y >= 0 && y < kGrid; ++i, x += ax, y += ay) {
        const uint8_t v = grid[y * kGrid + x];
        // Only the first pixel of a run is counted, and one empty pixel ends the run. Counters 0
        // to 7 take the first run's directions, 8 to 15 the second's.
        if (phase == 0 && v != 0) {
          for (int32_t j = 0; j < 8; ++j)
            if (v & (1 << j)) ++cell[j];
          phase = 1;
        } else if (phase == 1 && v == 0) {
          phase = 2;
        } else if (phase == 2 && v != 0) {
          for (int32_t j = 0; j < 8; ++j)
            if (v & (1 << j)) ++cell[8 + j];
          break;
        }
      }
    }
  }
  // Pen-up links, then the zone features.
  for (int32_t i = 1; i + 1 < n; ++i) {
    if (!IsEnd(work.points[i]) || IsEnd(work.points[i - 1]) || IsEnd(work.points[i + 1])) continue;
    if (work.points[i][1] == 0) break;  // the final end
    const uint8_t* a = work.points[i - 1];
    const uint8_t* b = work.points[i + 1];
    DrawLine(grid, a[0], a[1], b[0], b[1]);
  }
  for (int32_t z = 0; z < kZoneCount; ++z) {
    const ZoneDescriptor& d = model.zones[z];
    int32_t lx, ly, ax, ay;
    StepMove(d.nextLine, lx, ly);
    StepMove(d.along, ax, ay);
    uint8_t* zone = work.features + kPeripheralFeatures + z * 8;
    for (int32_t line = 0; line < 8; ++line) {
      int32_t x = d.start % kGrid + line * lx, y = d.start / kGrid + line * ly;
      uint8_t seen = 0;
      for (int32_t i = 0; i < 32 && seen != 0xFF && x >= 0 && x < kGrid && y >= 0 && y < kGrid;
           ++i, x += ax, y += ay)
        seen |= grid[y * kGrid + x];
      for (int32_t j = 0; j < 8; ++j)
        if (seen & (1 << j)) ++zone[j];
    }
  }
}

void tmq_hwr_Project(const TmqHwrTrained& t, const uint8_t* features, int32_t* acc, int8_t* y) {
  for (int32_t j = 0; j < kSampleDims; ++j) acc[j] = t.bias[j];
  for (int32_t i = 0; i < kFeatureCount; ++i) {
    // The cap keeps v - 1 inside the product table, where a lookup by weight byte replaces the
    // multiplication.
    const int32_t v = std::min<int32_t>(features[i], kProductRows);
    if (v == 0) continue;
    const uint8_t* row = i < kFirstMatrixRows ? t.weights1[i] : t.weights2[i - kFirstMatrixRows];
    const int16_t* product = t.product[v - 1];
    for (int32_t j = 0; j < kSampleDims; ++j) acc[j] += product[row[j]];
  }
  // Division truncates towards zero, which a shift would not: -300 gives -1, not -2.
  for (int32_t j = 0; j < kSampleDims; ++j) y[j] = static_cast<int8_t>(std::clamp(acc[j] / 256, -128, 127));
}

// The shift maps -128..127 to -8..7 and adding 8 makes it a nibble: the pair 37, -20 becomes 10
// and 6, packed as 0xA6.
void tmq_hwr_PackSample(const int8_t* y, uint8_t* packed) {
  for (int32_t k = 0; k < kProtoTables; ++k)
    packed[k] = static_cast<uint8_t>((((y[2 * k] >> 4) + 8) << 4) | ((y[2 * k + 1] >> 4) + 8));
}
}  // namespace hwr

namespace hwr {
int32_t tmq_hwr_StoreInput(const int16_t* points, int16_t* stored) {
  int32_t n = 0;
  auto finish = [&] {
    if (n == 0) return;
    // If a stroke end precedes the last stored pair, the final end takes that stroke end's place,
    // so two ends never stand side by side.
    if (n >= 2 && stored[2 * (n - 2)] == kStrokeEnd) --n;  // the last stored pair goes
    stored[2 * (n - 1)] = kStrokeEnd;
    stored[2 * (n - 1) + 1] = 0;
  };
  for (int32_t i = 0; i < kMaxInputPairs; ++i) {
    int16_t x = points[2 * i], y = points[2 * i + 1];
    if (x == kInputEnd) {
      if (n > 0) {
        stored[2 * (n - 1)] = kStrokeEnd;
        stored[2 * (n - 1) + 1] = 0;
      }
      return n;
    }
    // Forcing y to -1 makes repeated stroke ends compare equal and keeps them distinct from the
    // final end, which later stages know by y being 0.
    if (x == kStrokeEnd) y = -1;
    if (n > 0 && stored[2 * (n - 1)] == x && stored[2 * (n - 1) + 1] == y) continue;
    stored[2 * n] = x;
    stored[2 * n + 1] = y;
    if (++n == kMaxInputPairs) break;
  }
  // 1000 pairs stored, or read, before the end.
  finish();
  return n;
}

void tmq_hwr_FeaturesOf(const TmqHwrModel& model, int16_t* stored, int32_t count, FeatureWork& work,
                        InkGeometry& g) {
  tmq_hwr_MeasureInk(stored, count, g);
  tmq_hwr_Normalise(stored, count, g, work);
  tmq_hwr_ExtractFeatures(model, work);
}
}  // namespace hwr
