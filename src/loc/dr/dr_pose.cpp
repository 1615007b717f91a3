// Dead-reckoning pose advance.
#include "loc/dr/dr_pose.h"

#include <cmath>

#include "loc/geometry/loc_geometry.h"
#include "util/geodesy.h"

namespace {

// Moves the dead-reckoning poses by one step of gyro turn and odometer distance. Movement adds up
// in metres from a base point and is converted to map units at the pose's position. A pending
// distance correction, shared by the poses, is spent along the way.
constexpr double kCorrectionWhole = 10.0;  // metres applied at once
constexpr double kCorrectionSpread = 3.0;  // seconds over which a larger one is spent
constexpr double kOneThird = 1.0 / 3.0;

// Metres per map unit along x and y at a position.
void metres_per_unit(double x, double y, double* ex, double* ey) {
  double ux = 0, uy = 0;
  tmq_loc_UnitsPerMetre(static_cast<int32_t>(x), static_cast<int32_t>(y), &ux, &uy);
  *ex = 1.0 / ux;
  *ey = 1.0 / uy;
}

}  // namespace

void tmq_loc_PoseSeed(TmqLocPose* p, double x, double y, double heading) {
  if (p == nullptr) return;
  p->x = p->baseX = x;
  p->y = p->baseY = y;
  p->moveX = p->moveY = 0;
  p->heading = p->bearing = tmq_loc_NormDeg360D(heading);
}

void tmq_loc_DrAdvancePoses(TmqLocDrPoses* dr, bool gyro_ok, bool odo_ok, double turn, double distance,
                            double interval, int16_t direction) {
  if (dr == nullptr || !gyro_ok) return;
  for (TmqLocPose& p : dr->poses) {
    p.heading = tmq_loc_NormDeg360D(p.heading + turn);
    p.bearing = tmq_loc_NormDeg360D(p.bearing + turn);
  }
  // Without a calibrated odometer the poses turn but do not move.
  if (!odo_ok) return;
  const double s = interval * 0.001;
  if (distance == 0) return;
  const double c = dr->distCorrection;
  double share;
  if (std::fabs(c) <= kCorrectionWhole) {
    share = c;
    dr->distCorrection = 0;
  } else {
    // A 30 m correction over a 1 s step applies 10 m and leaves 20; the next such step applies
    // about 6.7.
    const double k = s > kCorrectionSpread ? kCorrectionSpread : (s <= 0 ? 0 : s);
    share = c * k * kOneThird;
    dr->distCorrection = c - share;
  }
  double d = share + distance;
  // A correction may not reverse the step: 8 m with a share of -10 becomes 2 m.
  if (d <= 0) d = tmq_loc_RoundD(distance * 0.25);
  if (d == 0) d = distance;
  const double m = direction * d;
  for (TmqLocPose& p : dr->poses) {
    double ex = 0, ey = 0;
    metres_per_unit(p.x, p.y, &ex, &ey);
    const double b = p.bearing * kLocRadPerDeg;
    p.moveX += std::cos(b) * m;
    p.moveY += std::sin(b) * m;
    p.x = p.moveX / ex + p.baseX;
    p.y = p.moveY / ey + p.baseY;
  }
}
