// The avoided-roads store joined to route following's maneuver services.
#include "userdata/module/avoid_joins.h"

#include "loc/module.h"
#include "rp/follow.h"
#include "userdata/avoid/avoided_roads.h"
#include "userdata/avoid/route_exits.h"

namespace {

// Passed to the store's delete in place of an index, so the caller needs no position for the entry
// to remove.
constexpr int32_t kDeleteLast = -2;

// Goes through the same store call as add, with -1 for both cell and link and no name, and hands
// the store's result back as the answer.
int32_t can_add() { return tmq_ud_avoid_AddLink(-1, -1, nullptr); }
int32_t add(uint32_t cell, int32_t link, const char16_t* name) {
  return tmq_ud_avoid_AddLink(static_cast<int32_t>(cell), link, name);
}
void remove_last() { tmq_ud_avoid_Delete(kDeleteLast); }
void save() { tmq_ud_avoid_Save(); }

// The exits ahead start at the link positioning matched the vehicle to.
bool vehicle_link(int32_t* cell, int32_t* link) {
  // A link id of zero or below counts as unmatched; both outputs are then left untouched.
  const TmqHcLocState* L = tmq_hc_loc_GetState();
  if (L == nullptr || L->matched.output.linkId <= 0) return false;
  *cell = static_cast<int32_t>(L->matched.output.cellId);
  *link = L->matched.output.linkId;
  return true;
}

}  // namespace

void tmq_ud_JoinAvoidedRoads() {
  // Starting from the defaults keeps every service that is not replaced below.
  TmqManeuverServices m = tmq_hc_rp_DefaultManeuverServices();
  m.canAddAvoidLink = can_add;
  m.addAvoidLink = add;
  m.removeLastAvoidLink = remove_last;
  m.saveAvoidLinks = save;
  tmq_hc_rp_SetManeuverServices(&m);
  TmqRouteExitServices x;
  x.vehicleLink = vehicle_link;
  tmq_ud_avoid_SetRouteExitServices(&x);
}

void tmq_ud_PartAvoidedRoads() {
  tmq_hc_rp_SetManeuverServices(nullptr);
  tmq_ud_avoid_SetRouteExitServices(nullptr);
}
