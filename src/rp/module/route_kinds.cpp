// Route kinds, route keys and route selection.
#include "rp/module/route_kinds.h"

#include <algorithm>
#include <iterator>

#include "rp/module/avoid_items.h"
#include "rp/module/online_import.h"
#include "rp/module/online_plan.h"
#include "rp/module/params_file.h"
#include "rp/module/plan_request.h"
#include "rp/module/point_checks.h"
#include "rp/module/route_queries.h"
#include "rp/module/route_sets.h"

namespace {

constexpr uint32_t kKeySelectedShift = 8;
constexpr uint32_t kKeySelectedMask = 7;
constexpr uint32_t kKeyClassShift = 11;
constexpr uint32_t kKeyClassMask = 0x7F;
// Scheme attribute word: bits 10-17 the vehicle class, bits 18-25 clear for a
// class route.
constexpr uint32_t kSchemeClassShift = 10;
constexpr uint32_t kSchemeClassMask = 0xFF;
constexpr uint32_t kSchemeClassRouteMask = 0xFFu << 18;
constexpr uint32_t kSchemeVehicleKindMask = 0xFFFFu << 10;
constexpr uint16_t kClassVehicleKind = 12;
constexpr int kPromptsOfTheRoute = 1;

uint32_t key_of(const TmqHcRpState& s, uint8_t type) {
  if (tmq_hc_rp_VehicleClassMode(s))
    return type | (static_cast<uint32_t>(s.selectedRoute) & kKeyClassMask) << kKeyClassShift;
  return type | (static_cast<uint32_t>(s.selectedRoute + 1) & kKeySelectedMask) << kKeySelectedShift;
}

bool valid(const TmqMultiRouteItem& r) { return (r.attributes & kSchemeValid) != 0; }

void clear_label(TmqHcRpState* s) {
  s->label = TmqRouteLabel{};
  s->avoidKind &= ~(7u << 5);
  s->request.penalties.clear();
}

}  // namespace

uint32_t tmq_hc_rp_CatalogKey(uint32_t type, uint32_t option, uint32_t vehicle, uint32_t kind) {
  uint32_t code = 0;
  switch (type) {
    case 1:
      code = 1;
      break;
    case 2:
      code = 2;
      break;
    case 8:
      code = 3;
      break;
    case 16:
      code = (option & 1) != 0 ? 4 : 0;
      break;
    case 32:
      code = 5;
      break;
    default:
      break;
  }
  const uint32_t key = (kind & 0xFF) << 8;
  if (code == 0) return key;
  return code | key | ((option >> 4) & 1) << 29 | ((vehicle >> 3) & 1) << 30;
}

int32_t tmq_hc_rp_KindTransitionValue(uint32_t type) {
  if (type == 1 || type == 2) return 60000;
  if (type == 8 || type == 16) return 30000;
  return 0;
}

bool tmq_hc_rp_VehicleClassMode(const TmqHcRpState& s) {
  return s.request.vehicle.kind != 0 && s.request.routeSetRequest != 2 && s.planType != kPlanTypeFixedSet;
}

int32_t tmq_hc_rp_FindHeldRoute(const TmqHcRpState& s, uint32_t key) {
  if (tmq_hc_rp_IsSingleType(s.planType) && s.selectedRoute == -1) return -1;
  const int32_t records = static_cast<int32_t>(s.schemes.size());
  if (s.result.routeCount > 0) {
    int32_t i = -1;
    if (tmq_hc_rp_VehicleClassMode(s)) {
      const uint32_t c = (key >> kKeyClassShift) & kKeyClassMask;
      if (c != 4 && c != 8) return -1;
      for (int32_t k = 0; k < 2 && k < records && i < 0; ++k) {
        const uint32_t a = s.schemes[k].attributes;
        if (((a >> kSchemeClassShift) & kSchemeClassMask) == c && (a & kSchemeClassRouteMask) == 0) i = k;
      }
    } else {
      i = static_cast<int32_t>((key >> kKeySelectedShift) & kKeySelectedMask) - 1;
    }
    if (i < 0 || i >= s.result.routeCount || i >= records || !valid(s.schemes[i])) return -1;
    return i;
  }
  for (int32_t i = 0; i < records && i < kSchemeCount; ++i)
    if ((s.schemes[i].attributes & 0xFF) == key && valid(s.schemes[i])) return i;
  return -1;
}

int16_t tmq_hc_rp_GetRouteStatus() {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  return s != nullptr ? static_cast<int16_t>(s->store.valid) : 0;
}

uint32_t tmq_hc_rp_GetRouteKey() {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  return s != nullptr ? key_of(*s, s->planType) : 0;
}

uint32_t tmq_hc_rp_GetShownRouteKey() {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  return s != nullptr ? key_of(*s, s->heldPlanType) : 0;
}

int32_t tmq_hc_rp_SelectRoute(uint32_t key) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  const int32_t index = tmq_hc_rp_FindHeldRoute(*s, key);
  if (index < 0) return kRpmBadArgument;
  tmq_hc_rp_GuidanceLock();
  if (tmq_hc_rp_SelectScheme(s, index) != 0) {
    tmq_hc_rp_GuidanceUnlock();
    return kRpmBadArgument;
  }
  s->heldPlanType = 0;
  s->selectedRoute = static_cast<int8_t>(index);
  const TmqMultiRouteItem& r = s->schemes[index];
  const uint8_t kind = static_cast<uint8_t>(r.attributes & 0xFF);
  const uint32_t mode = s->options >> 30;
  if ((s->flags & kRpfOnline) == 0 && mode != 0) {
    // Alternatives: the record's kind, name, value and label bits; its
    // penalties stay in the request unless the mode re-plans without them.
    s->planType = kind;
    tmq_hc_rp_SetRequestKind(s, kind);
    s->label = TmqRouteLabel{};
    std::copy(std::begin(r.name), std::end(r.name), s->label.name);
    s->label.value = r.value;
    s->label.labelBits = r.labelBits;
    s->avoidKind &= ~(7u << 5);
    const size_t keep = mode == 1 ? 0 : static_cast<size_t>(std::max(r.penaltyCount, 0));
    if (s->request.penalties.size() > keep) s->request.penalties.resize(keep);
  } else if ((s->flags & kRpfOnline) != 0 && s->currentTypeSet == nullptr) {
    // A received route: kind and label from its descriptor, the route and
    // its styles from its data file.
    if (const int32_t r = tmq_hc_rp_SelectOnlineRoute(s, index); r != 0) {
      tmq_hc_rp_GuidanceUnlock();
      return r < 0 ? kRpmBadArgument : r;
    }
  } else if (s->currentTypeSet != nullptr) {
    s->planType = kind;
    tmq_hc_rp_SetRequestKind(s, kind);
    clear_label(s);
  } else {
    s->planType = static_cast<uint8_t>(key & 0xFF);
    tmq_hc_rp_SetRequestKind(s, s->planType);
    s->request.vehicle.kind = static_cast<uint16_t>((r.attributes & kSchemeVehicleKindMask) >> 10);
    clear_label(s);
  }
  // The set ends with the choice.
  int32_t code = 0;
  tmq_hc_rp_PushPlanSettings(s);
  s->currentTypeSet = nullptr;
  s->result.routeCount = 0;
  s->straightDistance = -1;
  s->selectedRoute = -1;
  tmq_hc_rp_ClearSchemes(s);
  std::fill(std::begin(s->setDigest), std::end(s->setDigest), 0);
  s->result.resultCode = 0;
  if ((s->flags & (kRpfNoDistrictCheck | kRpfCheckRoute | kRpfOnline)) == 0) {
    s->result.runStatus = tmq_hc_rp_CheckRouteDistricts(s);
    code = s->result.runStatus;
    s->result.resultCode = code;
  }
  if (code != 0) {
    tmq_hc_rp_ResetRoute(s);
  } else {
    tmq_hc_rp_OnRouteChanged(s);
    tmq_hc_rp_TrafficAlongRouteUpdate();
    tmq_hc_rp_RestartRouteStartPromptAt(s->start);
    // The route chosen of the set is the planned route from here on.
    tmq_hc_rp_JournalRoute(s->store);
  }
  tmq_hc_rp_SaveParamsFile(s);
  tmq_hc_rp_GuidanceUnlock();
  return code;
}

int32_t tmq_hc_rp_SwitchRouteKind(uint32_t key) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  if ((s->flags & kRpfSuspended) != 0 || key == 0) {
    if (s->planType == 0) return -1;
    tmq_hc_rp_GuidanceLock();
    if (key == 0) {
      s->flags |= kRpfSuspended;
      s->store.valid = 0;
      tmq_hc_rp_CancelRoutePrompts(kPromptsOfTheRoute);
    } else {
      // Resumed: the route is guidance's again, from the shape buffer on (a
      // set suspended while it showed no kind has none to give back).
      s->flags &= ~kRpfSuspended;
      s->store.valid = s->store.linksUsed > 0 ? 1 : 0;
      tmq_rp_NotifyRouteChanged(&s->store);
      tmq_hc_rp_ResetRouteFollowing();
      tmq_hc_rp_TrafficAlongRouteUpdate();
    }
    tmq_hc_rp_GuidanceUnlock();
    return 0;
  }
  if ((s->stateFlags & 1) == 0) return kRpmRefused;
  if (s->planType == 0) return -1;
  const bool classes = tmq_hc_rp_VehicleClassMode(*s);
  if (classes) {
    if (s->request.vehicle.kind != kClassVehicleKind) return 1;
    if (s->selectedRoute == -1) return kRpmNoChoice;
    if (((key >> kKeyClassShift) & kKeyClassMask) == 0) return kRpmBadArgument;
  } else {
    if (s->result.routeCount != 0) return 1;
    if (tmq_hc_rp_IsSingleType(s->planType)) return kRpmNoChoice;
  }
  tmq_hc_rp_GuidanceLock();
  tmq_hc_rp_CancelRoutePrompts(kPromptsOfTheRoute);
  s->heldPlanType = static_cast<uint8_t>(key & 0xFF);
  if (classes) {
    s->selectedRoute = static_cast<int8_t>((key >> kKeyClassShift) & kKeyClassMask);
  } else {
    s->selectedRoute = -1;
    // A single kind of the set becomes the current route; any other key
    // leaves the set without a current route.
    const int32_t index = tmq_hc_rp_IsSingleType(key & 0xFF) ? tmq_hc_rp_FindHeldRoute(*s, s->heldPlanType) : -1;
    if (index < 0 || tmq_hc_rp_SelectScheme(s, index) != 0) tmq_rp_ClearRoute(&s->store);
  }
  tmq_hc_rp_OnRouteChanged(s);
  // A route of the set shown as the current route (none when the key shows the set).
  tmq_hc_rp_JournalRoute(s->store);
  tmq_hc_rp_GuidanceUnlock();
  return 0;
}

int32_t tmq_hc_rp_RouteHasFlaggedLink(uint32_t key) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return 0;
  if (s->store.valid != 0) return tmq_rp_HasFlaggedLinkAhead(&s->store);
  const int32_t index = tmq_hc_rp_FindHeldRoute(*s, key);
  return index >= 0 && (s->schemes[index].attributes & kSchemeFlagged) != 0 ? 1 : 0;
}

int32_t tmq_hc_rp_GetRequestKind(uint32_t* type, uint32_t* option1, uint32_t* option2, int32_t* transition) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  if (type != nullptr) *type = s->request.preferenceFlags;
  if (option1 != nullptr) *option1 = s->request.option1;
  if (option2 != nullptr) *option2 = s->request.option2;
  if (transition != nullptr) *transition = tmq_hc_rp_KindTransitionValue(s->request.currentKind);
  return 0;
}

int32_t tmq_hc_rp_GetHeldRouteKind(int32_t i, uint32_t* type, uint32_t* option) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return -1;
  if (i < 1 || i > s->result.routeCount) return -3;
  if (s->typeSetTable == nullptr || s->schemes.empty() || i > static_cast<int32_t>(s->schemes.size()) ||
      !valid(s->schemes[i - 1]))
    return -1;
  const uint32_t kind = s->schemes[i - 1].attributes & 0xFF;
  if (type != nullptr) *type = kind;
  if (option != nullptr) *option = (kind == 16 ? 1u : 0u) | 2u;
  return 0;
}

int32_t tmq_hc_rp_GetHeldRouteDistTime(uint32_t key, int32_t* distance, int32_t* time) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  const int32_t index = s != nullptr ? tmq_hc_rp_FindHeldRoute(*s, key) : -1;
  if (index < 0) return 1;
  if (distance != nullptr) *distance = s->schemes[index].length;
  if (time != nullptr) *time = s->schemes[index].time;
  return 0;
}

int32_t tmq_hc_rp_GetHeldRouteCharges(int32_t index, int32_t* out, int32_t which) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || out == nullptr || index < 0 || index >= static_cast<int32_t>(s->schemes.size()))
    return kRpmBadArgument;
  *out = which == 1 ? s->schemes[index].chargeTotal : s->schemes[index].chargeCount;
  return 0;
}

void tmq_hc_rp_GetPlanTypes(uint8_t* type, uint8_t* chosen) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (type != nullptr) *type = s != nullptr ? s->planType : 0;
  if (chosen != nullptr) *chosen = s != nullptr ? s->heldPlanType : 0;
}

int32_t tmq_hc_rp_GetBrowseMode() { return 0; }

int32_t tmq_hc_rp_IsOnlineIdle() { return tmq_hc_rp_OnlineRequestInFlight() ? 0 : 1; }
