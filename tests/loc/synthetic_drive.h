// Synthetic drives for the dead-reckoning tests: a path drawn as straights and
// arcs is driven at a constant speed, and the receiver's fixes (1 Hz) and the
// head unit's gyro and odometer samples (10 Hz) are derived from it with a chosen
// pulses-per-metre figure and gyro scale. Positions use a spherical earth, on
// purpose independent of the system's own latitude-band scale.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "loc/gps_records.h"

namespace drive {

constexpr double kMetresPerDegree = 111194.9266;
constexpr double kPi = 3.14159265358979323846;

// One piece of the path: a straight (turn 0) or an arc turning by `turn` degrees
// (counter-clockwise positive) over `length` metres. gps: whether the receiver has
// a fix while the piece is driven.
struct Piece {
  double length;
  double turn;
  bool gps = true;
};

struct Sensors {
  double pulses_per_metre = 5.0;
  double gyro_scale = 1.0;  // the factor that turns counts x 0.01 into degrees
  double gps_noise = 0.0;   // metres, uniform in +-noise on each axis
};

struct Epoch {
  std::vector<TmqSensorSample> samples;  // the samples since the previous fix
  TmqGpsFix fix{};
  double east = 0, north = 0;  // true position, metres from the start
  double heading = 0;          // true ground heading, degrees counter-clockwise from east
  double lat = 0, lon = 0;     // true position, degrees
  bool gps = true;
};

inline int32_t ToUnits(double degrees) { return static_cast<int32_t>(std::lround(degrees * 3600000.0)); }

// Drives the pieces at `speed` metres per second from (lat0, lon0) heading
// `heading0` (degrees, counter-clockwise from east), one epoch per second.
inline std::vector<Epoch> Drive(const std::vector<Piece>& pieces, double speed, double lat0, double lon0,
                                double heading0, const Sensors& sensors) {
  std::vector<Epoch> out;
  double e = 0, n = 0, h = heading0;
  double pulse_carry = 0, gyro_carry = 0;
  uint32_t noise_state = 12345;
  auto noise = [&] {
    noise_state = noise_state * 1103515245u + 12345u;
    return ((noise_state >> 8) / 16777216.0 * 2 - 1) * sensors.gps_noise;
  };
  int32_t last_good_x = ToUnits(lon0), last_good_y = ToUnits(lat0);
  Epoch epoch;
  int sample_in_second = 0, second = 0;
  constexpr double kDt = 0.1;
  for (const Piece& p : pieces) {
    const int steps = static_cast<int>(std::lround(p.length / (speed * kDt)));
    const double turn_per_step = steps > 0 ? p.turn / steps : 0;
    for (int i = 0; i < steps; ++i) {
      const double mid = (h + turn_per_step / 2) * kPi / 180;
      e += speed * kDt * std::cos(mid);
      n += speed * kDt * std::sin(mid);
      h += turn_per_step;
      TmqSensorSample s{};
      pulse_carry += speed * kDt * sensors.pulses_per_metre;
      s.pulses = static_cast<int32_t>(pulse_carry);
      pulse_carry -= s.pulses;
      gyro_carry += turn_per_step * 100.0 / sensors.gyro_scale;
      s.gyro = static_cast<int32_t>(std::lround(gyro_carry));
      gyro_carry -= s.gyro;
      s.intervalMs = 100;
      epoch.samples.push_back(s);
      if (++sample_in_second < 10) continue;
      sample_in_second = 0;
      ++second;
      const double lat = lat0 + n / kMetresPerDegree;
      const double lon = lon0 + e / (kMetresPerDegree * std::cos(lat * kPi / 180));
      epoch.east = e;
      epoch.north = n;
      epoch.heading = std::fmod(std::fmod(h, 360.0) + 360.0, 360.0);
      epoch.lat = lat;
      epoch.lon = lon;
      epoch.gps = p.gps;
      TmqGpsFix& f = epoch.fix;
      const int t = 100000 + second;  // 10:00:00 onwards
      f.utcTime = (t / 3600) * 10000 + (t / 60 % 60) * 100 + t % 60;
      if (p.gps) {
        const double ne = noise(), nn = noise();
        f.x = ToUnits(lon + ne / (kMetresPerDegree * std::cos(lat * kPi / 180)));
        f.y = ToUnits(lat + nn / kMetresPerDegree);
        last_good_x = f.x;
        last_good_y = f.y;
        f.speed = static_cast<int32_t>(std::lround(speed * 3600 / 0.5144444444444444));
        int compass = static_cast<int>(std::lround(90 - epoch.heading)) % 360;
        f.course = static_cast<int16_t>(compass < 0 ? compass + 360 : compass);
        f.satellites = 8;
        f.flags = 0x1;
      } else {
        // A receiver without a fix repeats its last position and reports no speed.
        f.x = last_good_x;
        f.y = last_good_y;
        f.flags = 0x1 | kFixNoValid;
      }
      out.push_back(epoch);
      epoch = Epoch{};
    }
  }
  return out;
}

// Ground distance in metres between two points given in degrees.
inline double Metres(double lat1, double lon1, double lat2, double lon2) {
  const double dn = (lat2 - lat1) * kMetresPerDegree;
  const double de = (lon2 - lon1) * kMetresPerDegree * std::cos((lat1 + lat2) / 2 * kPi / 180);
  return std::hypot(de, dn);
}

}  // namespace drive
