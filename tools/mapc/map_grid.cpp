/*
 * Turns map coordinates into cell numbers, cell rectangles and 16-bit positions inside a cell, all
 * by integer division from the world's lower-left corner. One table of eight levels, finest first,
 * supplies the sizes. Points are stored by pairing level_steps with encode_coord, which runs
 * decode_coord on its candidates so that the writer measures the same rounding a reader gets.
 */
#include "mapc/map_grid.h"

#include <cmath>
#include <cstdlib>

namespace mapc {

namespace {
// Each base is the next coarser level's base plus its cell count, so ids never overlap: 2 + 9 * 6
// = 56.
constexpr LevelDef kDefs[kLevels] = {
    {28125, 18750, 46080, 30720, 94371806, 900000, 600000},
    {112500, 75000, 11520, 7680, 5898206, 3600000, 2400000},
    {450000, 300000, 2880, 1920, 368606, 14400000, 9600000},
    {1800000, 1200000, 720, 480, 23006, 54000000, 36000000},
    {7200000, 4800000, 180, 120, 1406, 216000000, 144000000},
    {28800000, 19200000, 45, 30, 56, 432000000, 288000000},
    {144000000, 96000000, 9, 6, 2, 1296000000, 576000000},
    {1296000000, 576000000, 1, 1, 1, 1296000000, 576000000},
};
}  // namespace

const LevelDef& level_def(int level) {
  if (level < 0 || level >= kLevels) level = kLevels - 1;
  return kDefs[level];
}

// Doubles the larger step until it reaches 9000, keeping precision while step * 65534 still fits
// 31 bits. Level 0: 28125 / 65535 needs 15 doublings, giving x_step 14062 and shift 15.
LevelSteps level_steps(int level) {
  const LevelDef& d = level_def(level);
  double s = static_cast<double>(d.cell_w > d.cell_h ? d.cell_w : d.cell_h) / 65535.0;
  int shift = 0;
  while (s < 9000.0) {
    s *= 2.0;
    ++shift;
  }
  LevelSteps st;
  st.x_step = static_cast<int32_t>((d.cell_w << shift) / 65535);
  st.y_step = static_cast<int32_t>((d.cell_h << shift) / 65535);
  st.shift = shift;
  return st;
}

int64_t cell_column(int level, int64_t x) {
  const LevelDef& d = level_def(level);
  int64_t c = (x - kWorldMinX) / d.cell_w;
  if (c < 0) c = 0;
  // A point on the world's east edge divides to exactly `columns`, so it joins the last cell.
  if (c >= d.columns) c = d.columns - 1;
  return c;
}

int64_t cell_row(int level, int64_t y) {
  const LevelDef& d = level_def(level);
  int64_t r = (y - kWorldMinY) / d.cell_h;
  if (r < 0) r = 0;
  if (r >= d.rows) r = d.rows - 1;
  return r;
}

CellRect cell_rect(int level, int64_t col, int64_t row) {
  const LevelDef& d = level_def(level);
  CellRect r;
  r.x0 = static_cast<int32_t>(col * d.cell_w + kWorldMinX);
  r.y0 = static_cast<int32_t>(row * d.cell_h + kWorldMinY);
  r.x1 = static_cast<int32_t>(r.x0 + d.cell_w);
  r.y1 = static_cast<int32_t>(r.y0 + d.cell_h);
  return r;
}

int64_t cell_id(int level, int64_t col, int64_t row) {
  const LevelDef& d = level_def(level);
  return col + row * d.columns + d.base;
}

// Packs level, column and row as decimal fields; at most 1440 columns and 960 rows keep them
// apart. Level 5 at (0, 0) gives 500010001.
int64_t grid_key_at(int level, int64_t x, int64_t y) {
  const LevelDef& d = level_def(level);
  return static_cast<int64_t>(level) * 100000000 + ((x - kWorldMinX) / d.key_w) * 10000 +
         (y - kWorldMinY) / d.key_h;
}

int64_t coarse_number(int64_t x, int64_t y) {
  return ((y - kWorldMinY) / kCoarseH) * 9 + (x - kWorldMinX) / kCoarseW;
}

int64_t decode_coord(uint16_t u, int32_t lo, int32_t hi, int32_t step, int32_t shift) {
  // The truncated step falls short of the far edge (28123 of 28125 at level 0), so 0xFFFF is
  // reserved for it.
  if (u == 0xFFFF) return hi;
  // The product is a signed 32-bit value, as the reader computes it.
  int32_t prod = static_cast<int32_t>(static_cast<uint32_t>(step) * u);
  return lo + (prod >> shift);
}

uint16_t encode_coord(int64_t v, int32_t lo, int32_t hi, int32_t step, int32_t shift) {
  if (v >= hi) return 0xFFFF;
  if (v <= lo) return 0;
  // 2^shift, exact either way; the shift of a cell is a small one.
  const double scale = shift >= 0 && shift < 63 ? static_cast<double>(uint64_t{1} << shift) : std::ldexp(1.0, shift);
  double guess = static_cast<double>(v - lo) * scale / step;
  int64_t g = round_half_away(guess);
  uint16_t best = 0;
  int64_t best_err = -1;
  // Decoding truncates, so the rounded guess may not be the nearest code. At level 0, one unit
  // past lo guesses 2, which decodes to 0, while 3 decodes to 1 and wins.
  for (int64_t c = g - 2; c <= g + 2; ++c) {
    if (c < 0 || c > 0xFFFE) continue;
    int64_t err = std::llabs(decode_coord(static_cast<uint16_t>(c), lo, hi, step, shift) - v);
    if (best_err < 0 || err < best_err) {
      best_err = err;
      best = static_cast<uint16_t>(c);
    }
  }
  // The far edge itself is exact; take it when it is nearer.
  if (std::llabs(hi - v) < best_err) return 0xFFFF;
  return best;
}

int32_t degrees_to_units(double deg) { return static_cast<int32_t>(round_half_away(deg * kUnitsPerDegree)); }

}  // namespace mapc
