// Drawing held routes into map windows.
#include "rp/module/draw_routes.h"

#include <utility>

#include "rp/module/module_state.h"
#include "rp/module/previous_route.h"
#include "rp/module/route_kinds.h"

namespace {

TmqDrawHeldRouteFn g_draw = nullptr;

// A held scheme's route read back from its export buffer.
bool scheme_route(const TmqHcRpState& s, int32_t i, TmqRouteStore* out) {
  const TmqMultiRouteItem& r = s.schemes[i];
  if ((r.attributes & kSchemeValid) == 0) return false;
  tmq_rp_InitRouteStore(out, s.store.waypointLimit);
  return tmq_rp_ImportRoute(out, &r.route, r.buffer.data(), static_cast<int64_t>(r.buffer.size())) == kRpOk;
}

void draw_previous(const TmqHcRpState& s, int16_t index, void* window) {
  const TmqPreviousRoute* p = tmq_hc_rp_GetPrevious();
  if (!p->saved || !p->shown) return;
  if (p->previousFirst) {
    g_draw(window, index, &p->route, kDrawPrevious);
    g_draw(window, index, &p->current, kDrawCurrent);
  } else {
    g_draw(window, index, &p->current, kDrawCurrent);
    g_draw(window, index, &p->route, kDrawPrevious);
  }
  (void)s;
}

}  // namespace

void tmq_hc_rp_SetHeldRouteDrawer(TmqDrawHeldRouteFn fn) { g_draw = fn; }

void tmq_hc_rp_DrawKindRoute(void* window, int16_t index, uint32_t key, int32_t draw_kind) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || window == nullptr || g_draw == nullptr) return;
  TmqRouteStore route;
  const int32_t i = tmq_hc_rp_FindHeldRoute(*s, key);
  if (i >= 0 && scheme_route(*s, i, &route)) g_draw(window, index, &route, draw_kind);
}

void tmq_hc_rp_DrawClassRoute(void* window, int16_t index, uint32_t vehicle_class, int32_t draw_kind) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return;
  tmq_hc_rp_DrawKindRoute(window, index, s->heldPlanType | (vehicle_class & 0x7F) << 11, draw_kind);
}

void tmq_hc_rp_DrawHeldRoutes(int16_t index, void* window) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || window == nullptr || g_draw == nullptr) return;
  draw_previous(*s, index, window);
  if ((s->stateFlags & 1) == 0 || s->heldPlanType == 0 || s->planType == 0) return;
  const int32_t count = s->result.routeCount;
  const bool classes = tmq_hc_rp_VehicleClassMode(*s);
  if (count == 0) {
    if (tmq_hc_rp_IsSingleType(s->planType) || tmq_hc_rp_IsSingleType(s->heldPlanType)) return;
  } else if (s->selectedRoute < 0 || (!classes && s->selectedRoute >= count)) {
    return;
  }
  if (classes) {
    if (s->selectedRoute & 4) tmq_hc_rp_DrawClassRoute(window, index, 4, kDrawClass4);
    if (s->selectedRoute & 8) tmq_hc_rp_DrawClassRoute(window, index, 8, kDrawClass8);
    return;
  }
  if (count == 0) {
    // A set shown kind by kind: each kind held, in this order.
    static constexpr std::pair<uint32_t, int32_t> kKinds[] = {
        {8, kDrawKind8}, {16, kDrawKind16}, {2, kDrawKind2}, {1, kDrawKind1}, {32, kDrawKind32}};
    for (const auto& [kind, draw_kind] : kKinds) tmq_hc_rp_DrawKindRoute(window, index, kind, draw_kind);
    return;
  }
  TmqRouteStore route;
  for (int32_t i = 0; i < count; ++i)
    if (i != s->selectedRoute && scheme_route(*s, i, &route)) g_draw(window, index, &route, kDrawOther);
  if (scheme_route(*s, s->selectedRoute, &route)) g_draw(window, index, &route, kDrawSelected);
}
