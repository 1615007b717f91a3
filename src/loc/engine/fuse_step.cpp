// Per-fix fusion step.
#include "loc/engine/fuse_step.h"

#include <cmath>

#include "loc/engine/loc_log.h"
#include "loc/engine/loc_state.h"
#include "loc/geometry/loc_geometry.h"

namespace {

constexpr double kMphToKnotsX3600 = 36 * 0.05399568034557235;

bool InRegion(int32_t x, int32_t y) {
  return x >= kLocRegionMinX && x <= kLocRegionMaxX && y >= kLocRegionMinY && y <= kLocRegionMaxY;
}

int16_t Course0To359(double degrees) {
  int v = static_cast<int>(degrees) % 360;
  if (v < 0) v += 360;
  return static_cast<int16_t>(v);
}

}  // namespace

int tmq_loc_FuseStep(TmqLocState* s, TmqGpsFix* fix) {
  TmqLocKf& kf = s->kf;
  kf.ux = s->units_per_metre_x;
  kf.uy = s->units_per_metre_y;
  const int32_t v = static_cast<int32_t>(fix->speed * 0.5144444444444444);
  if (s->gps_ready) {
    kf.poorFixes = 0;
    s->detail.distance_sum = 0;
    s->detail.pulse_sum = 0;
  } else if (kf.flags & kKfPartner) {
    fix->satellites = 0;
    fix->speed = 0;
  }
  s->detail.fix_speed = 0;
  s->detail.fix_course = -1;
  s->odo_ok = tmq_loc_IsOdometerCalibrated(s, s->cal.odo_metres_per_pulse);
  if ((kf.flags & kKfEnabled) == 0) {
    s->fusionActive = 1;
    kf.flags &= ~0x60u;
  } else if (s->fusionActive) {
    const int32_t t = tmq_loc_HhmmssDiff(kf.lastTime / 1000, s->fix_time / 1000);
    if (t > 0 && t != kf.dtA) {
      kf.dtA = t;
      const uint32_t partner = kf.flags & kKfPartner;
      kf.flags &= ~kKfPartner;
      tmq_loc_KfSetup(&kf);
      kf.flags |= partner;
    }
    kf.lastTime = s->fix_time;
  }
  kf.fixSource = 0;
  int result = kFuseOk;
  const TmqLocPose& dr = s->step_snapshot.dr.poses[0];
  if (s->fusionActive == 0) {
    kf.lastTime = s->fix_time;
    if (fix->satellites >= 4 && v > 100) {
      kf.initCount += 1;
      if (kf.initCount >= 3) {
        const double rate = v / 3600.0;
        const double c = fix->course * kLocRadPerDeg;
        const double x0[6] = {static_cast<double>(fix->x), kf.ux * rate * std::cos(c), 0,
                              static_cast<double>(fix->y), kf.uy * rate * std::sin(c), 0};
        double p0[36] = {};
        for (int i = 0; i < 6; ++i) p0[i * 7] = 30;
        const uint32_t partner = kf.flags & kKfPartner;
        kf.flags |= kKfPartner | kKfGpsUpdates;
        tmq_loc_KfInit(&kf, x0, 6, p0, 6);
        s->fusionActive = 1;
        kf.flags = (kf.flags & ~(kKfGpsUpdates | kKfPartner)) | partner;
        kf.badFixes = 0;
        kf.initCount = 0;
      }
    } else if (!(fix->satellites >= 3 && s->gps_ready)) {
      kf.gpsFilter.updates = 0;
      s->restart_hint = 1;
      kf.poorFixes += 1;
    }
    s->straight_ref_heading = s->anchor_ref_heading = -1;
  } else if (v > 500 && v < 300000 && fix->x > 0 && fix->y > 0) {
    if (!InRegion(fix->x, fix->y)) {
      // The filter works anywhere; the caller learns that the fix lies outside the
      // region positioning is built for.
      tmq_loc_LogNull("Time=%d,[tmq_loc_FuseStep] fix X=%d,Y=%d outside the region", s->fix_time / 1000, fix->x,
                      fix->y);
      result = kFuseOutsideRegion;
    }
    kf.badFixes = 0;
    kf.lastRate = static_cast<int32_t>((kf.ux + kf.uy) / 2) * v / 3600.0;
    kf.lastSpeedMps = v / 3600.0;
    kf.lastX = fix->x;
    kf.lastY = fix->y;
    kf.lastCourse = fix->course;
    if (kf.flags & kKfEnabled) {
      const TmqMatrix z = tmq_loc_KfMeasurement(&kf, fix);
      kf.flags |= kKfGpsUpdates;
      tmq_loc_KfSetNoise(&kf, fix);
      tmq_loc_KfPredictUpdate(&kf, z);
      tmq_loc_KfFuseOutput(&kf, dr.x, dr.y, dr.heading, s->fusion.sensorSpeed, s->sensor_bit5 != 0);
      if ((kf.flags & kKfPartner) || kf.gpsFilter.updates >= kFuseSettledUpdates) {
        fix->x = kf.outX;
        fix->y = kf.outY;
        fix->speed = static_cast<int32_t>(kf.outSpeed * kMphToKnotsX3600);
        fix->course = Course0To359(kf.outHeading);
        s->detail.fix_speed = fix->speed;
        s->detail.fix_course = fix->course;
        if (s->matrix_snapshot_flag == 0) tmq_loc_KfSyncPartner(&kf);
      }
    }
    if (fix->satellites >= 3 && s->gps_ready) {
      if (kf.holdCount > 0) kf.holdCount -= 1;
    } else if ((kf.flags & kKfPartner) == 0 && kf.lastRate >= 150 && kf.holdCount < 3) {
      kf.holdCount += 1;
      s->gps_ready = 1;
      fix->satellites = 4;
    }
  } else if (!(fix->satellites >= 3 && s->gps_ready)) {
    kf.flags &= ~kKfGpsUpdates;
    kf.badFixes += 1;
    if ((kf.badFixes > 3 && (kf.flags & kKfPartner) == 0) || kf.holdCount >= 3) {
      s->fusionActive = 0;
      kf.badFixes = 0;
      s->matrix_snapshot_flag = 0;
      kf.lastRate = kf.lastSpeedMps = 0;
      kf.initCount = 0;
      kf.gpsFilter.updates = 0;
    } else if ((kf.flags & kKfPartner) == 0 && kf.lastRate >= 150 && s->road_follow_ended == 0) {
      if (s->matching_state == kMatchUnlocked || s->matching_state == 0) return result;
      // Carried forward by one second along the last good course (degrees), each
      // axis moved by its own map units per metre.
      const double c = kf.lastCourse * kLocRadPerDeg;
      kf.lastX = static_cast<int32_t>(std::cos(c) * kf.lastSpeedMps * kf.ux + kf.lastX);
      kf.lastY = static_cast<int32_t>(std::sin(c) * kf.lastSpeedMps * kf.uy + kf.lastY);
      fix->x = kf.lastX;
      fix->y = kf.lastY;
      fix->speed = static_cast<int32_t>(static_cast<int32_t>(kf.lastSpeedMps * 3600) * kMphToKnotsX3600);
      fix->course = Course0To359(kf.lastCourse);
      s->gps_ready = 1;
      fix->satellites = 4;
      kf.fixSource = 2;
      s->pos_mode = 1;
    }
    kf.gpsFilter.updates = 0;
    s->straight_ref_heading = s->anchor_ref_heading = -1;
    s->restart_hint = 1;
    kf.poorFixes += 1;
  }
  s->detail.fusionPoorFixes = kf.poorFixes;
  if (s->pos_mode == 4 || s->pos_mode == 5) {
    if (s->sensor_bit5 && s->gps_ready) return result;
    s->gyro_ok = tmq_loc_IsGyroCalibrated(s);
    if (s->gyro_ok == 1) {
      fix->course = Course0To359(dr.heading);
      kf.outHeading = fix->course;
      s->detail.fix_course = fix->course;
    }
    if (s->odo_ok && s->gyro_ok && (kf.flags & kKfPartner)) {
      fix->x = static_cast<int32_t>(dr.x);
      fix->y = static_cast<int32_t>(dr.y);
      fix->speed = static_cast<int32_t>(s->fusion.sensorSpeed * kMphToKnotsX3600);
      kf.outX = fix->x;
      kf.outY = fix->y;
      kf.outHeading = fix->course;
      kf.fixSource = 1;
      kf.flags = (kf.flags & ~kKfBlendMask) | (10u << kKfBlendShift);
      s->detail.fix_speed = fix->speed;
      s->detail.fix_course = fix->course;
    }
  }
  return result;
}
