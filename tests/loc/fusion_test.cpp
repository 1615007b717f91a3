// The GPS fusion filter inside the positioning state: initialisation after three
// good fixes, the fix taken from the filter from its 60th update, the covariance
// restart on a failed factorisation, courses in degrees, the zero share of the
// dead-reckoning blend, and fixes outside the positioning region.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "loc/engine/fuse_step.h"
#include "loc/engine/loc_log.h"
#include "loc/engine/loc_state.h"
#include "loc/filter/fusion.h"
#include "loc/geometry/loc_geometry.h"

namespace {

constexpr int32_t kStartX = 400000000;  // 111.1 degrees east
constexpr int32_t kStartY = 108000000;  // 30 degrees north

class Fusion : public ::testing::Test {
 protected:
  void SetUp() override {
    s_ = std::make_unique<TmqLocState>();
    tmq_loc_Init(s_.get());
    tmq_loc_ResetSensors(s_.get(), 1, 0);
    ASSERT_NE(s_->kf.flags & kKfEnabled, 0u) << "the first sensor option enables the filter";
    tmq_loc_UpdateLatScale(s_.get(), kStartX, kStartY);
    s_->gps_ready = 1;
    s_->pos_mode = 1;
  }

  // A fix of a car driving north at 20 m/s, second t, with an optional error in metres.
  TmqGpsFix fix_at(int t, double east_error = 0, double north_error = 0) {
    TmqGpsFix f{};
    f.x = kStartX + static_cast<int32_t>(east_error * s_->units_per_metre_x);
    f.y = kStartY + static_cast<int32_t>((20.0 * t + north_error) * s_->units_per_metre_y);
    f.speed = static_cast<int32_t>(72000 / 0.5144444444444444) + 1;  // 72,000 metres per hour
    f.course = 90;  // north, mathematical sense
    f.satellites = 8;
    f.flags = 1;
    s_->fix_time = (120000 + (t / 60) * 100 + t % 60) * 1000;
    return f;
  }

  std::unique_ptr<TmqLocState> s_;
};

TEST_F(Fusion, InitialisesAfterThreeGoodFixesAndTakesTheFixFromTheSixtiethUpdate) {
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0.0, 8.0);
  double raw_error = 0, filtered_error = 0;
  int compared = 0;
  for (int t = 0; t < 100; ++t) {
    const double ee = noise(rng), ne = noise(rng);
    TmqGpsFix f = fix_at(t, ee, ne);
    const TmqGpsFix given = f;
    EXPECT_EQ(tmq_loc_FuseStep(s_.get(), &f), kFuseOk);
    EXPECT_EQ(s_->fusionActive, t >= 2 ? 1 : 0) << t;
    const int32_t updates = s_->kf.gpsFilter.updates;
    if (updates < kFuseSettledUpdates) {
      EXPECT_EQ(f.x, given.x) << t;
      EXPECT_EQ(f.y, given.y) << t;
      continue;
    }
    // From the 60th update the fix carries the filter's estimate.
    EXPECT_EQ(f.x, s_->kf.outX);
    EXPECT_EQ(f.y, s_->kf.outY);
    const double true_y = kStartY + 20.0 * t * s_->units_per_metre_y;
    raw_error += std::hypot(given.x - kStartX, given.y - true_y);
    filtered_error += std::hypot(f.x - kStartX, f.y - true_y);
    EXPECT_NEAR(f.course, 90, 3) << t;
    EXPECT_NEAR(f.speed * 0.5144444444444444, 72000, 3000) << t;
    ++compared;
  }
  // Fix 2 initialises; fixes 3 to 61 are updates 1 to 59.
  EXPECT_EQ(compared, 100 - 3 - (kFuseSettledUpdates - 1));
  EXPECT_LT(filtered_error, 0.6 * raw_error);
}

// A course in degrees becomes the rate measurement through radians: north means no
// rate along x.
TEST_F(Fusion, CourseIsConvertedToRadians) {
  TmqLocKf kf;
  kf.ux = 1.5;
  kf.uy = 2.0;
  TmqGpsFix f{};
  f.speed = static_cast<int32_t>(3600 / 0.5144444444444444) + 1;  // 1 m/s
  const struct {
    int16_t course;
    double rx, ry;
  } cases[] = {{0, 1.5, 0}, {90, 0, 2.0}, {180, -1.5, 0}, {270, 0, -2.0}};
  for (const auto& c : cases) {
    f.course = c.course;
    const TmqMatrix z = tmq_loc_KfMeasurement(&kf, &f);
    EXPECT_NEAR(z.e[1], c.rx, 1e-6) << c.course;
    EXPECT_NEAR(z.e[3], c.ry, 1e-6) << c.course;
  }
}

// A covariance that cannot be factorised restarts at 30 x identity and the state
// keeps its prediction.
TEST_F(Fusion, FailedFactorisationRestartsTheCovariance) {
  for (int t = 0; t < 5; ++t) {
    TmqGpsFix f = fix_at(t);
    tmq_loc_FuseStep(s_.get(), &f);
  }
  TmqKfFilter& g = s_->kf.gpsFilter;
  for (double& e : g.p.e) e = 0;
  g.p.at(0, 0) = -1e9;
  const double predicted_y = g.x.e[3] + g.x.e[4] * s_->kf.dtA + g.x.e[5] * s_->kf.dtA * s_->kf.dtA / 2;
  const int32_t updates = g.updates;
  TmqGpsFix f = fix_at(5, 0, 500);
  tmq_loc_FuseStep(s_.get(), &f);
  EXPECT_EQ(g.updates, updates + 1);
  EXPECT_NEAR(g.x.e[3], predicted_y, 1e-6);
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) EXPECT_EQ(g.p.at(i, j), i == j ? 30.0 : 0.0);
  }
}

// Information fusion with the dead-reckoning share held at zero: every number of both
// filters stays finite over further updates.
TEST_F(Fusion, ZeroDeadReckoningShareKeepsTheFilterFinite) {
  for (int t = 0; t < 5; ++t) {
    TmqGpsFix f = fix_at(t);
    tmq_loc_FuseStep(s_.get(), &f);
  }
  TmqLocKf& kf = s_->kf;
  // Noisy fixes, so that both axes see accelerations and process noise to fuse.
  std::mt19937 rng(3);
  std::normal_distribution<double> noise(0.0, 10.0);
  for (int t = 5; t < 8; ++t) {
    TmqGpsFix f = fix_at(t, noise(rng), noise(rng));
    tmq_loc_FuseStep(s_.get(), &f);
  }
  kf.flags |= kKfPartner | kKfGpsUpdates | kKfInfoFusion;
  tmq_loc_KfSyncPartner(&kf);
  for (int t = 8; t < 18; ++t) {
    TmqGpsFix f = fix_at(t, noise(rng), noise(rng));
    tmq_loc_KfPredictUpdate(&kf, tmq_loc_KfMeasurement(&kf, &f));
    ASSERT_EQ(tmq_loc_KfFuseOutput(&kf, f.x, f.y, 90, 72000, /*sensor_bit5=*/true), 0);
    EXPECT_EQ(kf.shareB, 0.0);
    EXPECT_NE(kf.qFused.e[0], 0.0) << "the process noise was fused ";
    for (const TmqKfFilter* filter : {&kf.gpsFilter, &kf.partner}) {
      for (int i = 0; i < 36; ++i) {
        ASSERT_TRUE(std::isfinite(filter->q.e[i])) << t;
        ASSERT_TRUE(std::isfinite(filter->p.e[i])) << t;
      }
      for (int i = 0; i < 6; ++i) ASSERT_TRUE(std::isfinite(filter->x.e[i])) << t;
    }
  }
}

std::vector<std::string> g_lines;
void capture(const char* line) { g_lines.emplace_back(line); }

// A usable fix outside the positioning region is used, and reported to the caller
// and in the log.
TEST_F(Fusion, FixOutsideTheRegionIsReported) {
  const TmqLocLogWriter old = tmq_loc_SetLogWriter(capture);
  for (int t = 0; t < 4; ++t) {
    TmqGpsFix f = fix_at(t);
    EXPECT_EQ(tmq_loc_FuseStep(s_.get(), &f), kFuseOk);
  }
  g_lines.clear();
  TmqGpsFix f = fix_at(4);
  f.y = kLocRegionMaxY + 1000;  // north of 80 degrees: beyond the map grid
  EXPECT_EQ(tmq_loc_FuseStep(s_.get(), &f), kFuseOutsideRegion);
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_NE(g_lines[0].find("outside the region"), std::string::npos);
  EXPECT_EQ(s_->kf.lastY, kLocRegionMaxY + 1000);
  tmq_loc_SetLogWriter(old);
}

// After a good fix at speed, a dropout is carried forward along the last course
// (degrees, mathematical sense: 90 is north) for three fixes, 20 m per second on the
// ground whichever axis it runs along; the fourth resets.
TEST_F(Fusion, DropoutIsCarriedForwardAlongTheLastCourse) {
  for (int t = 0; t < 5; ++t) {
    TmqGpsFix f = fix_at(t);
    tmq_loc_FuseStep(s_.get(), &f);
  }
  s_->matching_state = kMatchLocked;
  const int32_t last_y = s_->kf.lastY;
  for (int k = 1; k <= 4; ++k) {
    TmqGpsFix f = fix_at(4 + k);
    f.speed = 0;
    f.satellites = 0;
    s_->gps_ready = 0;
    tmq_loc_FuseStep(s_.get(), &f);
    if (k <= 3) {
      EXPECT_EQ(s_->kf.fixSource, 2) << k;
      EXPECT_NEAR(f.x, kStartX, 2) << k;
      EXPECT_NEAR(f.y, last_y + k * 20.0 * s_->units_per_metre_y, 3 * k) << k;
    } else {
      EXPECT_EQ(s_->fusionActive, 0);
    }
  }
}

}  // namespace
