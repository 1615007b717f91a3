// The avoided-roads store joined to route following's maneuver services.
#include "userdata/module/avoid_joins.h"

#include "rp/follow.h"
#include "userdata/avoid/avoided_roads.h"

namespace {

constexpr int32_t kDeleteLast = -2;

int32_t can_add() { return tmq_ud_avoid_AddLink(-1, -1, nullptr); }
int32_t add(uint32_t cell, int32_t link, const char16_t* name) {
  return tmq_ud_avoid_AddLink(static_cast<int32_t>(cell), link, name);
}
void remove_last() { tmq_ud_avoid_Delete(kDeleteLast); }
void save() { tmq_ud_avoid_Save(); }

}  // namespace

void tmq_ud_JoinAvoidedRoads() {
  TmqManeuverServices m = tmq_hc_rp_DefaultManeuverServices();
  m.canAddAvoidLink = can_add;
  m.addAvoidLink = add;
  m.removeLastAvoidLink = remove_last;
  m.saveAvoidLinks = save;
  tmq_hc_rp_SetManeuverServices(&m);
}

void tmq_ud_PartAvoidedRoads() { tmq_hc_rp_SetManeuverServices(nullptr); }
