// Step history and reference fix.
#include "loc/track/step_history.h"

#include <cmath>
#include <cstring>

#include "loc/geometry/loc_geometry.h"

namespace {

constexpr int32_t kFilterSettledFixes = 20;
constexpr int32_t kFilterSpeedMin = 500;      // metres per hour
constexpr int32_t kFilterSpeedMax = 300000;
constexpr double kKnotsX3600ToMetresPerHour = 0.5144444444444444;

bool current(const TmqLocStepHistory* h) { return h != nullptr && h->stepCount >= 1 && h->stepCount <= kStepHistoryMax; }

// The step's own position and heading and those of its reference.
void set_positions(TmqLocStepEntry& e, int32_t x, int32_t y, double heading, int32_t ref_x, int32_t ref_y,
                   double ref_heading) {
  e.x = x;
  e.y = y;
  e.heading = static_cast<int16_t>(heading);
  e.refX = ref_x;
  e.refY = ref_y;
  e.refHeading = static_cast<int16_t>(ref_heading);
}

}  // namespace

void tmq_loc_StepInit(TmqLocStepHistory* h) {
  if (h != nullptr) *h = TmqLocStepHistory();
}

void tmq_loc_StepPush(TmqLocStepHistory* h) {
  if (h == nullptr) return;
  if (h->stepCount >= kStepHistoryMax) {
    std::memmove(&h->entries[1], &h->entries[2], sizeof(TmqLocStepEntry) * (kStepHistoryMax - 1));
    h->stepCount = kStepHistoryMax - 1;
    for (int16_t& m : h->marks) m = m > 0 ? static_cast<int16_t>(m - 1) : m;  // -1 (none) stays
  }
  int count = h->stepCount + 1;
  if (count <= 0) count = 1;
  if (count > kStepHistoryMax) count = kStepHistoryMax;
  h->stepCount = static_cast<int16_t>(count);
  h->entries[count] = TmqLocStepEntry{};
}

void tmq_loc_StepRecord(TmqLocStepHistory* h, int32_t x, int32_t y, double heading, int32_t ref_x, int32_t ref_y,
                        double ref_heading, double gyro_turn, int16_t pulses, double sensor_a, double sensor_b) {
  if (!current(h)) return;
  TmqLocStepEntry& e = h->entries[h->stepCount];
  set_positions(e, x, y, heading, ref_x, ref_y, ref_heading);
  e.gyroTurn = gyro_turn;
  e.pulses = pulses;
  e.sensorA = sensor_a;
  e.sensorB = sensor_b;
}

void tmq_loc_StepMatchUpdate(TmqLocStepHistory* h, int32_t x, int32_t y, double heading, int32_t ref_x,
                             int32_t ref_y, double ref_heading, double turn_add, int16_t pulses_add,
                             double sensor_a) {
  if (!current(h)) return;
  TmqLocStepEntry& e = h->entries[h->stepCount];
  set_positions(e, x, y, heading, ref_x, ref_y, ref_heading);
  e.gyroTurn += turn_add;
  e.pulses = static_cast<int16_t>(e.pulses + pulses_add);
  e.sensorA = sensor_a;
}

int tmq_loc_GetRefFix(const TmqLocRefInputs& in, TmqLocRefFix* out) {
  if (!in.gpsReady || out == nullptr) return -1;
  const int32_t gps_speed = static_cast<int32_t>(in.gpsSpeed * kKnotsX3600ToMetresPerHour);
  if (in.fusionActive && in.fusionFixCount >= kFilterSettledFixes && gps_speed > kFilterSpeedMin &&
      gps_speed < kFilterSpeedMax && in.unitsPerMetreX > 0 && in.unitsPerMetreY > 0) {
    // Rates in metres per second, each axis by its own scale.
    const double vx = in.filter[1] / in.unitsPerMetreX;
    const double vy = in.filter[3] / in.unitsPerMetreY;
    out->x = static_cast<int32_t>(in.filter[0]);
    out->y = static_cast<int32_t>(in.filter[2]);
    out->heading = static_cast<int32_t>(tmq_loc_VectorAngleD(vx, vy) * (180.0 / M_PI) + 1e-7) % 360;
    out->speed = static_cast<int32_t>(std::sqrt(vx * vx + vy * vy) * 3600);
    return 0;
  }
  out->x = in.gpsX;
  out->y = in.gpsY;
  out->heading = in.gpsHeading;
  out->speed = gps_speed;
  return 0;
}
