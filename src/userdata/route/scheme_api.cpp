// The route-scheme slots of the route-planning table.
#include "userdata/route/scheme_api.h"

#include <cstring>

#include "core/core_block.h"
#include "rp/module.h"
#include "userdata/route/scheme_store.h"
#include "userdata/store/store_framework.h"
#include "userdata/ud_status.h"

namespace {

constexpr int32_t kNoPlanEnds = 16;

TmqSchemePoint from_plan_point(const TmqPlanPoint& p) {
  TmqSchemePoint out;
  out.x = p.x;
  out.y = p.y;
  for (int i = 0; i < kSchemePointNameChars - 1 && i < kPlanPointNameChars; ++i) out.name[i] = p.name[i];
  return out;
}

void copy_list(const std::vector<TmqPlanPoint>& from, int32_t count, TmqSchemePoint* to, uint16_t* room) {
  size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  if (n > from.size()) n = from.size();
  if (to == nullptr) n = 0;
  if (n > *room) n = *room;
  for (size_t i = 0; i < n; ++i) {
    to[i] = from_plan_point(from[i]);
    tmq_ud_rs_FillDistrict(&to[i]);
  }
  *room = static_cast<uint16_t>(n);
}

template <template <auto> class W>
void install(TmqHcRpApi* t) {
  auto put = [t](int slot, TmqProc p) { t->slot[slot] = p; };
  put(kRsSlotFromCurrentPlan, tmq_AsProc(W<tmq_ud_rs_FromCurrentPlan>::call));
  put(kRsSlotFindByName, tmq_AsProc(W<tmq_ud_rs_FindByName>::call));
  put(kRsSlotAdd, tmq_AsProc(W<tmq_ud_rs_Add>::call));
  put(kRsSlotGetCount, tmq_AsProc(W<tmq_ud_rs_GetCount>::call));
  put(kRsSlotGet, tmq_AsProc(W<tmq_ud_rs_Get>::call));
  put(kRsSlotUpdate, tmq_AsProc(W<tmq_ud_rs_Update>::call));
  put(kRsSlotDelete, tmq_AsProc(W<tmq_ud_rs_Delete>::call));
  put(kRsSlotMerge, tmq_AsProc(W<tmq_ud_rs_Merge>::call));
  put(kRsSlotGetExportSize, tmq_AsProc(W<tmq_ud_rs_GetExportSize>::call));
  put(kRsSlotExport, tmq_AsProc(W<tmq_ud_rs_Export>::call));
  put(kRsSlotClear, tmq_AsProc(W<tmq_ud_rs_Clear>::call));
  put(kRsSlotReload, tmq_AsProc(W<tmq_ud_rs_Reload>::call));
  put(kRsSlotRestoreBackup, tmq_AsProc(W<tmq_ud_rs_RestoreBackup>::call));
}

}  // namespace

int32_t tmq_ud_rs_FromCurrentPlan(TmqRouteScheme* out) {
  if (!tmq_ud_rs_Active()) return kUdNotSetUp;
  if (out == nullptr) return kUdBadArgument;
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || s->start.x == 0 || s->start.y == 0 || s->destination.x == 0 || s->destination.y == 0)
    return kNoPlanEnds;
  TmqSchemePoint* list1 = out->list1;
  TmqSchemePoint* list2 = out->list2;
  const uint16_t room1 = out->count1, room2 = out->count2;
  *out = TmqRouteScheme{};
  out->list1 = list1;
  out->list2 = list2;
  out->count1 = room1;
  out->count2 = room2;
  // "start--destination"
  int n = 0;
  for (int i = 0; i < kPlanPointNameChars && s->start.name[i] != 0 && n < kSchemeNameChars - 1; ++i)
    out->name[n++] = s->start.name[i];
  for (int i = 0; i < 2 && n < kSchemeNameChars - 1; ++i) out->name[n++] = u'-';
  for (int i = 0; i < kPlanPointNameChars && s->destination.name[i] != 0 && n < kSchemeNameChars - 1; ++i)
    out->name[n++] = s->destination.name[i];
  out->flags = s->planType;
  out->start = from_plan_point(s->start);
  out->destination = from_plan_point(s->destination);
  tmq_ud_rs_FillDistrict(&out->start);
  tmq_ud_rs_FillDistrict(&out->destination);
  // The scheme's first list holds the module's avoid points, its second the waypoints.
  copy_list(s->avoidPoints, s->avoidCount, out->list1, &out->count1);
  copy_list(s->waypoints, s->waypointCount, out->list2, &out->count2);
  return kUdOk;
}

void tmq_ud_rs_InstallApi(TmqHcRpApi* t, int flag) {
  if (t == nullptr) return;
  if (flag == 1) {
    install<TmqUdLocked>(t);
  } else {
    install<TmqLocked>(t);
    t->slot[kRsSlotGetExportSize] = tmq_AsProc(tmq_ud_rs_GetExportSize);
  }
}
