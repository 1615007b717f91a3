// The travelled-distance counter and the stored vehicle position.
#include "hmi/params/travel_counter.h"

#include <cmath>
#include <string>
#include <vector>

#include "hmi/settings/settings_fields.h"
#include "hmi_fixture.h"

namespace hmitest {
namespace {

namespace hs = hmi_settings;

struct Vehicle {
  int32_t x = kShaTinX, y = kShaTinY, fixWord = 0;
  int fix = 1;
  int stores = 0;
} g_vehicle;

class TravelTest : public HmiTest {
 protected:
  void SetUp() override {
    HmiTest::SetUp();
    config_[hmi_cfg::kTimerPeriod] = 1;
    g_vehicle = Vehicle{};
    tmq_hmi_ResetTravel();
    TmqHmiTravelServices& t = tmq_hmi_TravelServices();
    t.fixValid = [] { return g_vehicle.fix; };
    t.vehicle = [](int32_t* x, int32_t* y, int32_t* word) {
      *x = g_vehicle.x;
      *y = g_vehicle.y;
      *word = g_vehicle.fixWord;
      return 1;
    };
    t.distance = [](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
      return std::hypot(double(x1) - x0, double(y1) - y0);
    };
    t.storeLocParams = [] { return ++g_vehicle.stores; };
    TmqHmiParams& p = tmq_hmi_Params();
    p.storedX = kShaTinX;
    p.storedY = kShaTinY;
  }
  void TearDown() override {
    tmq_hmi_ResetTravel();
    HmiTest::TearDown();
  }
  void Drive(int32_t dx, int32_t dy, const char* page = "A1", int force = 0) {
    g_vehicle.x += dx;
    g_vehicle.y += dy;
    tmq_hmi_AccumulateTravel(page, force);
  }
  int32_t Sum() { return rd_i32(Settings() + hs::kTravelSum); }
  int16_t Steps() { return rd_i16(Settings() + hs::kTravelSteps); }
  bool Saved() const { return Exists(Param(kHmiNaviParamsFile)); }
};

// Steps below 100 units count; jumps, the simulated-drive pages and ticks
// without a fix do not. The settings are saved at every hundredth step.
TEST_F(TravelTest, ShortStepsAddUpAndEveryHundredthIsSaved) {
  Drive(0, 0);  // the first sample
  Drive(60, 0);
  Drive(0, 150);  // a jump
  Drive(30, 40);
  EXPECT_EQ(Sum(), 110);
  EXPECT_EQ(Steps(), 2);
  Drive(10, 0, "A5");
  Drive(10, 0, "A6");
  g_vehicle.fix = 0;
  Drive(10, 0);
  g_vehicle.fix = 1;
  EXPECT_EQ(Steps(), 2);
  for (int i = Steps(); i < 99; ++i) Drive(1, 0);
  EXPECT_EQ(Steps(), 99);
  EXPECT_FALSE(Saved());
  Drive(1, 0);
  EXPECT_TRUE(Saved());
  EXPECT_EQ(Settings()[hs::kTravelReached], 0);
  // While the count stands at the hundred (jumps are not counted) nothing
  // is written again.
  std::filesystem::remove(Param(kHmiNaviParamsFile));
  for (int i = 0; i < 3; ++i) Drive(300, 300);
  EXPECT_EQ(Steps(), 100);
  EXPECT_FALSE(Saved());
}

// Past 100000 units the counter ends: two map-button tips fall due and the
// settings are saved; later steps add nothing.
TEST_F(TravelTest, TheCounterEndsPastItsTarget) {
  wr_i32(Settings() + hs::kTravelSum, kHmiTravelTarget - 50);
  Drive(0, 0);
  Drive(80, 0);
  EXPECT_EQ(Settings()[hs::kTravelReached], 1);
  EXPECT_EQ(Settings()[hs::kTipCounters + kHmiTravelTipFirst], kHmiTravelTipDue);
  EXPECT_EQ(Settings()[hs::kTipCounters + kHmiTravelTipSecond], kHmiTravelTipDue);
  EXPECT_TRUE(Saved());
  const int32_t sum = Sum();
  Drive(10, 0);
  EXPECT_EQ(Sum(), sum);
}

// The stored position follows a large move once the move counter has reached
// 10 ticks, or at once when forced; a move along one axis only is no move.
TEST_F(TravelTest, TheStoredPositionFollowsLargeMovesAfterAWhile) {
  TmqHmiParams& p = tmq_hmi_Params();
  for (int tick = 1; tick <= 9; ++tick) Drive(tick == 1 ? 300 : 1, 1);
  EXPECT_EQ(p.storedX, kShaTinX);
  EXPECT_EQ(p.moveCounter, 9);
  Drive(1, 1);
  EXPECT_EQ(p.storedX, g_vehicle.x);
  EXPECT_EQ(p.moveCounter, 0);
  EXPECT_EQ(g_vehicle.stores, 1);
  Drive(0, 500);
  EXPECT_EQ(p.moveCounter, 0) << "x unchanged: no move";
  Drive(5, 5, "A1", 1);
  EXPECT_EQ(p.storedX, g_vehicle.x);
  EXPECT_EQ(g_vehicle.stores, 2);
}

}  // namespace
}  // namespace hmitest
