// The ground heading between two map points, to the whole degree, is the one
// atan2 gives: the fast path must never change a heading.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "loc/geometry/loc_geometry.h"
#include "loc/match/link_reader.h"

namespace {

// The heading as atan2 gives it, truncated to whole degrees in [0, 360).
int32_t ReferenceHeading(TmqMapPoint from, TmqMapPoint to, double ux, double uy) {
  const double dx = (static_cast<double>(to.x) - from.x) / ux, dy = (static_cast<double>(to.y) - from.y) / uy;
  if (dx == 0 && dy == 0) return -1;
  double deg = std::atan2(dy, dx) * kLocDegPerRad;
  if (deg < 0) deg += 360;
  const int32_t h = static_cast<int32_t>(deg);
  return h >= 360 ? h - 360 : h;
}

TEST(GroundHeading, WholeDegreesAndTheAxes) {
  struct Case {
    int32_t dx, dy;
    double ux, uy;
    int32_t heading;
  };
  // Truncated, so a heading on an axis or a diagonal reads a degree low where
  // atan2 times the degrees-per-radian constant falls just short of it.
  const Case cases[] = {
      {0, 0, 1, 1, -1},     {10, 0, 1, 1, 0},       {0, 10, 1, 1, 89},    {-10, 0, 1, 1, 179},
      {0, -10, 1, 1, 270},  {7, 7, 1, 1, 44},       {-7, 7, 1, 1, 134},   {-7, -7, 1, 1, 225},
      {7, -7, 1, 1, 315},   {1000, -1, 1, 1, 359},  {1000, 1, 1, 1, 0},   {2, 1, 2, 1, 44},
      {33, 31, 33, 31, 44}, {-1, -1000, 1, 1, 269}, {1, -1000, 1, 1, 270}, {3, 4, 1, 1, 53},
      {-4, 3, 1, 1, 143},
  };
  for (const Case& c : cases) {
    const TmqMapPoint a{100, -50}, b{100 + c.dx, -50 + c.dy};
    EXPECT_EQ(tmq_loc_GroundHeading(a, b, c.ux, c.uy), c.heading) << c.dx << "," << c.dy;
    EXPECT_EQ(tmq_loc_GroundHeading(a, b, c.ux, c.uy), ReferenceHeading(a, b, c.ux, c.uy)) << c.dx << "," << c.dy;
  }
}

// Every short step on a grid, with the map units per metre of the equator and
// of Sha Tin's and Andorra's latitudes, and long random steps: the same degree
// as atan2's every time.
TEST(GroundHeading, SameAsAtan2OverEveryStep) {
  const double units[][2] = {{1, 1}, {32.4, 30.0}, {32.4, 33.1}, {32.4, 43.6}};
  const TmqMapPoint from{411000000, 80000000};
  for (const auto& u : units)
    for (int32_t dy = -150; dy <= 150; ++dy)
      for (int32_t dx = -150; dx <= 150; ++dx) {
        const TmqMapPoint to{from.x + dx, from.y + dy};
        ASSERT_EQ(tmq_loc_GroundHeading(from, to, u[0], u[1]), ReferenceHeading(from, to, u[0], u[1]))
            << dx << "," << dy << " at " << u[0] << "," << u[1];
      }
  std::mt19937 rng(20261228);
  std::uniform_int_distribution<int32_t> step(-2000000, 2000000);
  for (int i = 0; i < 500000; ++i) {
    const TmqMapPoint to{from.x + step(rng), from.y + step(rng)};
    ASSERT_EQ(tmq_loc_GroundHeading(from, to, 32.4, 33.1), ReferenceHeading(from, to, 32.4, 33.1))
        << to.x - from.x << "," << to.y - from.y;
  }
}

}  // namespace
