// The cost model of the route search.
#include "rp/search/costs.h"

#include <algorithm>

#include "util/geodesy.h"
#include "util/int_sqrt.h"

namespace {

// Cost per metre by preference row and class (value / 128 is the weight).
constexpr int64_t kCostPerMetre[6][10] = {
    {90, 102, 128, 166, 216, 320, 512, 1408, 12928, 1292800},
    {64, 102, 128, 166, 216, 320, 512, 1408, 12928, 1292800},
    {13, 0, 0, 0, 0, 0, 0, 128, 1280, 128000},
    {0, 0, 0, 0, 0, 0, 0, 128, 1280, 128000},
    {18, 23, 30, 36, 46, 60, 90, 300, 3000, 300000},
    {0, 0, 0, 0, 0, 0, 0, 0, 1280, 128000},
};

// Truck adjustments by preference row and class 0..5 (other rows and classes 0).
constexpr int32_t kTruckAdjust[6][6] = {
    {-18, -20, -25, -33, -43, -56}, {-12, -20, -25, -33, -43, -56}, {}, {}, {-3, -4, -6, -7, -9, -12}, {},
};

constexpr int32_t kClassSpeed[7] = {100, 80, 60, 50, 40, 20, 10};

// Clamps on both sides, so a negative cost is kept down to -kRpCostMax.
int64_t sat(int64_t v) { return std::clamp<int64_t>(v, -kRpCostMax, kRpCostMax); }

bool both_main(const TmqRpLink& a, const TmqRpLink& b) { return tmq_rp_LinkClass(a) <= 1 && tmq_rp_LinkClass(b) <= 1; }

// Transition t and short-trip u of both turn models.
int64_t transition_parts(const TmqRpCostParams& p, const TmqRpLink& la, const TmqRpLink& lb) {
  int64_t t = 0, u = 0;
  // Charged when exactly one of the two links has the property, in either direction. With the
  // default 15000 and row 0, class 3 weighs 166, which gives 15000 * 166 >> 7 = 19453.
  if ((p.secondFlags & 2) && (tmq_rp_LinkPenalty15(la) != tmq_rp_LinkPenalty15(lb)))
    t = tmq_rp_ClassCost(p, p.transitionPenalty, 3, 2, 0);
  // Unlike the part above, this one has a direction: it is charged on leaving a link with the
  // property for one without it, and not on entering.
  if ((p.requestFlags & kRpFlagFastest) && p.tripMode == 1 && tmq_rp_LinkKindFlag(la) && tmq_rp_LinkPenalty14(la) &&
      !tmq_rp_LinkPenalty14(lb))
    u = tmq_rp_ClassCost(p, p.tripPenalty, 1, 1, 0);
  return sat(t + u);
}

}  // namespace

int32_t tmq_rp_PrefIndex(uint32_t f) {
  // The lowest set bit wins: flags 0x12 give row 1, not row 4. Flags with none of the six bits set
  // share row 0 with bit 0.
  for (int32_t i = 0; i < 6; ++i)
    if (f & (1u << i)) return i;
  return 0;
}

void tmq_rp_InitCostParams(TmqRpCostParams* p, uint32_t request_flags) {
  *p = TmqRpCostParams{};
  p->requestFlags = request_flags;
  p->prefRow = static_cast<uint8_t>(tmq_rp_PrefIndex(request_flags));
  // Classes 6 to 9 keep the 0 of the reset. The adjustments have no effect until `truck` is set,
  // which this function leaves at 0.
  for (int d = 0; d < 6; ++d)
    for (int c = 0; c < 6; ++c) p->adjust[d][c] = kTruckAdjust[d][c];
}

// Above 50000 metres the mode becomes 2, which transition_parts does not charge. At exactly 50000
// the penalty still applies.
void tmq_rp_SetTripPenalty(TmqRpCostParams* p, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (tmq_geo_MapDistance(x0, y0, x1, y1) > 50000) {
    p->tripPenalty = 0, p->tripMode = 2;
  } else {
    p->tripPenalty = 2000, p->tripMode = 1;
  }
}

int64_t tmq_rp_ScaleCost(int64_t a, uint32_t f, int64_t w, int32_t c) {
  if (c == 9) {
    // For class 9 the weight is shifted before it is multiplied, so the factor per metre is a
    // whole number: 1292800 >> 7 = 10100 in row 0.
    const int64_t k = (f & kRpFlagWalk) ? w >> 5 : (f & (kRpFlagFastest | kRpFlagShortest)) ? w >> 7 : (w >> 7) + 1;
    return sat(a * k);
  }
  if (f & kRpFlagWalk) return sat((a * w) >> 5);
  if (f & (kRpFlagFastest | kRpFlagShortest)) return sat((a * w) >> 7);
  // Without the three flags the weighted part comes on top of the amount itself. In row 2, class 0
  // weighs 13, so 100 metres cost 100 + (1300 >> 7) = 110. A weight of 0 leaves the plain amount.
  return sat(a + ((a * w) >> 7));
}

int64_t tmq_rp_ClassCost(const TmqRpCostParams& p, int64_t amount, int32_t cls, int32_t kind, int32_t speed_adjust) {
  int32_t c = cls;
  // Kind 5 overrides the class, but it runs before the limits below, so the result is always a
  // valid column.
  if (kind == 5) c = 8;
  if (c >= 10) c = 9;
  if (c < 0) c = 0;
  const int d = std::min<int>(p.prefRow, 5);
  int64_t w = kCostPerMetre[d][c];
  // The default adjustments are negative, so settings 1 and 3 make a link cheaper and 2 makes it
  // dearer. Row 0, class 2 starts at 128 with an adjustment of -25, giving 103, 153 and 78 for
  // settings 1, 2 and 3.
  if (c != 9 && p.truck) {
    const int64_t a = p.adjust[d][c];
    if (speed_adjust == 1) w += a;
    else if (speed_adjust == 2) w -= a;
    else if (speed_adjust == 3) w += 2 * a;
  }
  return tmq_rp_ScaleCost(amount, p.requestFlags, w, c);
}

bool tmq_rp_TurnCostsNonNegative(const TmqRpCostParams& p) {
  if (p.transitionPenalty < 0 || p.tripPenalty < 0) return false;
  const int d = std::min<int>(p.prefRow, 5);  // the row the class costs weigh by
  for (int c = 0; c < 10; ++c) {
    const int64_t w = kCostPerMetre[d][c], a = c != 9 && p.truck ? p.adjust[d][c] : 0;
    // Covers the four weights tmq_rp_ClassCost can form: w, w + a, w - a and w + 2a. For row 0,
    // class 0 with the truck set the lowest is 90 - 36 = 54. Another speed setting there needs its
    // own test here.
    if (w - (a < 0 ? -a : a) < 0 || w + 2 * a < 0) return false;
  }
  return true;
}

int64_t tmq_rp_VehicleClassCost(int64_t cost, uint32_t v, int32_t cls, int64_t cap) {
  if (cls < 4 || (v & 0x1000000)) return cost;
  if (v & 0x2000000) {
    // Adds 25/128 of the cost, with 64 added for rounding: 1000 becomes 1000 + (25064 >> 7) =
    // 1195.
    if (cls == 5) return sat(cost + ((25 * cost + 64) >> 7));
    if (cls == 6) return sat(2 * cost);
    if (cls == 7) return sat(3 * cost);
    return cost;
  }
  if (v & (0x4000000 | 0x8000000)) {
    if (cls == 4) return sat(cost + ((25 * cost + 64) >> 7));
    if (cls == 5) return sat(2 * cost);
    if (cls == 6) return sat(5 * cost);
    // Only this class is held to `cap`; the other factors are bounded by saturation alone.
    if (cls == 7) return std::min(sat(32 * cost), cap);
  }
  return cost;
}

// The triple is filled from the back as the steps are done. A null link writes none of it, and
// kRpFlagIgnoreRules returns with only the length written, so the caller must not read the other
// two slots then.
int64_t tmq_rp_LinkCost(const TmqRpCostParams& p, const TmqRpLink* link, int mark, int64_t* triple) {
  if (link == nullptr) return 0;
  const int64_t length = tmq_rp_LinkMetres(*link);
  int32_t c = tmq_rp_LinkClass(*link);
  const int32_t kind = tmq_rp_LinkKind(*link);
  // Lets a class 1 link of these kinds count as class 0, which in row 1 lowers its weight from 102
  // to 64.
  if (tmq_rp_LinkKindFlag(*link) && (p.requestFlags & kRpFlagShortest) && c <= 1 && (kind == 1 || kind == 2)) c = 0;
  if (triple != nullptr) triple[2] = length;
  int64_t cost = tmq_rp_ClassCost(p, length, c, tmq_rp_LinkNetLevel(*link), tmq_rp_LinkSpeedAdjust(*link));
  if (p.requestFlags & kRpFlagIgnoreRules) return cost;
  if ((p.secondFlags & 1) && tmq_rp_LinkPenalty14(*link)) cost = sat(cost * 3);
  if (triple != nullptr) triple[1] = cost;
  const int64_t cap = (p.requestFlags & kRpFlagWalk) ? 86400 : 0x200000;
  // A preferred link costs a quarter. Mark 2 at 100 percent turns 1000 into 3000. A forbidden or
  // avoided link costs 1024 times as much up to the cap, so 5000 ends at 0x200000 and not at
  // 5120000. The inner max keeps a cost already above the cap from being lowered by the mark.
  if (mark == kRpMarkPreferred) cost >>= 2;
  else if (mark >= kRpMarkPenaltyFirst && mark <= kRpMarkPenaltyLast)
    cost = sat(cost + cost * p.penaltyPercent * mark / 100);
  else if (mark == kRpMarkForbidden || mark == kRpMarkAvoided) cost = std::min(cost << 10, std::max(cap, cost));
  // A cost that has reached 0x200000, for instance through a forbidden mark, is not multiplied
  // again. When walking the cap is 86400, so capped links still pass through here.
  if (p.truck && cost < 0x200000)
    cost = tmq_rp_VehicleClassCost(cost, p.vehicleFlags, tmq_rp_LinkVehicleClass(*link), cap);
  if (triple != nullptr) triple[0] = cost;
  return cost;
}

int32_t tmq_rp_TurnAngle(const TmqRpLinkEnd& a, const TmqRpLink& la, const TmqRpLinkEnd& b, const TmqRpLink& lb) {
  // Which end of the link the heading is taken from depends on the direction of travel: for `a`
  // the end being left, for `b` the end being entered.
  const int32_t ha = a.against == 0 ? tmq_rp_LinkHeadingHi(la) : tmq_rp_LinkHeadingLo(la);
  const int32_t hb = b.against == 0 ? tmq_rp_LinkHeadingLo(lb) : tmq_rp_LinkHeadingHi(lb);
  // Headings are stored in steps of 2 degrees. The first is turned by half a circle, so opposite
  // headings mean straight on: 135 gives 270 - 180 = 90, and a second heading of 45 gives 90 - 90
  // = 0. A second heading of 135 gives 180, a turn back.
  int32_t r = 2 * ha - 180;
  if (r < 0) r += 360;
  int32_t angle = 2 * hb - r;
  if (angle < 0) angle += 360;
  return angle % 360;
}

int32_t tmq_rp_TurnClass(const TmqRpLinkEnd& a, const TmqRpLink& la, const TmqRpLinkEnd& b, const TmqRpLink& lb,
                         bool) {
  const int32_t t = tmq_rp_TurnAngle(a, la, b, lb);
  // One link above class 3 is enough for the coarser bands, which do not have classes 7 and 8. An
  // angle of 120 is class 2 here but 7 below, and exactly 180 is class 4 here but 5 below.
  if (tmq_rp_LinkClass(la) > 3 || tmq_rp_LinkClass(lb) > 3) {
    if (t < 45) return 1;
    if (t < 135) return 2;
    if (t <= 180) return 4;
    if (t <= 225) return 5;
    if (t <= 315) return 3;
    return 1;
  }
  if (t < 45) return 1;
  if (t < 105) return 2;
  if (t < 150) return 7;
  if (t < 180) return 4;
  if (t < 210) return 5;
  if (t < 255) return 8;
  if (t <= 315) return 3;
  return 1;
}

int64_t tmq_rp_TurnCost(const TmqRpCostParams& p, const TmqRpLinkEnd& a, const TmqRpLink& la, const TmqRpLinkEnd& b,
                        const TmqRpLink& lb) {
  if ((p.requestFlags & (kRpFlagIgnoreRules | kRpFlagPlainLength)) || p.turnSide == 3) return 0;
  const int32_t angle = tmq_rp_TurnAngle(a, la, b, lb);
  const bool walk = p.requestFlags & kRpFlagWalk;
  int64_t v = 0;
  if ((p.turnSide == 0 && angle > 45 && angle < 135) || (p.turnSide == 1 && angle >= 225 && angle <= 315))
    v = both_main(la, lb) ? 0 : (walk ? 45 : 50);
  // Runs after the side test and replaces its result, so a turn back is charged on either side and
  // between main links too.
  if (angle >= 135 && angle < 225) v = walk ? 90 : 100;
  // The walking value is returned as it stands. The others are weighted as class 3 metres: in row
  // 0 a value of 100 becomes 100 * 166 >> 7 = 129.
  if (v <= 0 || walk) return v;
  return tmq_rp_ClassCost(p, v, 3, 2, 0);
}

int64_t tmq_rp_TransitionCost(const TmqRpCostParams& p, const TmqRpLinkEnd& a, const TmqRpLink& la,
                              const TmqRpLinkEnd& b, const TmqRpLink& lb) {
  if (p.requestFlags & (kRpFlagIgnoreRules | kRpFlagPlainLength)) return 0;
  return sat(transition_parts(p, la, lb) + tmq_rp_TurnCost(p, a, la, b, lb));
}

int64_t tmq_rp_LoopTurnCost(const TmqRpCostParams& p, const TmqRpLinkEnd& a_in, const TmqRpLink& la_in,
                            const TmqRpLinkEnd& b, const TmqRpLink& lb, int32_t same_link_run,
                            const TmqRpSpecialTurn* special) {
  if (p.requestFlags & (kRpFlagIgnoreRules | kRpFlagPlainLength)) return 0;
  // Worked out from the link actually being left, even in a special-link run. Only the turn part
  // below is moved back to the link end the run entered by.
  const int64_t tu = transition_parts(p, la_in, lb);
  if (special != nullptr) {
    // Over the special links themselves no turn; after a run of kind 10
    // only a turn back onto an ordinary link's own other end is charged.
    if (tmq_rp_LinkSpecial(lb)) return tu;
    if (special->kind == kRpSpecialKind10 && !(a_in.link == b.link && !tmq_rp_LinkSpecial(la_in))) return tu;
  }
  // The turn out of a special-link run is made from the link end it entered by.
  const TmqRpLinkEnd& a = special != nullptr ? special->entered : a_in;
  const TmqRpLink& la = special != nullptr ? special->enteredLink : la_in;
  // Leaving a link of kind 8 costs no turn. Entering one is charged further down as class 6,
  // whatever the angle, with that link's own length as `g`.
  if (tmq_rp_LinkKind(la) == 8) return tu;
  int32_t k = tmq_rp_TurnClass(a, la, b, lb, p.truck != 0);
  if (k <= 1) return tu;
  int64_t g = 0;
  if (tmq_rp_LinkKind(lb) == 8) {
    k = 6, g = tmq_rp_LinkMetres(lb);
  } else if (special != nullptr) {
    g = special->metresFromStart;
  } else if (a.link == b.link) {
    // On a turn back along the same link `g` is the distance already run on it. In the cases not
    // named here `g` stays 0, which counts as short below.
    g = same_link_run;
  }
  // The walking variants of the turn values are the same numbers.
  const int64_t pv = p.truck ? 120 : 60;
  const int64_t qv = p.truck ? 1000 : 120;
  const int m = p.turnSide;
  int64_t v = 0;
  if (k == 2 || k == 3) {
    // Side 1 frees class 2 and side 0 frees class 3. Side 3 frees both here, but turns of classes
    // 4 to 8 are still charged, unlike in tmq_rp_TurnCost.
    v = ((m == 1 && k == 2) || (m == 0 && k == 3) || m == 3 || both_main(la, lb)) ? 0 : pv;
  } else if (k == 4 || k == 5) {
    // A truck pays 240 for turning back after at least 40 metres and 1000 after fewer. Other
    // vehicles pay 120 in both cases.
    v = (p.truck && g >= 40) ? 2 * pv : qv;
  } else {
    // Classes 6, 7 and 8: a truck pays 120 from 20 metres on and 240 below that, others 120. The
    // values are weighted as class 4 afterwards, so 120 in row 0 becomes 202.
    v = !p.truck ? qv : g >= 20 ? pv : 2 * pv;
  }
  if (v > 0) v = tmq_rp_ClassCost(p, v, 4, 2, 0);
  return sat(tu + v);
}

int32_t tmq_rp_EstimateDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // The metre scales of the midpoint's latitude band (the integer distance's
  // own); outside the bands the distance routine itself.
  const int32_t ym = static_cast<int32_t>(static_cast<uint32_t>(y1) + static_cast<uint32_t>(y2)) >> 1;
  int32_t fx = 0, fy = 0;
  if (tmq_geo_LatScaleRaw(0, ym, &fx, &fy) != 0) return tmq_geo_MapDistanceInt(x1, y1, x2, y2);
  const auto absdiff = [](int32_t a, int32_t b) {
    return static_cast<uint64_t>(a > b ? int64_t{a} - b : int64_t{b} - a);
  };
  // The scales are fixed-point metres per map unit with 17 fraction bits, hence the division by
  // 131072 after a 64-bit product.
  const uint32_t ex = static_cast<uint32_t>(absdiff(x1, x2) * static_cast<uint64_t>(fx) / 131072);
  const uint32_t ey = static_cast<uint32_t>(absdiff(y1, y2) * static_cast<uint64_t>(fy) / 131072);
  const uint32_t m = ex > ey ? ex : ey;
  // Scaled down, as the distance routine does, so that the sum of squares fits.
  const int s = m > 0x40000000u  ? 20
                : m > 0x2000000u ? 15
                : m > 0x100000u  ? 10
                : m > 0x80000u   ? 5
                : m > 0x40000u   ? 4
                : m > 0x20000u   ? 3
                : m > 0x8000u    ? 2
                                 : 0;
  // The shift drops low bits, so long distances come out in steps. 300007 metres along one axis
  // use s = 4, giving 18750 << 4 = 300000.
  const uint32_t a = ex >> s, b = ey >> s;
  return static_cast<int32_t>(tmq_util_RootRounded(a * a + b * b) << s);
}

int64_t tmq_rp_Heuristic(const TmqRpCostParams& p, int32_t x, int32_t y, int32_t dx, int32_t dy) {
  const int64_t d = tmq_rp_EstimateDistance(x, y, dx, dy);
  int64_t b = d;
  // 18/32, 90/128 and 64/128 are the class 0 weights of rows 4, 0 and 1 in kCostPerMetre. A change
  // to that column has to be made here too, or estimate and link costs no longer share a scale.
  if (p.requestFlags & kRpFlagWalk) b = (18 * d) >> 5;
  else if (p.requestFlags & kRpFlagFastest) b = (90 * d) >> 7;
  else if (p.requestFlags & kRpFlagShortest) b = (64 * d) >> 7;
  // The shift adds a small share on top, 1/128 by default: 12800 metres with kRpFlagFastest give
  // 9000 + 70 = 9070.
  return sat(b + (b >> p.estimateShift));
}

int32_t tmq_rp_ClassSpeed(int32_t cls) { return cls >= 0 && cls <= 6 ? kClassSpeed[cls] : 8; }

namespace {
constexpr int32_t kTrafficFactor[14] = {256, 154, 115, 128, 141, 256, 320, 384, 576, 704, 960, 1216, 1472, 2176};
}  // namespace

int32_t tmq_rp_TrafficFactor(int32_t cls, int32_t link, const TmqRpTrafficWords& t) {
  // 128 is the neutral factor: tmq_rp_TrafficCost shifts by 7, so the cost stays as it is.
  if (t.words == nullptr || link <= 0 || link >= t.count) return 128;
  const uint32_t w = t.words[link];
  const uint32_t state = tmq_rp_TrafficState(w);
  // A closed link gets the neutral factor, so its cost does not show the closure. Callers have to
  // ask tmq_rp_TrafficOpen for that.
  if (state == kRpTrafficClosed) return 128;
  const int32_t unknown = cls <= 4 ? kTrafficFactor[1] : kTrafficFactor[0];
  const int32_t speed = static_cast<int32_t>(w & 0x7F);
  // A speed measured for another class says nothing about this link. The test for 0 also protects
  // the division below.
  if (static_cast<int32_t>(w >> 29) != cls || speed == 0) return unknown;
  // Class speed over measured speed in sixteenths, so 16 means equal. Class 2 at 20 km/h gives 16
  // * 60 / 20 = 48, and in state 1 that selects 256, double the cost.
  const int32_t r = 16 * tmq_rp_ClassSpeed(cls) / speed;
  switch (state) {
    case 1: return kTrafficFactor[r <= 48 ? 5 : r <= 56 ? 6 : 7];
    case 2: return kTrafficFactor[r <= 80 ? 8 : r <= 128 ? 9 : 10];
    case 4: return kTrafficFactor[r <= 13 ? 2 : r <= 19 ? 3 : 4];
    case 5: return kTrafficFactor[r <= 160 ? 11 : r <= 192 ? 12 : 13];
    case 0: return unknown;
    default: return kTrafficFactor[0];  // 6 and 7
  }
}

int64_t tmq_rp_TrafficCost(int64_t cost, int32_t cls, int32_t link, const TmqRpTrafficWords& t) {
  return sat((cost * tmq_rp_TrafficFactor(cls, link, t)) >> 7);
}

int32_t tmq_rp_LinkSpeed(int32_t base, int32_t cls, int32_t link, const TmqRpTrafficWords& t) {
  // The factor comes from a table whose smallest entry is 115, so it is never 0. Factors below 128
  // raise the speed: 60 at 115 gives 66, while 60 at 256 gives 30.
  const int32_t speed = base * 128 / tmq_rp_TrafficFactor(cls, link, t);
  // The division can round down to 0, as with 8 * 128 / 2176. At least 1 is returned, so a travel
  // time can be divided by it.
  return speed > 0 ? speed : 1;
}
