// The route-plan record and the four moves between it and the route-planning
// module.
#include "hmi/routes/route_plan_record.h"

#include "hmi/routes/route_services.h"
#include "rp/module.h"

namespace {

TmqRoutePlan g_plan{};
TmqHmiRouteServices& sv() { return tmq_hmi_RouteServices(); }

// Slots 1 to 4, so four via points.
constexpr int kViaSlots = kPlanSlotLastVia - kPlanSlotFirstVia + 1;

// An empty name goes to the module as null, not as an empty string. The pointer leads into the
// point itself and lasts only as long as that does.
const char16_t* name_or_null(const TmqPlanPoint& p) { return p.name[0] != 0 ? p.name : nullptr; }

// The module's start; a start that is not positive becomes the vehicle
// position, which the module names after the nearest address.
int32_t ensure_start() {
  TmqPlanPoint start{};
  int32_t r = sv().copyStart ? sv().copyStart(&start) : 0;
  // Both coordinates must be positive: a start at 500,0 is replaced by the vehicle position.
  if (start.x > 0 && start.y > 0) return r;
  TmqPlanPoint vehicle{};
  if (sv().getCenter) sv().getCenter(0, &vehicle.x, &vehicle.y);
  if (sv().setStart) r = sv().setStart(&vehicle, nullptr);
  if (sv().redraw) sv().redraw(1);
  return r;
}

}  // namespace

TmqRoutePlan& tmq_hmi_RoutePlan() { return g_plan; }
void tmq_hmi_ResetRoutePlan() { g_plan = TmqRoutePlan{}; }

// `most` is lowered so that a terminator fits, and the rest of the name is zeroed: "Depot" with 3
// gives "Dep". A null name or a `most` of 0 empties it.
void tmq_hmi_SetPlanPointName(TmqPlanPoint* point, const char16_t* name, int32_t most) {
  if (point == nullptr) return;
  if (most > kPlanPointNameChars - 1) most = kPlanPointNameChars - 1;
  int32_t i = 0;
  for (; name != nullptr && i < most && name[i] != 0; ++i) point->name[i] = name[i];
  for (; i < kPlanPointNameChars; ++i) point->name[i] = 0;
}

// The start is settled in the module before the record is cleared and read. The result is that of
// the last start, destination or via copy, not a summary of them all.
int32_t tmq_hmi_FillRoutePlan(TmqRoutePlan* plan) {
  if (plan == nullptr) return kRpmBadArgument;
  int32_t r = ensure_start();
  *plan = TmqRoutePlan{};
  if (sv().copyStart) r = sv().copyStart(&plan->points[kPlanSlotStart]);
  if (sv().copyDestination) r = sv().copyDestination(&plan->points[kPlanSlotDestination]);
  const int count = sv().viaCount ? sv().viaCount() : 0;
  // Via point i keeps slot 1 + i even when an earlier one is empty, so the order survives a load
  // and a later push; points beyond the fourth are not read.
  for (int i = 0; i < count && i < kViaSlots; ++i) {
    TmqPlanPoint via{};
    r = sv().copyVia ? sv().copyVia(i, &via) : kRpmBadArgument;
    // The module marks a via point with a negative x; a negative y reads as zero.
    if (via.x < 0) via.x = -via.x;
    if (via.y < 0) via.y = 0;
    // One nonzero coordinate is enough to be stored, but tmq_hmi_PlanViaSet needs both: 100,-5 is
    // kept as 100,0 and then counts as an empty slot when pushed.
    if (r == 0 && (via.x != 0 || via.y != 0)) plan->points[kPlanSlotFirstVia + i] = via;
  }
  TmqPlanPoint avoid{};
  if (tmq_hc_rp_CopyAvoidPoint(0, &avoid) == kRpmOk) plan->points[kPlanSlotAvoid] = avoid;
  for (TmqPlanPoint& p : plan->points) {
    p.name[kPlanPointNameChars - 1] = 0;
    p.mark = kWaypointAhead;
  }
  return r;
}

int32_t tmq_hmi_PushRoutePlan(TmqRoutePlan* plan) {
  if (plan == nullptr) return kRpmBadArgument;
  // The module's lists are emptied first because via and avoid points are added, not replaced; an
  // end that is unset in the record stays cleared.
  int32_t r = sv().clearPlanParts ? sv().clearPlanParts(kHmiPartStart | kHmiPartDestination | kHmiPartAvoid | kHmiPartVia)
                                  : 0;
  TmqPlanPoint* p = plan->points;
  if (tmq_hmi_PlanEndSet(p[kPlanSlotStart]) && sv().setStart)
    r = sv().setStart(&p[kPlanSlotStart], name_or_null(p[kPlanSlotStart]));
  if (tmq_hmi_PlanEndSet(p[kPlanSlotDestination]) && sv().setDestination)
    r = sv().setDestination(&p[kPlanSlotDestination], name_or_null(p[kPlanSlotDestination]));
  for (int k = kPlanSlotFirstVia; k <= kPlanSlotLastVia; ++k) {
    if (tmq_hmi_PlanViaSet(p[k])) {
      if (sv().appendVia) r = sv().appendVia(&p[k], name_or_null(p[k]));
      continue;
    }
    bool later = false;
    // A placeholder is needed only when a set slot follows. With slots 1 and 3 set, the module
    // gets a via point, a placeholder and a via point; slot 4 is dropped.
    for (int j = k + 1; j <= kPlanSlotLastVia; ++j) later = later || tmq_hmi_PlanViaSet(p[j]);
    if (!later) continue;
    // Writes to the caller's record too: a half-set slot such as 100,0 becomes 0,0.
    p[k].x = p[k].y = 0;
    const TmqPlanPoint placeholder{};
    if (sv().appendVia) r = sv().appendVia(&placeholder, nullptr);
  }
  if (tmq_hmi_PlanEndSet(p[kPlanSlotAvoid]) && sv().addAvoidPoint)
    r = sv().addAvoidPoint(&p[kPlanSlotAvoid], name_or_null(p[kPlanSlotAvoid]));
  return r;
}

int32_t tmq_hmi_LoadRoutePlanFromRoute() { return tmq_hmi_FillRoutePlan(&g_plan); }
int32_t tmq_hmi_ApplyRoutePlanToRoute() { return tmq_hmi_PushRoutePlan(&g_plan); }
