// Dead-reckoning poses and their advance by one sensor sample: every pose turns by
// the gyro turn and moves by the odometer distance along its bearing. Moves are
// integrated in metres from the pose's base point and converted to map units with
// the metres per map unit of the latitude band, each axis by its own factor.
#pragma once

#include <cstdint>

inline constexpr int kDrPoses = 6;

struct TmqLocPose {
  double x, y;          // map units
  double baseX, baseY;  // map units, the position at the last re-seeding
  double moveX, moveY;  // metres moved since along x and y
  double heading;       // degrees, the direction reported as the course
  double bearing;       // degrees, the direction along which the pose moves
};

struct TmqLocDrPoses {
  double distCorrection = 0;  // pending distance correction, metres
  TmqLocPose poses[kDrPoses] = {};
};

// Sets a pose's base point (and position) and clears its moves.
void tmq_loc_PoseSeed(TmqLocPose* pose, double x, double y, double heading);

// Advances every pose by one sample. gyro_ok / odo_ok: whether the gyro and the
// odometer are calibrated (without the gyro nothing happens; without the odometer
// the poses only turn). turn in degrees, distance in metres (not negative), interval
// in milliseconds, direction +1 forward, -1 reverse.
void tmq_loc_DrAdvancePoses(TmqLocDrPoses* dr, bool gyro_ok, bool odo_ok, double turn, double distance,
                            double interval, int16_t direction);
