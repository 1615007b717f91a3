// Sensor step: the samples of one fix summed, the sensor speed derived and the
// dead-reckoning poses advanced, sample by sample while turning.
#include <cmath>
#include <cstring>

#include "loc/engine/loc_state.h"
#include "loc/engine/loc_step.h"
#include "loc/geometry/loc_geometry.h"
#include "loc/track/step_analysis.h"

namespace {

// Takes the carried and newly queued samples as one batch and derives pulse, gyro and time sums, a
// speed, a mean heading and advanced dead-reckoning poses from them. tmq_loc_SensorStep decodes
// the buffer through SampleAt, which finds each sample 4 bytes into its slot: one pass sums, and a
// second pass moves the poses when the batch turns. The fusion state is edited in
// s->sensor_snapshot and copied to s->fusion at the end, while speed, distance totals and fault
// marks go straight into s.
TmqSensorSample SampleAt(const TmqLocState* s, int i) {
  TmqSensorSample sample;
  std::memcpy(&sample, s->sensor_buffer[i] + 4, sizeof(sample));
  return sample;
}

}  // namespace

int tmq_loc_SensorStep(TmqLocState* s, const TmqGpsFix* fix) {
  s->sensor_snapshot = s->fusion;
  s->last_batch_distance = 0;
  int taken = 0;
  if (s->sensor_queue != nullptr) {
    // Carried samples sit at the front, so the pop may fill just the slots behind them; afterwards
    // wanted is read as the number taken.
    int wanted = kLocSensorBuffer - s->carry_count;
    if (tmq_loc_FifoPopAll(s->sensor_queue, s->sensor_buffer[s->carry_count], &wanted, 1) == 0) taken = wanted;
  }
  // With no samples s->fusion stays as it was, though last_batch_distance is already 0.
  if (taken == 0 && s->carry_count == 0) return 0;
  const int count = taken + s->carry_count;
  s->carry_count = 0;
  TmqLocFusion& snap = s->sensor_snapshot;
  const TmqLocCalibration& cal = snap.cal;
  int32_t pulses = 0, gyro = 0;
  double interval = 0;
  int16_t reverse = 0, tag = 0;
  double heading = snap.dr.poses[kPoseDr].heading;
  for (int i = 0; i < count; ++i) {
    const TmqSensorSample r = SampleAt(s, i);
    s->sample_flags = r.flags;
    if ((r.flags & kSensorStartMark) != 0 && s->step_count <= 5) s->early_sensor_flag = 1;
    if ((r.flags & kSensorPulsesInvalid) != 0) {
      s->odo_fault = 1;
    } else {
      pulses += r.pulses;
    }
    if ((r.flags & kSensorGyroInvalid) != 0) {
      s->gyro_fault = 1;
    } else {
      gyro += r.gyro;
      heading += tmq_loc_GyroRate(r.gyro, cal.gyro_zero, cal.gyro_scale);
    }
    // Wraps into [0, 360): -30 becomes 330 and 725 becomes 5.
    heading -= 360.0 * std::floor(heading / 360.0);
    s->sample_headings[i] = heading * 10.0;
    s->sensor_bit5 = (r.flags & kSensorModeFlag) != 0 ? 1 : 0;
    interval += static_cast<double>(r.intervalMs);
    reverse = r.lastValue;
    // Samples of mode 0 have no say: 0, 1, 0 gives tag 1, while a final 2 after a 1 clears it to
    // 0.
    if (tag == 0) {
      tag = r.mode;
    } else if (r.mode != 0 && r.mode != tag) {
      tag = 0;
    }
  }
  int32_t mean_heading = tmq_loc_MeanHeading(s, count);
  s->odo_ok = tmq_loc_IsOdometerCalibrated(s, cal.odo_metres_per_pulse);
  int16_t direction = reverse != 0 ? -1 : 1;
  bool standing = false;
  if (s->odo_ok && interval > 0) {
    const double turn = tmq_loc_GyroRate(gyro, cal.gyro_zero, cal.gyro_scale);
    const double d = tmq_loc_PulseDistance(pulses, cal.odo_metres_per_pulse);
    // Metres over milliseconds become metres per hour: 10 m in 1000 ms give 36000.
    const int32_t v = static_cast<int32_t>(d / interval * 1000 * 3600);
    snap.sensorSpeed = v;
    if (v >= 200000) {
      // 200 km/h or more from the pulses is not believable: nothing moves.
      standing = true;
      // The zeroed sums keep the refused batch out of the running pulse and gyro totals below.
      pulses = gyro = mean_heading = 0;
    } else {
      s->speed_mph = v;
      s->abs_turn_sum += std::fabs(turn);
      // The totals take whole metres, so 12.7 adds 12; detail.distance_sum keeps the fraction.
      const int32_t k = static_cast<int32_t>(d);
      s->dist_total_a += k;
      s->dist_total_b += k;
      s->dist_total_c += k;
      s->last_batch_distance = k;
      if (v > 0) s->moving_time_total += static_cast<int32_t>(interval);
      s->detail.distance_sum += d;
      s->detail.pulse_sum += pulses;
    }
  }
  if (!standing) {
    const bool gyro_ok = tmq_loc_IsGyroCalibrated(s) != 0;
    const double turn = tmq_loc_GyroRate(gyro, cal.gyro_zero, cal.gyro_scale);
    const double d = tmq_loc_PulseDistance(pulses, cal.odo_metres_per_pulse);
    // Past one degree of turn with movement, the poses follow the samples one by one, because a
    // single move with the summed turn would lose the shape of the curve. Invalid readings count
    // as zero, as they do in the sums.
    if (std::fabs(turn) > 1.0 && pulses != 0) {
      for (int i = 0; i < count; ++i) {
        const TmqSensorSample r = SampleAt(s, i);
        const int32_t g = (r.flags & kSensorGyroInvalid) != 0 ? 0 : r.gyro;
        const int32_t p = (r.flags & kSensorPulsesInvalid) != 0 ? 0 : r.pulses;
        tmq_loc_DrAdvancePoses(&snap.dr, gyro_ok, s->odo_ok != 0, tmq_loc_GyroRate(g, cal.gyro_zero, cal.gyro_scale),
                               tmq_loc_PulseDistance(p, cal.odo_metres_per_pulse), r.intervalMs,
                               r.lastValue != 0 ? -1 : 1);
      }
    } else {
      tmq_loc_DrAdvancePoses(&snap.dr, gyro_ok, s->odo_ok != 0, turn, d, interval, direction);
    }
  }
  const int32_t heading_change = tmq_loc_StepHeadingChange(s, mean_heading);
  const TmqSensorSample last = SampleAt(s, count - 1);
  // The poses have already moved by now, so this changes just the recorded batchDirection.
  if ((last.flags & 0x1) != 0) direction = 1;
  if (s->gyro_fault) s->gyro_cal_started = 0;
  if (s->sensor_bit5) {
    // Both copies need the neutral scale: snap.cal goes back into s->fusion, and s->cal is held
    // separately.
    snap.cal.gyro_scale = 1.0;
    s->gyro_quality = 0;
    s->cal.gyro_scale = 1.0;
  }
  if (s->odo_fault) s->odo_cal_started = 0;
  snap.pulseCount += pulses;
  snap.gyroSum += gyro;
  snap.batchPulses = pulses;
  snap.batchDirection = direction;
  snap.batchGyro = gyro;
  snap.batchMeanHeading = mean_heading;
  snap.batchHeadingChange = static_cast<int16_t>(heading_change);
  snap.batchTag = tag;
  // The receiver's road-level state (0 none, 1 or 2) of the batch is the sensor
  // state of this fix: it is the side hint of the crossing choice.
  snap.sensorState = tag;
  // Without a calibrated odometer, pose 0 is restarted from the position and course of the fix,
  // unless the fix carries kFixNoValid.
  if (s->odo_ok == 0 && (fix->flags & kFixNoValid) == 0) {
    const int16_t math = tmq_loc_CompassToMath(fix->course);
    TmqLocPose& pose = snap.dr.poses[0];
    tmq_loc_PoseSeed(&pose, fix->x, fix->y, math);
    pose.bearing = math;
  }
  s->fusion = snap;
  return 1;
}
