// Dead reckoning end to end: synthetic drives (straights, arcs, a GPS outage) pass
// through the input queues and the per-fix step; the odometer and gyro calibrate
// from the GPS-good stretches and the dead-reckoned position bridges the outage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "loc/dr/calibration.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/loc_step.h"
#include "loc/engine/match_commit.h"
#include "loc/geometry/loc_geometry.h"
#include "loc/module/loc_input.h"
#include "synthetic_drive.h"

namespace {

constexpr double kLat0 = 39.9;  // far enough from the equator that the two axes' scales differ by a quarter
constexpr double kLon0 = 116.3;

// One positioning engine with its input queues.
class Engine {
 public:
  Engine() : state_(std::make_unique<TmqLocState>()) {
    EXPECT_EQ(tmq_hc_loc_InputInit(&input_, true), 0);
    tmq_loc_Init(state_.get());
    tmq_loc_SetCheckLimit(state_.get(), 5000);
    tmq_loc_SetQueue(state_.get(), &input_.gpsQueue, 0);
    tmq_loc_SetQueue(state_.get(), &input_.sensorQueue, 1);
    TmqLocInfo info{};
    info.x = info.fused_x = drive::ToUnits(kLon0);
    info.y = info.fused_y = drive::ToUnits(kLat0);
    info.gyro_scale = 1.0;
    tmq_loc_SetStartPosition(state_.get(), &info);
  }
  ~Engine() { tmq_hc_loc_InputRelease(&input_); }

  TmqLocState* state() { return state_.get(); }
  const TmqLocOutput& output() const { return output_; }

  int step(const drive::Epoch& e) {
    for (const TmqSensorSample& s : e.samples) {
      TmqLocInput in{};
      in.kind = kLocInputSensor;
      std::memcpy(in.payload, &s, sizeof s);
      tmq_hc_loc_PushInput(&input_, &in, nullptr);
    }
    TmqLocInput in{};
    in.kind = kLocInputGps;
    in.satellites = e.fix.satellites;
    in.valid = e.gps ? 1 : 0;
    std::memcpy(in.payload, &e.fix, sizeof e.fix);
    tmq_hc_loc_PushInput(&input_, &in, nullptr);
    TmqGpsFix taken{};
    return tmq_loc_Step(state_.get(), &taken, &output_);
  }

  // The dead-reckoned pose, in degrees.
  void pose(double* lat, double* lon) const {
    const TmqLocPose& p = state_->step_snapshot.dr.poses[kPoseDr];
    *lat = p.y / 3600000.0;
    *lon = p.x / 3600000.0;
  }

 private:
  std::unique_ptr<TmqLocState> state_;
  TmqLocInputState input_;
  TmqLocOutput output_{};
};

// The truth of a drawn path stands in for map matching: each fix is matched to the
// true point of the path with the path's direction, as a matched road would give.
struct TruthMatcher {
  const drive::Epoch* now = nullptr;
  TmqLocMatchSeam seam;

  TruthMatcher() {
    seam.ctx = this;
    seam.road_qualifies = [](void*, const TmqLocState*) { return 1; };
    seam.match = [](void* ctx, TmqLocState* s, const TmqGpsFix*) {
      const drive::Epoch& e = *static_cast<TruthMatcher*>(ctx)->now;
      if (!e.gps) return 0;
      // The road's direction in map units: each axis by its own scale.
      const double h = e.heading * drive::kPi / 180;
      const double ux = 3600000.0 / (drive::kMetresPerDegree * std::cos(e.lat * drive::kPi / 180));
      const double uy = 3600000.0 / drive::kMetresPerDegree;
      TmqLocMatchCommit m;
      m.link = 1;
      m.cell = 1;
      m.segment = 0;
      m.direction = 1;
      m.match_kind = kMatchKindOffRoute;
      m.heading = static_cast<int32_t>(tmq_loc_VectorAngleD(std::cos(h) * ux, std::sin(h) * uy) * kLocDegPerRad);
      m.x = m.x2 = drive::ToUnits(e.lon);
      m.y = m.y2 = drive::ToUnits(e.lat);
      tmq_loc_CommitMatch(s, m);
      s->locked_choice = 0;
      s->matching_state = kMatchLocked;
      return 1;
    };
  }
};

struct DriveResult {
  double outage_error = 0;     // metres between the published and the true position at the outage's end
  double outage_distance = 0;  // metres driven during the outage
  double outage_drift = 0;     // metres of error the dead-reckoned pose gathered during the outage
  double metres_per_pulse = 0;
  double gyro_scale = 0;
  int odo_ok = 0, gyro_ok = 0;
};

DriveResult DriveThrough(const std::vector<drive::Piece>& pieces, double heading0, const drive::Sensors& sensors,
                 TruthMatcher* matcher) {
  const auto epochs = drive::Drive(pieces, 15.0, kLat0, kLon0, heading0, sensors);
  Engine e;
  if (matcher != nullptr) e.state()->seam = &matcher->seam;
  DriveResult run;
  double start_e = 0, start_n = 0;
  for (size_t i = 0; i < epochs.size(); ++i) {
    const drive::Epoch& ep = epochs[i];
    if (matcher != nullptr) matcher->now = &ep;
    e.step(ep);
    // Error of the published position as an east/north offset in metres.
    const double lat = e.output().y / 3600000.0, lon = e.output().x / 3600000.0;
    const double off_e = (lon - ep.lon) * drive::kMetresPerDegree * std::cos(ep.lat * drive::kPi / 180);
    const double off_n = (lat - ep.lat) * drive::kMetresPerDegree;
    // The same for the dead-reckoned pose.
    double plat = 0, plon = 0;
    e.pose(&plat, &plon);
    const double pose_e = (plon - ep.lon) * drive::kMetresPerDegree * std::cos(ep.lat * drive::kPi / 180);
    const double pose_n = (plat - ep.lat) * drive::kMetresPerDegree;
    // The drift counts from the first fix of the outage: at that fix the pose is
    // put onto the matched road, which removes the error it had gathered before.
    if (!ep.gps && i > 0 && epochs[i - 1].gps) {
      start_e = pose_e;
      start_n = pose_n;
    }
    if (!ep.gps) {
      run.outage_distance += 15.0;
      if (i + 1 == epochs.size() || epochs[i + 1].gps) {
        run.outage_error = std::hypot(off_e, off_n);
        run.outage_drift = std::hypot(pose_e - start_e, pose_n - start_n);
      }
    }
  }
  const TmqLocState* s = e.state();
  run.metres_per_pulse = s->cal.odo_metres_per_pulse;
  run.gyro_scale = s->cal.gyro_scale;
  run.odo_ok = s->odo_ok;
  run.gyro_ok = s->gyro_ok;
  return run;
}

// A 60-second outage at 54 km/h (900 m) with a right-angle turn in it, after a
// straight that calibrates the odometer and two turns with GPS.
std::vector<drive::Piece> OutageDrive() {
  return {{1500, 0}, {80, 90}, {600, 0}, {80, -90}, {400, 0},
          {300, 0, false}, {120, 90, false}, {480, 0, false}, {150, 0}};
}

// Positioning has no stated accuracy figure for dead reckoning; the drives below
// hold it to 2 % of the distance driven without GPS.
constexpr double kOutageErrorShare = 0.02;

class OutageByDirection : public ::testing::TestWithParam<double> {};

// The start heading sets the direction of every piece: east, north-east, north,
// south-west and south-east cover both axes' scales and the wrap across north.
TEST_P(OutageByDirection, OutageIsBridgedAndTheOdometerCalibrates) {
  const drive::Sensors sensors{5.3, 1.0, 0.5};
  const DriveResult run = DriveThrough(OutageDrive(), GetParam(), sensors, nullptr);
  EXPECT_EQ(run.odo_ok, 1);
  EXPECT_EQ(run.gyro_ok, 1);
  EXPECT_NEAR(run.metres_per_pulse, 1 / 5.3, 0.005 / 5.3) << "within half a per cent";
  EXPECT_NEAR(run.outage_distance, 900, 1);
  EXPECT_LT(run.outage_error, kOutageErrorShare * run.outage_distance);
}

INSTANTIATE_TEST_SUITE_P(Headings, OutageByDirection, ::testing::Values(0.0, 45.0, 90.0, 225.0, 300.0));

std::vector<drive::Piece> TurningDrive(bool with_outage) {
  std::vector<drive::Piece> p = {{1500, 0}};
  for (int i = 0; i < 8; ++i) {
    p.push_back({80, i % 2 == 0 ? 90.0 : -90.0});
    p.push_back({300, 0});
  }
  if (with_outage) {
    p.push_back({300, 0, false});
    p.push_back({120, 90, false});
    p.push_back({480, 0, false});
    p.push_back({150, 0});
  }
  return p;
}

// A gyro that reads 2 % short: the turns matched to the road calibrate its scale.
TEST(DeadReckoning, GyroScaleConvergesOnMatchedTurns) {
  const drive::Sensors sensors{5.3, 1.02, 0.5};
  TruthMatcher matcher;
  const DriveResult run = DriveThrough(TurningDrive(false), 30.0, sensors, &matcher);
  EXPECT_NEAR(run.gyro_scale, 1.02, 0.004);
  EXPECT_NEAR(run.metres_per_pulse, 1 / 5.3, 0.005 / 5.3);
}

// Without the road's turns (no map matching) the scale stays where it was.
TEST(DeadReckoning, GyroScaleWaitsForTheRoad) {
  const drive::Sensors sensors{5.3, 1.02, 0.5};
  const DriveResult run = DriveThrough(TurningDrive(false), 30.0, sensors, nullptr);
  EXPECT_DOUBLE_EQ(run.gyro_scale, 1.0);
}

// With the calibrated scale, the outage with a turn adds no more error than with a
// perfect gyro. At the first fix of the outage the pose is put onto the matched
// road, so the offset it had gathered while the scale was still wrong (about 25 m
// here) is gone and the published position ends the outage close to the truth.
TEST(DeadReckoning, CalibratedGyroBridgesAnOutage) {
  const drive::Sensors sensors{5.3, 1.02, 0.5};
  TruthMatcher matcher;
  const DriveResult run = DriveThrough(TurningDrive(true), 30.0, sensors, &matcher);
  EXPECT_NEAR(run.outage_distance, 900, 1);
  // An uncalibrated gyro 2 % short gathers about 13 m here.
  EXPECT_LT(run.outage_drift, 0.01 * run.outage_distance);
  EXPECT_LT(run.outage_error, 0.01 * run.outage_distance);
}

}  // namespace
