// The per-fix positioning step driven by real receiver output: receiver logs and a
// driven GPS trace pass through the NMEA parser, the input queues and the step, and
// the published (unmatched) positions follow the fixes; a GPS dropout is bridged by
// the odometer pulses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "loc/engine/loc_log.h"
#include "loc/engine/loc_state.h"
#include "loc/engine/loc_step.h"
#include "loc/engine/run_mode.h"
#include "loc/geometry/loc_geometry.h"
#include "loc/module/loc_input.h"
#include "loc/nmea/nmea_sentences.h"
#include "platform/clock.h"
#include "support/shared_data.h"
#include "util/geodesy.h"

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// One positioning engine with its input queues, fed with NMEA text epoch by epoch.
class Engine {
 public:
  Engine() : state_(std::make_unique<TmqLocState>()) {
    EXPECT_EQ(tmq_hc_loc_InputInit(&input_, true), 0);
    tmq_loc_Init(state_.get());
    tmq_loc_SetCheckLimit(state_.get(), 5000);
    tmq_loc_SetQueue(state_.get(), &input_.gpsQueue, 0);
    tmq_loc_SetQueue(state_.get(), &input_.sensorQueue, 1);
    std::memset(&parser_, 0, sizeof parser_);
    tmq_hc_loc_ResetNmeaState(&fix_);
    parser_.fix = &fix_;
    parser_.time = &time_;
  }
  ~Engine() { tmq_hc_loc_InputRelease(&input_); }

  TmqLocState* state() { return state_.get(); }

  // Feeds one NMEA line; an RMC line closes the epoch: its fix is pushed and stepped.
  // Returns the step's result, or 100 for a line that closed no epoch.
  int feed_line(const std::string& line) {
    const int r = tmq_hc_loc_FeedNmea(1, reinterpret_cast<const uint8_t*>(line.data()),
                                      static_cast<int>(line.size()), &parser_, nullptr);
    if (r != kNmeaRmcFix && r != kNmeaRmcVoid) return 100;
    TmqLocInput in{};
    in.satellites = fix_.satellites;
    in.valid = r == kNmeaRmcFix ? 1 : 0;
    in.kind = kLocInputGps;
    pushed_ = fix_;
    std::memcpy(in.payload, &fix_, sizeof fix_);
    tmq_hc_loc_PushInput(&input_, &in, nullptr);
    return late_ ? 100 : step();
  }

  // A late step: while set, fixes are queued and wait for step().
  void set_late(bool late) { late_ = late; }
  int step() {
    TmqGpsFix taken{};
    return tmq_loc_Step(state_.get(), &taken, &output_);
  }

  void push_sample(int32_t pulses, int32_t gyro, uint32_t interval_ms, int16_t tag = 0) {
    TmqSensorSample sample{};
    sample.pulses = pulses;
    sample.gyro = gyro;
    sample.intervalMs = interval_ms;
    sample.mode = tag;
    TmqLocInput in{};
    in.kind = kLocInputSensor;
    std::memcpy(in.payload, &sample, sizeof sample);
    tmq_hc_loc_PushInput(&input_, &in, nullptr);
  }

  const TmqGpsFix& pushed() const { return pushed_; }
  const TmqLocOutput& output() const { return output_; }

 private:
  std::unique_ptr<TmqLocState> state_;
  TmqLocInputState input_;
  TmqNmeaParser parser_;
  TmqGpsFix fix_;
  TmqGpsFix pushed_{};
  plat::SystemTime time_{};
  TmqLocOutput output_{};
  bool late_ = false;
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l + "\n");
  return lines;
}

std::string with_checksum(const std::string& body) {
  uint8_t sum = 0;
  for (char c : body) sum ^= static_cast<uint8_t>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
  return "$" + body + tail;
}

std::string degrees_minutes(double deg, int degree_digits) {
  const double a = std::fabs(deg);
  const int d = static_cast<int>(a);
  char out[32];
  std::snprintf(out, sizeof out, "%0*d%08.5f", degree_digits, d, (a - d) * 60.0);
  return out;
}

struct TracePoint {
  double lat, lon;
};

// The driven trace, moved by whole degrees of longitude into the positioning region.
std::vector<TracePoint> read_trace(double shift_lon) {
  const std::string gpx = read_file(navi_test::shared_data_path("traces/andorra_for_map_matching.gpx"));
  std::vector<TracePoint> points;
  const std::regex trkpt("<trkpt lat=\"([-0-9.]+)\" lon=\"([-0-9.]+)\"");
  for (auto it = std::sregex_iterator(gpx.begin(), gpx.end(), trkpt); it != std::sregex_iterator(); ++it) {
    points.push_back({std::stod((*it)[1]), std::stod((*it)[2]) + shift_lon});
  }
  return points;
}

double metres_between(const TracePoint& a, const TracePoint& b) {
  return tmq_geo_MapDistance(static_cast<int32_t>(a.lon * 3600000), static_cast<int32_t>(a.lat * 3600000),
                             static_cast<int32_t>(b.lon * 3600000), static_cast<int32_t>(b.lat * 3600000));
}

// GGA and RMC of one epoch of the trace, 2 s apart; valid false gives a receiver
// that lost its fix (status V, no position).
std::string epoch_sentences(const std::vector<TracePoint>& pts, size_t i, bool valid) {
  const int32_t seconds = 12 * 3600 + static_cast<int32_t>(2 * i);
  char time[32];
  std::snprintf(time, sizeof time, "%02d%02d%02d.000", seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
  if (!valid) {
    return with_checksum(std::string("GPGGA,") + time + ",,,,,0,00,,,M,,M,,") +
           with_checksum(std::string("GPRMC,") + time + ",V,,,,,,,180326,,,N");
  }
  const TracePoint& p = pts[i];
  const TracePoint& q = pts[i + 1 < pts.size() ? i + 1 : i];
  const TracePoint& o = pts[i > 0 ? i - 1 : 0];
  const TracePoint& from = i + 1 < pts.size() ? p : o;
  const TracePoint& to = i + 1 < pts.size() ? q : p;
  const double knots = metres_between(from, to) / 2.0 / 0.514444;
  const double east = (to.lon - from.lon) * std::cos(p.lat * M_PI / 180.0);
  const double north = to.lat - from.lat;
  double course = std::atan2(east, north) * 180.0 / M_PI;
  if (course < 0) course += 360.0;
  const std::string lat = degrees_minutes(p.lat, 2) + (p.lat >= 0 ? ",N" : ",S");
  const std::string lon = degrees_minutes(p.lon, 3) + (p.lon >= 0 ? ",E" : ",W");
  char rest[64];
  std::snprintf(rest, sizeof rest, ",%.2f,%.2f,180326,,,A", knots, course);
  return with_checksum(std::string("GPGGA,") + time + "," + lat + "," + lon + ",1,08,0.9,100.0,M,0.0,M,,") +
         with_checksum(std::string("GPRMC,") + time + ",A," + lat + "," + lon + rest);
}

// GGA and RMC of a receiver standing at p (speed 0), at the time of epoch i.
std::string standing_sentences(const TracePoint& p, size_t i, double course) {
  const int32_t seconds = 12 * 3600 + static_cast<int32_t>(2 * i);
  char time[32];
  std::snprintf(time, sizeof time, "%02d%02d%02d.000", seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
  const std::string lat = degrees_minutes(p.lat, 2) + (p.lat >= 0 ? ",N" : ",S");
  const std::string lon = degrees_minutes(p.lon, 3) + (p.lon >= 0 ? ",E" : ",W");
  char rest[64];
  std::snprintf(rest, sizeof rest, ",0.00,%.2f,180326,,,A", course);
  return with_checksum(std::string("GPGGA,") + time + "," + lat + "," + lon + ",1,08,0.9,100.0,M,0.0,M,,") +
         with_checksum(std::string("GPRMC,") + time + ",A," + lat + "," + lon + rest);
}

int step_epoch(Engine* e, const std::string& sentences) {
  int result = 100;
  for (const std::string& line : lines_of(sentences)) {
    const int r = e->feed_line(line);
    if (r != 100) result = r;
  }
  return result;
}

class ReceiverLogs : public ::testing::TestWithParam<const char*> {};

// Every fix of a receiver log that the step accepts is published where the receiver
// put it; a log of a standing receiver is accepted fix by fix in the run mode that
// takes every fix.
TEST_P(ReceiverLogs, PublishedPositionsAreTheLogsFixes) {
  NAVI_REQUIRE_SHARED_DATA(GetParam());
  Engine e;
  e.state()->run_mode_byte = 2;
  int published = 0;
  for (const std::string& line : lines_of(read_file(navi_test::shared_data_path(GetParam())))) {
    const int r = e.feed_line(line);
    if (r != kLocStepDone) continue;
    ++published;
    const TmqGpsFix& fix = e.pushed();
    EXPECT_EQ(e.output().x, fix.x);
    EXPECT_EQ(e.output().y, fix.y);
    EXPECT_EQ(e.output().linkId, -1);
    EXPECT_EQ(e.output().speed, tmq_loc_GetSpeedMph(&fix));
  }
  // Logs with valid fixes publish; the log without a valid fix publishes nothing.
  if (std::string(GetParam()).find("beidou") == std::string::npos) {
    EXPECT_GT(published, 10);
  }
}

INSTANTIATE_TEST_SUITE_P(Logs, ReceiverLogs,
                         ::testing::Values("nmea/quectel-l76k-nmea.log", "nmea/sirfstarv-nmea.log",
                                           "nmea/beidou-bd.log", "nmea/nmea-fuzzy-cases.log"));

// A standing receiver in the ordinary run mode: its jitter never reaches the output.
TEST(LocStep, StandingReceiverIsNotPublished) {
  const char* kLog = "nmea/quectel-l76k-nmea.log";
  NAVI_REQUIRE_SHARED_DATA(kLog);
  Engine e;
  int done = 0, refused = 0;
  for (const std::string& line : lines_of(read_file(navi_test::shared_data_path(kLog)))) {
    const int r = e.feed_line(line);
    if (r == kLocStepDone) ++done;
    if (r == kLocStepNoMatch) ++refused;
  }
  EXPECT_EQ(done, 0);
  EXPECT_GT(refused, 100);
}

constexpr double kShiftIntoRegion = 100.0;

// The driven trace replayed as receiver output: after the first fixes every fix is
// accepted and published within a metre of the trace point.
TEST(LocStep, DrivenTraceIsFollowed) {
  NAVI_REQUIRE_SHARED_DATA("traces/andorra_for_map_matching.gpx");
  const std::vector<TracePoint> pts = read_trace(kShiftIntoRegion);
  ASSERT_GT(pts.size(), 15u);
  Engine e;
  int published = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const int r = step_epoch(&e, epoch_sentences(pts, i, true));
    if (i < 2) continue;  // the acceptance needs a track to compare with
    EXPECT_EQ(r, kLocStepDone) << "point " << i;
    const TracePoint got{e.output().y / 3600000.0, e.output().x / 3600000.0};
    EXPECT_LT(metres_between(got, pts[i]), 1.0) << "point " << i;
    // The heading is the ground direction of the fitted track (x and y scaled each by
    // its own factor): near the compass bearing of the last step driven.
    const double east = (pts[i].lon - pts[i - 1].lon) * std::cos(pts[i].lat * M_PI / 180.0);
    const double bearing = std::atan2(east, pts[i].lat - pts[i - 1].lat) * 180.0 / M_PI;
    const int16_t driven = static_cast<int16_t>(std::lround(bearing + 360.0) % 360);
    EXPECT_LE(std::abs(tmq_loc_AngleDiff(e.output().heading, driven)), 12) << "point " << i;
    ++published;
  }
  EXPECT_EQ(published, static_cast<int>(pts.size()) - 2);
}

// A step that comes late finds the last moving fix and the first standing one
// queued together. The vehicle is shown where it stopped, not at the fix before,
// and stays there while it stands:
//
//   ... o-----o-----o=====S        o fixes stepped one by one, = the last moving
//                         |        fix, S the receiver standing at its end; both
//                         shown    wait for one step
TEST(LocStep, LateStepShowsTheVehicleWhereItStopped) {
  NAVI_REQUIRE_SHARED_DATA("traces/andorra_for_map_matching.gpx");
  const std::vector<TracePoint> pts = read_trace(kShiftIntoRegion);
  ASSERT_GT(pts.size(), 15u);
  Engine e;
  const size_t last = pts.size() - 1;
  for (size_t i = 0; i < last; ++i) step_epoch(&e, epoch_sentences(pts, i, true));
  const TracePoint before{e.output().y / 3600000.0, e.output().x / 3600000.0};
  ASSERT_GT(metres_between(before, pts[last]), 5.0);
  e.set_late(true);
  step_epoch(&e, epoch_sentences(pts, last, true));
  for (size_t k = 1; k <= 3; ++k) step_epoch(&e, standing_sentences(pts[last], last + k, 0.0));
  EXPECT_EQ(e.step(), kLocStepDone);
  for (int k = 0; k < 3; ++k) {
    const TracePoint shown{e.output().y / 3600000.0, e.output().x / 3600000.0};
    EXPECT_LT(metres_between(shown, pts[last]), 1.0) << "step " << k;
    e.step();  // the standing fixes, one step after another
  }
}

// The receiver's road-level state carried by the sensor samples (1 or 2) is the
// side hint of the fix; a state of 0, or a fix without samples, gives none (-1).
TEST(LocStep, SideHintIsTheReceiversLevelState) {
  NAVI_REQUIRE_SHARED_DATA("traces/andorra_for_map_matching.gpx");
  const std::vector<TracePoint> pts = read_trace(kShiftIntoRegion);
  ASSERT_GT(pts.size(), 6u);
  struct Case {
    int16_t tag;  // -1: no samples
    int32_t hint;
  } cases[] = {{1, 1}, {2, 2}, {0, -1}, {-1, -1}};
  for (const Case& c : cases) {
    Engine e;
    for (size_t i = 0; i < 6; ++i) {
      if (c.tag >= 0) e.push_sample(10, 0, 1000, c.tag);
      step_epoch(&e, epoch_sentences(pts, i, true));
      EXPECT_EQ(e.state()->side_hint, c.hint) << "tag " << c.tag << ", epoch " << i;
    }
  }
}

// A straight drive to the north-east at 60 degrees north, where a degree of
// longitude is half as long as one of latitude: the published heading is the ground
// direction, 45 degrees, not the direction in map units.
TEST(LocStep, HeadingIsTheGroundDirectionAtHighLatitude) {
  std::vector<TracePoint> pts;
  constexpr double kStepMetres = 20.0;
  const double dlat = kStepMetres * M_SQRT1_2 / 111195.0;
  const double dlon = dlat / std::cos(60.0 * M_PI / 180.0);
  for (int i = 0; i < 12; ++i) pts.push_back({60.0 + i * dlat, 120.0 + i * dlon});
  Engine e;
  for (size_t i = 0; i < pts.size(); ++i) {
    const int r = step_epoch(&e, epoch_sentences(pts, i, true));
    if (i < 2) continue;
    ASSERT_EQ(r, kLocStepDone) << "point " << i;
    EXPECT_LE(std::abs(tmq_loc_AngleDiff(e.output().heading, 45)), 2) << "point " << i;
  }
}

// A GPS dropout on a straight stretch of the driven trace (points 3 to 6, bearings
// 122 to 127 degrees) with odometer pulses arriving between the fixes: the position
// moves on along the last heading by the pulses, and at the end of the dropout it
// lies near where the car really was. Without a calibrated gyro the heading is held,
// so a dropout in a bend would drift by the bend's angle.
TEST(LocStep, DropoutIsBridgedByOdometerPulses) {
  NAVI_REQUIRE_SHARED_DATA("traces/andorra_for_map_matching.gpx");
  const std::vector<TracePoint> pts = read_trace(kShiftIntoRegion);
  ASSERT_GT(pts.size(), 15u);
  constexpr size_t kFirstLost = 3, kLastLost = 6;
  constexpr double kMetresPerPulse = 0.182;  // the start factor before calibration
  Engine e;
  TmqLocOutput before{};
  for (size_t i = 0; i <= kLastLost; ++i) {
    if (i > 0) {
      const int32_t pulses = static_cast<int32_t>(std::lround(metres_between(pts[i - 1], pts[i]) / kMetresPerPulse));
      e.push_sample(pulses / 2, 0, 1000);
      e.push_sample(pulses - pulses / 2, 0, 1000);
    }
    const bool valid = i < kFirstLost;
    const int r = step_epoch(&e, epoch_sentences(pts, i, valid));
    if (i == kFirstLost - 1) before = e.output();
    if (!valid) {
      EXPECT_EQ(r, kLocStepDone) << "point " << i;
      EXPECT_EQ(e.state()->pos_mode, 4) << "a receiver without a fix still reports the GPS source";
      EXPECT_EQ(e.state()->gps_ready, 0);
    }
  }
  const TracePoint start{before.y / 3600000.0, before.x / 3600000.0};
  const TracePoint end{e.output().y / 3600000.0, e.output().x / 3600000.0};
  const double travelled = metres_between(pts[kFirstLost - 1], pts[kLastLost]);
  // The bridged position moved by about the distance driven ...
  EXPECT_NEAR(metres_between(start, end), travelled, 0.15 * travelled);
  // ... and ends near the true point: the error stays within a tenth of the way.
  EXPECT_LT(metres_between(end, pts[kLastLost]), 0.1 * travelled + 5.0);
}

// Start positions: the region's bounds are valid; a position outside it installs
// the default position, and the caller and the log both hear of it.
std::vector<std::string> g_log;
void capture(const char* line) { g_log.emplace_back(line); }

TEST(LocState, StartPositionOutsideTheRegionIsReported) {
  auto s = std::make_unique<TmqLocState>();
  struct Case {
    int32_t x, y;
    int expected;
  } cases[] = {
      {kLocRegionMinX, kLocRegionMinY, kLocStartOk},
      {kLocRegionMaxX, kLocRegionMaxY, kLocStartOk},
      {kLocRegionMinX - 1, 81000000, kLocStartOutsideRegion},
      {410000000, kLocRegionMaxY + 1, kLocStartOutsideRegion},
  };
  const TmqLocLogWriter old = tmq_loc_SetLogWriter(capture);
  for (const Case& c : cases) {
    g_log.clear();
    tmq_loc_Init(s.get());
    TmqLocInfo info{};
    info.x = info.fused_x = c.x;
    info.y = info.fused_y = c.y;
    info.gyro_scale = 1.5;
    TmqLocOutput out{};
    s->output_target = &out;
    EXPECT_EQ(tmq_loc_SetStartPosition(s.get(), &info), c.expected) << c.x << "," << c.y;
    const bool outside = c.expected == kLocStartOutsideRegion;
    EXPECT_EQ(out.x, outside ? kLocDefaultX : c.x);
    EXPECT_EQ(out.y, outside ? kLocDefaultY : c.y);
    bool logged = false;
    for (const std::string& l : g_log) logged |= l.find("outside the region") != std::string::npos;
    EXPECT_EQ(logged, outside);
  }
  tmq_loc_SetLogWriter(old);
}

TEST(LocState, StartCalibrationIsRepairedGroupByGroup) {
  auto s = std::make_unique<TmqLocState>();
  struct Case {
    double gyro_scale, metres_per_pulse;
    bool gyro_kept, odo_kept;
  } cases[] = {{1.5, 0.2, true, true}, {2.0, 0.2, false, true}, {0.1, 5.0, false, false}, {1.0, 0.0, true, false}};
  for (const Case& c : cases) {
    tmq_loc_Init(s.get());
    TmqLocInfo info{};
    info.x = info.fused_x = kLocDefaultX;
    info.y = info.fused_y = kLocDefaultY;
    info.gyro_zero = 0.3;
    info.gyro_scale = c.gyro_scale;
    info.odo_metres_per_pulse = c.metres_per_pulse;
    info.odo_units_per_pulse = 7.0;
    tmq_loc_SetStartPosition(s.get(), &info);
    TmqLocInfo back{};
    tmq_loc_GetLocateInfo(s.get(), &back);
    EXPECT_EQ(back.gyro_scale, c.gyro_kept ? c.gyro_scale : 1.0);
    EXPECT_EQ(back.gyro_zero, c.gyro_kept ? 0.3 : 0.0);
    EXPECT_EQ(back.odo_units_per_pulse, c.odo_kept ? 7.0 : 0.0);
  }
}

TEST(LocState, SettersKeepOutOfRangeValues) {
  auto s = std::make_unique<TmqLocState>();
  tmq_loc_Init(s.get());
  tmq_loc_SetCounterLimit(s.get(), 999);
  EXPECT_EQ(s->redeliver_interval, 999);
  tmq_loc_SetCounterLimit(s.get(), 1000);
  EXPECT_EQ(s->redeliver_interval, 0);
  tmq_loc_SetScaledPair(s.get(), -1, 50);
  EXPECT_EQ(s->reroute_far, 2400);
  EXPECT_EQ(s->reroute_near, 1600);
  tmq_loc_SetFactorPair(s.get(), 1.0, 0.5);
  EXPECT_EQ(s->gyro_gain_floor, 0.01);
  EXPECT_EQ(s->odo_base_gain, 0.5);
  s->speed_count = 1;
  s->speed_index = 5;
  EXPECT_EQ(tmq_loc_GetCurrentSpeed(s.get()), 0);
}

// The output record's status word: reroute after four off-route outputs in the
// locked state (or three tracked fixes), the distance band, and lock mode 4.
TEST(LocOutput, RerouteBit) {
  auto s = std::make_unique<TmqLocState>();
  tmq_loc_Init(s.get());
  TmqLocOutput out{};
  s->output_target = &out;
  s->match_link = 7;
  s->match_cell = 3;
  s->matching_state = kMatchLocked;
  s->match_kind = 48;
  s->reroute_count = 0;
  for (int i = 0; i < 4; ++i) {
    tmq_loc_GetLocateOutput(s.get());
    EXPECT_EQ(out.status & kOutReroute, 0u) << i;
  }
  tmq_loc_GetLocateOutput(s.get());
  EXPECT_NE(out.status & kOutReroute, 0u);
  EXPECT_EQ((out.status & kOutKindMask) >> kOutKindShift, 3u);
  EXPECT_EQ((out.status & kOutStateMask) >> kOutStateShift, 2u);
  s->lock_mode = 4;
  tmq_loc_GetLocateOutput(s.get());
  EXPECT_EQ(out.status & kOutReroute, 0u);
  s->lock_mode = -1;
  s->reroute_count = 0;
  s->kind_distance = s->reroute_far;  // reaching the far limit counts
  tmq_loc_GetLocateOutput(s.get());
  EXPECT_NE(out.status & kOutReroute, 0u);
  s->match_link = -1;
  tmq_loc_GetLocateOutput(s.get());
  EXPECT_EQ(out.status & kOutKindMask, 0u);
  EXPECT_EQ(s->match_kind, 0);
}

// Modes of the fix flags, and the GPS acceptance thresholds.
TEST(RunMode, ModesAndStandingJump) {
  const struct {
    uint32_t flags;
    int32_t mode;
  } modes[] = {{0, 0}, {2, 0}, {4, 0}, {1, 1}, {3, 2}, {5, 3}, {7, 4}, {6, 5}};
  for (const auto& m : modes) {
    TmqGpsFix fix{};
    fix.flags = m.flags;
    EXPECT_EQ(tmq_loc_GetPosMode(&fix), m.mode) << m.flags;
  }
  auto s = std::make_unique<TmqLocState>();
  tmq_loc_Init(s.get());
  s->ref_x = 400000000;
  s->ref_y = 80000000;
  TmqGpsFix fix{};
  fix.speed = static_cast<int32_t>(1999 / 0.5144444444444444) + 1;  // 1999 metres per hour
  ASSERT_EQ(tmq_loc_GetSpeedMph(&fix), 1999);
  fix.x = s->ref_x + 70;
  fix.y = s->ref_y;
  EXPECT_EQ(tmq_loc_IsStandingJump(s.get(), &fix), 1);
  fix.x = s->ref_x + 69;
  EXPECT_EQ(tmq_loc_IsStandingJump(s.get(), &fix), 0);
}

}  // namespace

namespace {

// Queues one sensor sample as the head unit's plug-in does.
void push_sample(TmqLocInputState* input, const TmqSensorSample& sample) {
  TmqLocInput in{};
  in.kind = kLocInputSensor;
  std::memcpy(in.payload, &sample, sizeof sample);
  tmq_hc_loc_PushInput(input, &in, nullptr);
}

// Sensor batches with a calibrated odometer (1 m per pulse): the sensor speed, the
// standing rule for implausible speeds, the invalid-pulse fault and the batch tag.
TEST(SensorStep, BatchTotals) {
  struct Sample {
    int32_t pulses;
    int16_t flags;
    int16_t tag;
  };
  struct Case {
    const char* name;
    std::vector<Sample> samples;
    int32_t speed;  // metres per hour, -1 standing (speed unchanged)
    int32_t pulses;
    int16_t tag;
    int16_t odo_fault;
  } cases[] = {
      {"moving", {{10, 0, 5}, {10, 0, 5}}, 36000, 20, 5, 0},
      {"implausibly fast", {{100, 0, 0}, {100, 0, 0}}, -1, 0, 0, 0},
      {"tags 5 5 0 7", {{1, 0, 5}, {1, 0, 5}, {1, 0, 0}, {1, 0, 7}}, 3600, 4, 0, 0},
      {"tags 0 5", {{1, 0, 0}, {1, 0, 5}}, 3600, 2, 5, 0},
      // A pulse count marked invalid raises the odometer fault, which stops the odometer.
      {"invalid pulses", {{10, kSensorPulsesInvalid, 0}, {10, 0, 0}}, -1, 10, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = std::make_unique<TmqLocState>();
    tmq_loc_Init(s.get());
    TmqLocInputState input;
    ASSERT_EQ(tmq_hc_loc_InputInit(&input, true), 0);
    tmq_loc_SetQueue(s.get(), &input.sensorQueue, 1);
    s->odo_cal_started = 1;
    s->odo_cal_trusted = 1;
    s->cal.odo_metres_per_pulse = 1.0;
    s->fusion.cal = s->cal;
    s->speed_mph = -1;
    for (const Sample& x : c.samples) {
      TmqSensorSample sample{};
      sample.pulses = x.pulses;
      sample.flags = x.flags;
      sample.mode = x.tag;
      sample.intervalMs = 1000;
      push_sample(&input, sample);
    }
    TmqGpsFix fix{};
    fix.flags = kFixNoValid;
    EXPECT_EQ(tmq_loc_SensorStep(s.get(), &fix), 1);
    EXPECT_EQ(s->speed_mph, c.speed);
    EXPECT_EQ(s->fusion.batchPulses, c.pulses);
    EXPECT_EQ(s->fusion.batchTag, c.tag);
    EXPECT_EQ(s->fusion.sensorState, c.tag);  // the fix's sensor state
    EXPECT_EQ(s->odo_fault, c.odo_fault);
    // An empty queue with nothing carried takes nothing.
    EXPECT_EQ(tmq_loc_SensorStep(s.get(), &fix), 0);
    tmq_hc_loc_InputRelease(&input);
  }
}

// The batch's mean heading is the circular mean of the sample headings: the
// dead-reckoning heading turned by each sample's gyro turn, wrapping at north.
TEST(SensorStep, BatchMeanHeadingFollowsTheGyroAcrossNorth) {
  struct Case {
    const char* name;
    double start;                // dead-reckoning heading, degrees
    std::vector<int32_t> gyro;   // raw values, 100 = 1 degree
    std::vector<int16_t> flags;  // per sample
    int32_t mean;                // tenths of a degree
  } cases[] = {
      {"straight", 90, {0, 0, 0}, {0, 0, 0}, 900},
      {"turning left through north", 355, {0, 1000}, {0, 0}, 0},
      {"turning right through north", 5, {0, -1000}, {0, 0}, 0},
      {"invalid gyro keeps the heading", 100, {1000, 1000}, {0, kSensorGyroInvalid}, 1100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = std::make_unique<TmqLocState>();
    tmq_loc_Init(s.get());
    TmqLocInputState input;
    ASSERT_EQ(tmq_hc_loc_InputInit(&input, true), 0);
    tmq_loc_SetQueue(s.get(), &input.sensorQueue, 1);
    s->fusion.cal.gyro_zero = 0;
    s->fusion.cal.gyro_scale = 1.0;
    s->fusion.dr.poses[kPoseDr].heading = c.start;
    for (size_t i = 0; i < c.gyro.size(); ++i) {
      TmqSensorSample sample{};
      sample.gyro = c.gyro[i];
      sample.pulses = 1;
      sample.flags = c.flags[i];
      sample.intervalMs = 1000;
      push_sample(&input, sample);
    }
    TmqGpsFix fix{};
    fix.flags = kFixNoValid;
    ASSERT_EQ(tmq_loc_SensorStep(s.get(), &fix), 1);
    EXPECT_EQ(s->fusion.batchMeanHeading, c.mean);
    // Without a step history the change is measured from this batch itself.
    EXPECT_EQ(s->fusion.batchHeadingChange, 0);
    tmq_hc_loc_InputRelease(&input);
  }
}

}  // namespace
