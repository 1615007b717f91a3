// GPS fusion filter: set-up, noise, predict and update on a Cholesky factor, and the
// information fusion with the dead-reckoning partner.
#include "loc/filter/fusion.h"

#include <cmath>
#include <initializer_list>

#include "loc/geometry/loc_geometry.h"

namespace {

// Estimates position, rate and acceleration per axis from GPS measurements and merges the result
// with a partner state and the dead-reckoned pose. The state order is x, x-rate, x-acceleration,
// then the same for y, which is why the matrices are built from two 3 x 3 blocks. tmq_loc_KfInit
// has to come first, as it loads the state and builds the model matrices through tmq_loc_KfSetup.
// For a fix, tmq_loc_KfSetNoise prepares the noise, tmq_loc_KfMeasurement builds z,
// tmq_loc_KfPredictUpdate corrects the GPS filter, and tmq_loc_KfFuseOutput picks or blends the
// state that fills the out fields. The flags in TmqLocKf decide which of these paths run.
void Zero(TmqMatrix* m, int rows, int cols) {
  *m = TmqMatrix{};
  m->rows = static_cast<int16_t>(rows);
  m->cols = static_cast<int16_t>(cols);
}

// Two copies of a 3 x 3 block on the diagonal of a 6 x 6 matrix.
void TwoBlocks(TmqMatrix* m, const double b[3][3]) {
  Zero(m, 6, 6);
  for (int k = 0; k < 2; ++k) {
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) m->at(3 * k + i, 3 * k + j) = b[i][j];
    }
  }
}

// The block is the noise of a randomly driven acceleration integrated over t seconds; for t = 1
// its diagonal is 0.05, 0.333 and 1. qBase stays unscaled because tmq_loc_KfAdaptQ derives a new q
// from it at each update.
void BuildQ(TmqKfFilter* f, double t, double ux) {
  const double qb[3][3] = {{std::pow(t, 5) / 20, std::pow(t, 4) / 8, std::pow(t, 3) / 6},
                           {std::pow(t, 4) / 8, std::pow(t, 3) / 3, t * t / 2},
                           {std::pow(t, 3) / 6, t * t / 2, t}};
  TwoBlocks(&f->qBase, qb);
  f->q = f->qBase;
  tmq_loc_MatScale(&f->q, f->sigmaQ * ux * ux * 0.02);
}

// Variances in squared map units, positions at 0 and 2, rates at 1 and 3. With sigmaR 0.5 the
// position variance is 50 square metres, a deviation of about 7 m; with 0.25 it is 5 m. The matrix
// must stay diagonal, since the update handles the four values one at a time.
void BuildR(TmqKfFilter* f, double ux, double uy) {
  Zero(&f->r, 4, 4);
  f->r.at(0, 0) = f->sigmaR * ux * ux * 100;
  f->r.at(1, 1) = f->sigmaR * ux * ux * 0.01;
  f->r.at(2, 2) = f->sigmaR * uy * uy * 100;
  f->r.at(3, 3) = f->sigmaR * uy * uy * 0.01;
}

// On false, dest keeps its former content, so callers must test the result before using it.
bool Inverse(TmqMatrix* dest, const TmqMatrix& src) {
  int error = 0;
  tmq_loc_MatInvert(dest, &src, &error);
  return error == 0;
}

// The shapes must match: a refused product comes back as an empty 0 x 0 matrix, with no error
// passed on.
TmqMatrix Mul(const TmqMatrix& a, const TmqMatrix& b) {
  TmqMatrix d{};
  int error = 0;
  tmq_loc_MatMul(&d, &a, &b, &error);
  return d;
}

TmqMatrix Transposed(const TmqMatrix& a) {
  TmqMatrix d{};
  tmq_loc_MatTranspose(&d, &a);
  return d;
}

}  // namespace

// Sets the shapes and rebuilds the model from dtA, dtB, ux, uy and the sigmas, which must be set
// beforehand. The elements of x and p are left alone, so a loaded state survives. It also restarts
// the blend counter held in the flags.
void tmq_loc_KfSetup(TmqLocKf* kf) {
  kf->flags &= ~kKfBlendMask;
  for (TmqKfFilter* f : {&kf->gpsFilter, &kf->partner}) {
    f->x.rows = 6, f->x.cols = 1;
    f->k.rows = 6, f->k.cols = 1;
    f->h.rows = 4, f->h.cols = 6;
    f->r.rows = 4, f->r.cols = 4;
    for (TmqMatrix* m : {&f->p, &f->l, &f->phiS, &f->phiCA, &f->q, &f->qBase}) m->rows = 6, m->cols = 6;
  }
  if (kf->flags & kKfGpsUpdates) {
    TmqKfFilter* f = &kf->gpsFilter;
    const double t = kf->dtA, e = std::exp(-t);
    // In phiS the acceleration fades as exp(-t), in phiCA it stays constant. For t = 1 the last
    // column of phiS is 0.368, 0.632, 0.368, against 0.5, 1, 1 in phiCA.
    const double phis[3][3] = {{1, t, t - 1 + e}, {0, 1, 1 - e}, {0, 0, e}};
    const double phica[3][3] = {{1, t, t * t / 2}, {0, 1, t}, {0, 0, 1}};
    TwoBlocks(&f->phiS, phis);
    TwoBlocks(&f->phiCA, phica);
    BuildQ(f, t, kf->ux);
    Zero(&f->h, 4, 6);
    // The measurement sees state elements 0, 1, 3 and 4: both positions and both rates, but no
    // acceleration.
    f->h.at(0, 0) = f->h.at(1, 1) = f->h.at(2, 3) = f->h.at(3, 4) = 1;
    BuildR(f, kf->ux, kf->uy);
  }
  if (kf->flags & kKfPartner) BuildQ(&kf->partner, kf->dtB, kf->ux);
}

// x0 holds 6 values and p0 36 in row-major order; other sizes are refused before anything is
// changed. The sigmas and time steps are set before tmq_loc_KfSetup because it builds the noise
// matrices from them.
int tmq_loc_KfInit(TmqLocKf* kf, const double* x0, int n, const double* p0, int side) {
  if ((kf->flags & (kKfPartner | kKfGpsUpdates)) == 0 || n != 6 || side != 6) return -1;
  auto init = [&](TmqKfFilter* f, double* dt) {
    Zero(&f->x, 6, 1);
    for (int i = 0; i < 6; ++i) f->x.e[i] = x0[i];
    Zero(&f->p, 6, 6);
    for (int i = 0; i < 36; ++i) f->p.e[i] = p0[i];
    f->sigmaQ = f->sigmaR = 1;
    f->updates = 0;
    *dt = 1;
  };
  if (kf->flags & kKfGpsUpdates) init(&kf->gpsFilter, &kf->dtA);
  if (kf->flags & kKfPartner) init(&kf->partner, &kf->dtB);
  tmq_loc_KfSetup(kf);
  kf->shareA = kf->shareB = 0.5;
  return 0;
}

// A turn doubles the process noise and halves the measurement noise, so the filter follows the
// fixes more closely while the course changes.
void tmq_loc_KfSetNoise(TmqLocKf* kf, const TmqGpsFix* fix) {
  if ((kf->flags & kKfGpsUpdates) == 0) return;
  TmqKfFilter* f = &kf->gpsFilter;
  f->sigmaQ = 16;
  f->sigmaR = 0.5;
  bool turning = false;
  if (fix->satellites >= 4 && kf->prevCourse != -1) {
    if (std::abs(fix->course - kf->prevCourse) >= 15) {
      // The next five fixes with at least four satellites still count as turning, even if the
      // course settles; fixes with fewer do not use up the hold.
      kf->turnHold = 5;
      turning = true;
    } else if (kf->turnHold >= 1) {
      kf->turnHold -= 1;
      turning = true;
    }
  }
  if (turning) {
    if (f->sigmaQ < 32) f->sigmaQ = 32;
    if (f->sigmaR > 0.25) f->sigmaR = 0.25;
  }
  if (fix->satellites >= 4) kf->prevCourse = fix->course;
  // r has to be rebuilt for the new sigmaR to count; sigmaQ is picked up later by
  // tmq_loc_KfAdaptQ.
  BuildR(f, kf->ux, kf->uy);
}

void tmq_loc_KfAdaptQ(TmqLocKf* kf, TmqKfFilter* f, double ax, double ay) {
  auto sigma2 = [](double a, double limit) {
    double d = a;
    // Within the limit, the distance left to it drives the noise: with a limit of 10,
    // accelerations of 3 and -3 both give a magnitude of 7 and a result near 13.4.
    if (a > 0 && a <= limit) d = limit - a;
    if (a < 0 && a >= -limit) d = a + limit;
    const double s = d * d * 0.27323954473507883;
    // The comparison also turns NaN into 0.
    return s > 0 ? s : 0.0;
  };
  const double sx = sigma2(ax, 10 * kf->ux), sy = sigma2(ay, 10 * kf->uy);
  for (int i = 0; i < 6; ++i) {
    const double s = i < 3 ? sx : sy;
    // The blocks that mix x and y are zero in qBase, so scaling by row keeps q symmetric.
    for (int j = 0; j < 6; ++j) f->q.at(i, j) = f->qBase.at(i, j) * f->sigmaQ * 2 * s;
  }
}

// Predicts the state with phiCA and the covariance with phiS, then corrects with z. It works on l,
// the Cholesky factor of the covariance, and p is rebuilt from it at the end, which keeps p
// symmetric and free of negative variances.
void tmq_loc_KfPredictUpdate(TmqLocKf* kf, const TmqMatrix& z) {
  TmqKfFilter* f = &kf->gpsFilter;
  f->updates += 1;
  TmqMatrix xp = Mul(f->phiCA, f->x);
  tmq_loc_KfAdaptQ(kf, f, xp.e[2], xp.e[5]);
  f->l = Mul(Mul(f->phiS, f->p), Transposed(f->phiS));
  tmq_loc_MatAdd(&f->l, &f->q);
  int error = 0;
  tmq_loc_MatCholesky(&f->l, &error);
  if (error != 0) {
    // The covariance lost its definiteness: restart it, keep the prediction.
    f->x = xp;
    tmq_loc_MatIdentity(&f->p, 6, 6);
    tmq_loc_MatScale(&f->p, 30);
    return;
  }
  // One measured value is handled per pass, so dividing by the scalar alpha replaces a matrix
  // inversion. In one dimension with l = 2 and r = 12, phi is 2, alpha 16 and the gain 0.25; l
  // drops to 1.732, whose square 3 is the expected (1 - 0.25) x 4.
  for (int g = 0; g < 4; ++g) {
    TmqMatrix hg{};
    tmq_loc_MatGetRow(&f->h, g, &hg);
    const TmqMatrix phi = Transposed(Mul(hg, f->l));
    double alpha = f->r.at(g, g);
    for (int i = 0; i < 6; ++i) alpha += phi.e[i] * phi.e[i];
    f->k = Mul(f->l, phi);
    tmq_loc_MatDivide(&f->k, alpha);
    // The residual is taken against xp as corrected by the earlier passes, not against the first
    // prediction.
    const double nu = z.e[g] - Mul(hg, xp).e[0];
    for (int i = 0; i < 6; ++i) xp.e[i] += f->k.e[i] * nu;
    // This smaller gain is for the factor alone, so the division must come after the state has
    // used the full gain.
    tmq_loc_MatDivide(&f->k, 1 + std::sqrt(f->r.at(g, g) / alpha));
    const TmqMatrix kphi = Mul(f->k, Transposed(phi));
    tmq_loc_MatSub(&f->l, &kphi);
  }
  f->x = xp;
  f->p = Mul(f->l, Transposed(f->l));
}

void tmq_loc_KfSyncPartner(TmqLocKf* kf) {
  kf->partner.p = kf->gpsFilter.p;
  kf->partner.q = kf->gpsFilter.q;
  kf->partner.x = kf->gpsFilter.x;
}

// The rates are first divided by the axis scales, as unequal ux and uy would bend the angle. Rates
// of -1 and 1 metres per second give 180 - 45 = 135 degrees; a state without motion gives 180.
double tmq_loc_KfHeading(const TmqLocKf* kf, const TmqMatrix& x) {
  const double dx = x.e[1] / kf->ux, dy = x.e[4] / kf->uy;
  const double a = std::atan2(std::fabs(dy), std::fabs(dx));
  double angle;
  if (dx > 0) {
    angle = dy < 0 ? 6.28318530718 - a : a;
  } else {
    angle = dy < 0 ? a + 3.14159265359 : 3.14159265359 - a;
  }
  return angle * 180 / 3.14159265359;
}

TmqMatrix tmq_loc_KfMeasurement(const TmqLocKf* kf, const TmqGpsFix* fix) {
  TmqMatrix z;
  Zero(&z, 4, 1);
  // The stored speed is knots x 3600, so 36000 means 10 knots and yields about 5.14 metres per
  // second.
  const double v = static_cast<int32_t>(fix->speed * 0.5144444444444444) / 3600.0;  // metres per second
  const double c = fix->course * kLocRadPerDeg;  // the course is in degrees
  z.e[0] = fix->x;
  z.e[1] = kf->ux * v * std::cos(c);
  z.e[2] = fix->y;
  z.e[3] = kf->uy * v * std::sin(c);
  return z;
}

int tmq_loc_KfFuseOutput(TmqLocKf* kf, double dr_x, double dr_y, double dr_heading, int32_t dr_speed,
                         bool sensor_bit5) {
  const uint32_t fl = kf->flags;
  const TmqMatrix* out = &kf->gpsFilter.x;
  // The shares are 0 or 1 here: either the filter state stays, or position and rates both come
  // from dead reckoning. The accelerations in xFused are left as they were.
  auto blend = [&]() {
    if (sensor_bit5) {
      kf->shareB = 0;
    } else {
      kf->shareB = 1;
      const double h = dr_heading * kLocRadPerDeg;
      kf->xFused.e[1] = kf->ux * dr_speed * (1.0 / 3600) * std::cos(h);
      kf->xFused.e[4] = kf->uy * dr_speed * (1.0 / 3600) * std::sin(h);
    }
    kf->shareA = 1 - kf->shareB;
    kf->xFused.e[0] = kf->shareA * kf->xFused.e[0] + kf->shareB * dr_x;
    kf->xFused.e[3] = kf->shareA * kf->xFused.e[3] + kf->shareB * dr_y;
    const uint32_t count = (((kf->flags & kKfBlendMask) >> kKfBlendShift) + 1) & 0xFF;
    kf->flags = (kf->flags & ~kKfBlendMask) | (count << kKfBlendShift);
  };
  if ((fl & kKfPartner) && (fl & kKfGpsUpdates) && (fl & kKfInfoFusion)) {
    // An earlier blend() may have left shareB at 0, and the partner covariance is divided by it
    // below.
    kf->shareA = kf->shareB = 0.5;
    TmqMatrix ia{}, ib{};
    const bool has_a = Inverse(&ia, kf->gpsFilter.p);
    const bool has_b = Inverse(&ib, kf->partner.p);
    if (has_a && has_b) {
      TmqMatrix sum = ia;
      tmq_loc_MatAdd(&sum, &ib);
      TmqMatrix pf{};
      if (!Inverse(&pf, sum)) return 1;
      kf->pFused = pf;
      TmqMatrix info = Mul(ia, kf->gpsFilter.x);
      const TmqMatrix info_b = Mul(ib, kf->partner.x);
      tmq_loc_MatAdd(&info, &info_b);
      kf->xFused = Mul(kf->pFused, info);
      kf->partner.p = kf->pFused;
      // Dividing by the share widens the covariance again: variances of 4 and 4 fuse to 2, and 2 /
      // 0.5 restores 4 for the partner.
      tmq_loc_MatDivide(&kf->partner.p, kf->shareB);
      kf->partner.x = kf->xFused;
      blend();
      out = &kf->xFused;
    } else if (has_b) {
      out = &kf->partner.x;
    }
    TmqMatrix qa{}, qb{};
    if (Inverse(&qa, kf->gpsFilter.q) && Inverse(&qb, kf->partner.q)) {
      TmqMatrix qsum = qa;
      tmq_loc_MatAdd(&qsum, &qb);
      TmqMatrix qf{};
      if (Inverse(&qf, qsum)) {
        kf->qFused = qf;
        // A filter without a share keeps its own noise: dividing by a zero share
        // would make it infinite and the next update NaN.
        if (kf->shareA > 0) {
          kf->gpsFilter.q = qf;
          tmq_loc_MatDivide(&kf->gpsFilter.q, kf->shareA);
        }
        if (kf->shareB > 0) {
          kf->partner.q = qf;
          tmq_loc_MatDivide(&kf->partner.q, kf->shareB);
        }
      }
    }
  } else if ((fl & kKfGpsUpdates) == 0) {
    kf->gpsFilter.x = kf->partner.x;
    out = &kf->partner.x;
  } else if ((fl & kKfPartner) == 0) {
    kf->partner.x = kf->gpsFilter.x;
    out = &kf->gpsFilter.x;
  } else {
    // blend() works on xFused in place, so the GPS state has to be copied in first.
    kf->xFused = kf->gpsFilter.x;
    blend();
    out = &kf->xFused;
  }
  const TmqMatrix& s = *out;
  kf->outX = static_cast<int32_t>(s.e[0]);
  kf->outY = static_cast<int32_t>(s.e[3]);
  const double vx = s.e[1] / kf->ux, vy = s.e[4] / kf->uy;
  // Rates of 3 and 4 metres per second give 5, stored as 18000 metres per hour.
  kf->outSpeed = static_cast<int32_t>(3600 * std::sqrt(vx * vx + vy * vy));
  kf->outHeading = tmq_loc_VectorAngleD(vx, vy) * 57.29577951308;
  if ((fl & kKfPartner) && !sensor_bit5) kf->outHeading = dr_heading;
  return 0;
}
