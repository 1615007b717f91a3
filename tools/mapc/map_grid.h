// The cell grid the compiler cuts map data into, computed here on its own from
// the grid definition (eight levels over the world rectangle in map units of
// 1/3,600,000 degree), so that the writer does not lean on the engine's code.
#pragma once

#include <cmath>
#include <cstdint>

namespace mapc {

inline constexpr int kLevels = 8;
inline constexpr int64_t kWorldMinX = -648000000;
inline constexpr int64_t kWorldMaxX = 648000000;
inline constexpr int64_t kWorldMinY = -288000000;
inline constexpr int64_t kWorldMaxY = 288000000;
inline constexpr int64_t kCoarseW = 144000000;
inline constexpr int64_t kCoarseH = 96000000;

struct LevelDef {
  int64_t cell_w, cell_h;
  int64_t columns, rows;
  int64_t base;          // first id in the base numbering
  int64_t key_w, key_h;  // grid-key cell size
};

const LevelDef& level_def(int level);

// Point decoding steps of a level: x = x0 + ((x_step * u) >> shift).
struct LevelSteps {
  int32_t x_step, y_step, shift;
};
LevelSteps level_steps(int level);

struct CellRect {
  int32_t x0, y0, x1, y1;
};

// Column and row of the level's cell holding a point (world rectangle assumed).
int64_t cell_column(int level, int64_t x);
int64_t cell_row(int level, int64_t y);
CellRect cell_rect(int level, int64_t col, int64_t row);
// Cell id in the base numbering (the numbering written with grid flag 1).
int64_t cell_id(int level, int64_t col, int64_t row);

// Grid key of the grid-key cell holding the lower-left corner of a cell, for
// the level the index table of that cell is keyed by.
int64_t grid_key_at(int level, int64_t x, int64_t y);
// Number (row * 9 + column) of the coarse cell holding a point.
int64_t coarse_number(int64_t x, int64_t y);

// 16-bit cell-relative coordinate of a map value inside [lo, hi] for a step.
uint16_t encode_coord(int64_t v, int32_t lo, int32_t hi, int32_t step, int32_t shift);
int64_t decode_coord(uint16_t u, int32_t lo, int32_t hi, int32_t step, int32_t shift);

// std::llround (halves away from zero) without the library call, which the
// coordinate steps make for every point: below 2^52 the fraction the
// truncation leaves is exact, so the result is the same.
inline int64_t round_half_away(double x) {
  constexpr double kExact = 4503599627370496.0;  // 2^52
  if (x >= 0 && x < kExact) {
    const auto i = static_cast<int64_t>(x);
    return x - static_cast<double>(i) >= 0.5 ? i + 1 : i;
  }
  if (x < 0 && x > -kExact) {
    const auto i = static_cast<int64_t>(x);
    return static_cast<double>(i) - x >= 0.5 ? i - 1 : i;
  }
  return std::llround(x);
}

// Map units per degree.
inline constexpr double kUnitsPerDegree = 3600000.0;
int32_t degrees_to_units(double deg);

// Spherical-mercator metres (the GL map's ground) of a map x or y.
inline double web_mercator_x(int64_t x) {
  constexpr double kRadius = 6378137.0, kPi = 3.14159265358979323846;
  return kRadius * (static_cast<double>(x) / kUnitsPerDegree) * kPi / 180.0;
}
inline double web_mercator_y(int64_t y) {
  constexpr double kRadius = 6378137.0, kPi = 3.14159265358979323846;
  return kRadius * std::log(std::tan(kPi / 4 + (static_cast<double>(y) / kUnitsPerDegree) * kPi / 360.0));
}

}  // namespace mapc
