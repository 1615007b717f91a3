// A GPS input record as the receiver reader queues it: one fix at (x, y) map
// units, heading east, with its UTC time hhmmss on 6 March 2026.
#pragma once

#include <cstdint>
#include <cstring>

#include "loc/engine/loc_state.h"
#include "loc/gps_records.h"
#include "loc/module/loc_input.h"

namespace navi_test {

inline TmqLocInput gps_input(int32_t x, int32_t y, int32_t utc, int32_t knots3600 = 36000, int16_t sats = 8,
                             int16_t course = 90) {
  TmqGpsFix fix = {};
  fix.x = x;
  fix.y = y;
  fix.utcTime = utc;
  fix.speed = knots3600;
  fix.course = course;  // compass degrees
  fix.satellites = sats;
  fix.flags = kFixGps;
  TmqLocInput in = {};
  in.satellites = sats;
  in.valid = 1;
  in.time = {2026,
             3,
             6,
             14,
             static_cast<uint16_t>(utc / 10000),
             static_cast<uint16_t>(utc / 100 % 100),
             static_cast<uint16_t>(utc % 100),
             0};
  in.kind = kLocInputGps;
  std::memcpy(in.payload, &fix, sizeof fix);
  return in;
}

}  // namespace navi_test
