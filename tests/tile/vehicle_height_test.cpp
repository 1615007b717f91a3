// Vehicle height on a layered road: end heights from level codes, interpolation
// along the road, and level codes outside the five levels bounded.
#include "tile/traffic/vehicle_height.h"

#include <gtest/gtest.h>

#include <memory>

#include "util/geodesy.h"

namespace {

// A straight road drawn west to east over 1000 map units at 22.4 N (Sha Tin).
constexpr int32_t kY = 22 * 3600000 + 1440000;
constexpr int32_t kX0 = 114 * 3600000 + 684000;

struct Road {
  int16_t codes[2];
};

int Shape(void* user, int16_t link, int32_t cell, int32_t request, TmqMapPoint* points, int32_t capacity,
          int32_t* count, int16_t codes[2]) {
  EXPECT_EQ(request, 6);
  EXPECT_EQ(link, 4);
  EXPECT_EQ(cell, 77);
  EXPECT_GE(capacity, 3);
  const auto* road = static_cast<const Road*>(user);
  points[0] = {kX0, kY};
  points[1] = {kX0 + 400, kY};
  points[2] = {kX0 + 1000, kY};
  *count = 3;
  codes[0] = road->codes[0];
  codes[1] = road->codes[1];
  return 0;
}

class VehicleHeightTest : public ::testing::Test {
 protected:
  int Height(int16_t start, int16_t end, int32_t x, TmqVehicleHeight* out) {
    Road road{{start, end}};
    TmqVehicleMatch m;
    m.status = 3;
    m.x = x;
    m.y = kY;
    m.link = 4;
    m.cell = 77;
    m.value = 99;
    return tmq_tile_GetVehicleHeight(renderer_.get(), levels_, &m, Shape, &road, out);
  }
  int32_t Units(double metres, bool yFactor) {
    double qx = 0, qy = 0;
    tmq_geo_LatScaleD(kX0, kY, &qx, &qy);
    return static_cast<int32_t>(metres / (yFactor ? qy : qx) + 0.5);
  }
  std::unique_ptr<TmqTileRenderer> renderer_ = std::make_unique<TmqTileRenderer>();
  float levels_[5] = {3.0f, 3.0f, 3.0f, 3.0f, 3.0f};
};

TEST_F(VehicleHeightTest, GroundRoadIsAtHeightZero) {
  TmqVehicleHeight h;
  ASSERT_EQ(Height(0, 0, kX0 + 500, &h), 0);
  EXPECT_EQ(h.valid, 1);
  EXPECT_EQ(h.height, 0);
  EXPECT_EQ(h.value, 99);
  EXPECT_EQ(h.x, kX0 + 500);
}

TEST_F(VehicleHeightTest, EndsAndMiddleOfARamp) {
  // Start level 0; end code 15: level 1 and five tenths of 3 m = 4.5 m.
  const int32_t end = Units(4.5, true);
  TmqVehicleHeight h;
  ASSERT_EQ(Height(0, 15, kX0, &h), 0);
  EXPECT_EQ(h.height, 0);
  ASSERT_EQ(Height(0, 15, kX0 + 1000, &h), 0);
  EXPECT_EQ(h.height, end);
  ASSERT_EQ(Height(0, 15, kX0 + 700, &h), 0);
  EXPECT_EQ(h.height, static_cast<int32_t>(0.7f * static_cast<float>(end) + 0.5f));
}

TEST_F(VehicleHeightTest, LevelCodesBeyondTheFiveLevelsAreBounded) {
  TmqVehicleHeight top, beyond, negative;
  ASSERT_EQ(Height(49, 49, kX0 + 1000, &top), 0);
  ASSERT_EQ(Height(32000, 32000, kX0 + 1000, &beyond), 0);  // level 3200 is taken as level 4
  EXPECT_GT(beyond.height, 0);
  EXPECT_LE(beyond.height, top.height + Units(3.0, true));
  ASSERT_EQ(Height(-31, -31, kX0 + 1000, &negative), 0);  // below ground: level 0
  EXPECT_EQ(negative.height, 0);
}

TEST_F(VehicleHeightTest, OnlyMatchedStatesAreAccepted) {
  Road road{{0, 0}};
  TmqVehicleMatch m;
  m.x = kX0;
  m.y = kY;
  TmqVehicleHeight h;
  for (uint8_t state : {0, 2, 4, 7}) {
    m.status = state;
    EXPECT_EQ(tmq_tile_GetVehicleHeight(renderer_.get(), levels_, &m, Shape, &road, &h), -1) << int(state);
  }
}

}  // namespace
