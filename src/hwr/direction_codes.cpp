// Direction codes of vectors (the simplification's four quantisers, the 64
// sectors of the rules, the 8 sectors of the pair rule) and the approximate
// step length.
#include "hwr/direction_codes.h"

#include <algorithm>
#include <cstdlib>

#include "hwr/hwr_context.h"

namespace hwr {

namespace {
// Code for a slope s (dx > 0) from ascending upper bounds of the positive and
// negative slope ranges.
int32_t Turn(int32_t code, int32_t half) { return code > half ? code - half : code + half; }

// Slopes are 128 * u / dx, so 128 is 45 degrees. Sectors are 11.25 degrees wide and centred on
// their direction: 128 gives 4, -128 gives 32 - 4 = 28.
int32_t Pass0(int32_t s) {
  if (s >= 0) {
    static constexpr int32_t kUp[] = {12, 38, 67, 104, 155, 239, 421, 1299};
    for (int32_t i = 0; i < 8; ++i)
      if (s <= kUp[i]) return i;
    return 8;
  }
  static constexpr int32_t kDown[] = {-12, -38, -67, -104, -155, -239, -421, -1299};  // lower bounds
  for (int32_t i = 0; i < 8; ++i)
    if (s >= kDown[i]) return i == 0 ? 0 : 32 - i;
  return 24;
}

// Here the sectors begin on the axes instead of being centred: slopes 0 to 25 give 0, and -25 to
// -1 give 31.
int32_t Pass1(int32_t s) {
  if (s >= 0) {
    static constexpr int32_t kUp[] = {25, 52, 84, 127, 191, 308, 642};
    for (int32_t i = 0; i < 7; ++i)
      if (s <= kUp[i]) return i;
    return 7;
  }
  static constexpr int32_t kDown[] = {-25, -52, -84, -127, -191, -308, -642};
  for (int32_t i = 0; i < 7; ++i)
    if (s >= kDown[i]) return 31 - i;
  return 24;
}

// The bounds 53 and 309 are about 128 times the tangents of 22.5 and 67.5 degrees, which makes
// eight centred sectors.
int32_t Pass2(int32_t s) {
  if (s >= -53 && s <= 52) return 0;
  if (s >= 53 && s <= 308) return 1;
  if (s >= 309) return 2;
  if (s >= -309) return 7;
  return 6;
}
}  // namespace

int32_t tmq_hwr_SimplifyCode(int32_t pass, int32_t dx, int32_t u) {
  // Pass 3 compares u with dx and needs no division: (10, 10) gives 1, (10, -10) gives 7 and (10,
  // -20) gives 6.
  if (pass == 3) {
    if (dx > 0) {
      if (u >= dx) return 1;
      if (u <= -2 * dx) return 6;
      if (u <= -dx) return 7;
      return 0;
    }
    if (dx < 0) {
      const int32_t a = -dx;
      if (u >= 2 * a) return 2;
      if (u >= a) return 3;
      if (u <= -a) return 5;
      return 4;
    }
    return u > 0 ? 1 : 5;
  }
  const int32_t half = pass == 2 ? 4 : 16, quarter = half / 2;
  // Handled before the division by dx. The zero vector comes out as straight down.
  if (dx == 0) return u > 0 ? quarter : 3 * quarter;
  if (u == 0) return dx > 0 ? 0 : half;
  // Opposite vectors share a slope, so the code is found for the right half and turned by half a
  // circle when dx is negative. In pass 0, (-10, 10) has slope -128, code 28, and turns to 12.
  const int32_t s = 128 * u / dx;
  const int32_t code = pass == 0 ? Pass0(s) : pass == 1 ? Pass1(s) : Pass2(s);
  return dx > 0 ? code : Turn(code, half);
}

int32_t tmq_hwr_Direction64(int32_t dx, int32_t u) {
  // Halving both parts roughly keeps the direction and holds 150 * u within 30000. Small parts can
  // vanish: (300, 1) becomes (150, 0), which is plain right.
  while (dx < -200 || dx > 200 || u < -200 || u > 200) {
    dx /= 2;
    u /= 2;
  }
  if (dx == 0 && u == 0) return 48;
  if (u == 0) return dx > 0 ? 0 : 32;
  if (dx == 0) return u > 0 ? 16 : 48;
  // A slope of 150 is 45 degrees, and each branch below covers one octave of nine codes, sharing
  // its end codes with its neighbours. (100, 50) gives 75, which is code 5.
  const int32_t s = 150 * u / dx;
  int32_t code;
  if (s >= 0 && s <= 150) {
    static constexpr int32_t kUp[] = {6, 21, 37, 53, 70, 89, 110, 135};
    code = 8;
    for (int32_t i = 0; i < 8; ++i)
      if (s <= kUp[i]) {
        code = i;
        break;
      }
  } else if (s > 150) {
    static constexpr int32_t kUp[] = {164, 201, 249, 316, 418, 598, 1010, 3052};
    code = 16;
    for (int32_t i = 0; i < 8; ++i)
      if (s <= kUp[i]) {
        code = 8 + i;
        break;
      }
  } else if (s > -150) {
    static constexpr int32_t kDown[] = {-6, -21, -37, -53, -70, -89, -110, -135};  // lower bounds
    code = 56;
    for (int32_t i = 0; i < 8; ++i)
      if (s >= kDown[i]) {
        code = i == 0 ? 0 : 64 - i;
        break;
      }
  } else {
    static constexpr int32_t kDown[] = {-164, -201, -249, -316, -418, -598, -1010, -3052};
    code = 48;
    for (int32_t i = 0; i < 8; ++i)
      if (s >= kDown[i]) {
        code = 56 - i;
        break;
      }
  }
  // Vectors to the left are turned by 32 sectors: (-100, 50) has slope -75, code 59, and ends as
  // 27.
  if (dx < 0) code = code > 32 ? code - 32 : code + 32;
  return code & 63;
}

int32_t tmq_hwr_Direction8(int32_t dx, int32_t u) {
  while (dx < -200 || dx > 200 || u < -200 || u > 200) {
    dx /= 2;
    u /= 2;
  }
  if (dx == 0 && u == 0) return 6;
  if (u == 0) return dx > 0 ? 0 : 4;
  if (dx == 0) return u > 0 ? 2 : 6;
  // The bounds 62 and 362 are about 150 times the tangents of 22.5 and 67.5 degrees.
  const int32_t s = 150 * u / dx;
  int32_t code;
  if (s >= -62 && s <= 61) code = 0;
  else if (s >= 62 && s <= 361) code = 1;
  else if (s >= 362) code = 2;
  else if (s >= -362) code = 7;
  else code = 6;
  if (dx < 0) code = code > 4 ? code - 4 : code + 4;
  return code & 7;
}

int32_t tmq_hwr_ApproxLength(int32_t dx, int32_t dy) {
  // One hundred times the hypotenuse for a long side of 1 and a short side of 0.0 to 1.0 in
  // tenths.
  static constexpr int32_t kT[11] = {100, 101, 102, 104, 108, 112, 117, 122, 128, 135, 141};
  const int32_t ax = std::abs(dx), ay = std::abs(dy);
  const int32_t big = std::max(ax, ay), small = std::min(ax, ay);
  // Also keeps a zero vector away from the division below.
  if (big <= 2) return big;
  const int32_t r = 100 * small / big;
  if (r <= 10) return big;
  // A ratio of 100 would read one element past the table in the interpolation.
  if (r == 100) return 141 * big / 100;
  const int32_t m = r % 10;
  // Interpolates between two table entries. For (100, 55), r is 55 and m is 5, so (5 * 117 + 5 *
  // 112) / 10 = 114, and the length is 114.
  return big * ((m * kT[r / 10 + 1] - kT[r / 10] * (m - 10)) / 10) / 100;
}
}  // namespace hwr
