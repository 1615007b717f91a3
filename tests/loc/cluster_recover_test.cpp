// The recovery of a lost position: fixes the run mode keeps refusing (a vehicle
// standing after its position jumped, say off a ferry) gather into clusters, and
// once ten lie together away from the position shown, the position moves there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "loc/engine/loc_state.h"
#include "loc/engine/loc_step.h"
#include "loc/geometry/loc_geometry.h"
#include "loc/match/link_reader.h"
#include "loc/module/loc_input.h"

namespace {

constexpr int32_t kX = 410000000, kY = 80000000;  // map units, inside the positioning region

// A positioning engine with its queues, GPS alone and no map.
class Rig {
 public:
  Rig() {
    EXPECT_EQ(tmq_hc_loc_InputInit(&input_, true), 0);
    tmq_loc_Init(s_.get());
    tmq_loc_SetCheckLimit(s_.get(), 5000);
    tmq_loc_SetQueue(s_.get(), &input_.gpsQueue, 0);
    tmq_loc_SetQueue(s_.get(), &input_.sensorQueue, 1);
  }
  ~Rig() { tmq_hc_loc_InputRelease(&input_); }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // One fix at (x, y) with a speed in m/s, course north.
  int Step(int32_t x, int32_t y, double speed, int16_t satellites = 8) {
    TmqGpsFix f{};
    f.x = x;
    f.y = y;
    f.speed = static_cast<int32_t>(std::lround(speed * 3600 / 0.5144444));
    f.course = 0;
    f.satellites = satellites;
    f.flags = 1;
    f.utcTime = (second_ / 3600) * 10000 + (second_ / 60 % 60) * 100 + second_ % 60;
    ++second_;
    TmqLocInput in{};
    in.satellites = f.satellites;
    in.valid = 1;
    in.kind = kLocInputGps;
    std::memcpy(in.payload, &f, sizeof f);
    tmq_hc_loc_PushInput(&input_, &in, nullptr);
    TmqGpsFix taken{};
    return tmq_loc_Step(s_.get(), &taken, &out_);
  }
  const TmqLocOutput& out() const { return out_; }

 private:
  std::unique_ptr<TmqLocState> s_ = std::make_unique<TmqLocState>();
  TmqLocInputState input_{};
  TmqLocOutput out_{};
  int32_t second_ = 36000;
};

double Metres(TmqMapPoint a, TmqMapPoint b) {
  double ux, uy;
  tmq_loc_UnitsPerMetre(a.x, a.y, &ux, &uy);
  return tmq_loc_MetresBetween(a, b, ux, uy);
}

struct Case {
  const char* name;
  double east;         // metres east of the drive's end where the vehicle then stands
  double jitter;       // metres the standing fixes wander (alternately east and west)
  int16_t satellites;  // of the standing fixes
  bool moves;          // whether the position shown moves to the standing place
};

class ClusterRecover : public ::testing::TestWithParam<Case> {};

TEST_P(ClusterRecover, StandingFixesAwayFromThePositionMoveIt) {
  const Case c = GetParam();
  Rig rig;
  double ux, uy;
  tmq_loc_UnitsPerMetre(kX, kY, &ux, &uy);
  // A drive north at 10 m/s: every fix accepted and shown.
  int32_t y = kY;
  for (int i = 0; i < 20; ++i, y += static_cast<int32_t>(10 * uy)) rig.Step(kX, y, 10);
  const TmqMapPoint end{rig.out().x, rig.out().y};
  ASSERT_LT(Metres(end, {kX, y - static_cast<int32_t>(10 * uy)}), 1.0);
  // Then standing fixes, each refused by the run mode.
  const auto at = static_cast<int32_t>(kX + c.east * ux);
  int moved_at = -1;
  for (int i = 1; i <= 15 && moved_at < 0; ++i) {
    const auto x = static_cast<int32_t>(at + (i % 2 ? c.jitter : -c.jitter) * ux);
    EXPECT_NE(rig.Step(x, end.y, 0, c.satellites), kLocStepDone) << "standing fix " << i;
    if (Metres({rig.out().x, rig.out().y}, end) > 1.0) moved_at = i;
  }
  if (c.moves) {
    // The tenth fix in the cluster moves the position to the cluster's mean.
    EXPECT_EQ(moved_at, 10);
    EXPECT_LT(Metres({rig.out().x, rig.out().y}, {at, end.y}), c.jitter + 1.0);
    EXPECT_EQ(rig.out().linkId, -1);
  } else {
    EXPECT_EQ(moved_at, -1);
  }
}

INSTANTIATE_TEST_SUITE_P(Positions, ClusterRecover,
                         ::testing::Values(Case{"FarAway", 1000, 0, 8, true},
                                           Case{"FarAwayWandering", 1000, 20, 8, true},
                                           Case{"BesideThePosition", 30, 10, 8, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
