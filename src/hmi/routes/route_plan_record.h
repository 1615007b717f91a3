// The HMI's one route-plan record: a copy of the route-planning module's
// plan points (start, via points, an avoid point, destination) that the route
// pages edit, plus the via point waiting to be placed. A command that replaces
// the route loads the record first and, when planning fails, applies it
// again, so that the module holds the points it held before.
#pragma once

#include <cstdint>

#include "rp/module.h"

// Slots of the record.
enum : int {
  kPlanSlotStart = 0,
  kPlanSlotFirstVia = 1,
  kPlanSlotLastVia = 4,
  kPlanSlotAvoid = 5,
  kPlanSlotDestination = 6,
  kPlanSlotPendingVia = 7,
  kPlanSlots = 10,
};

struct TmqRoutePlan {
  TmqPlanPoint points[kPlanSlots];
};

// The record of the HMI (zeroed at start-up, kept until shutdown).
TmqRoutePlan& tmq_hmi_RoutePlan();
void tmq_hmi_ResetRoutePlan();

// Start, destination and avoid point count when x > 0 and y > 0; a via slot
// counts when x != 0 and y != 0.
inline bool tmq_hmi_PlanEndSet(const TmqPlanPoint& p) { return p.x > 0 && p.y > 0; }
inline bool tmq_hmi_PlanViaSet(const TmqPlanPoint& p) { return p.x != 0 && p.y != 0; }

// Fills the record from the module: a module without a start gets the
// vehicle position first (named by the module) and the map is redrawn. The
// whole record is cleared first, the pending via point included.
int32_t tmq_hmi_FillRoutePlan(TmqRoutePlan* plan);
// Replaces the module's start, destination, via points and avoid points by
// the record's. An empty via slot before a set one goes as a zero placeholder
// so the later via points keep their positions; refusals of a full list are
// not reported.
int32_t tmq_hmi_PushRoutePlan(TmqRoutePlan* plan);
int32_t tmq_hmi_LoadRoutePlanFromRoute();
int32_t tmq_hmi_ApplyRoutePlanToRoute();

// Copies a name of at most `most` characters into a point (zero-terminated).
void tmq_hmi_SetPlanPointName(TmqPlanPoint* point, const char16_t* name, int32_t most);
