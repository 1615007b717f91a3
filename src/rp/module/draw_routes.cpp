// Drawing held routes into map windows.
#include "rp/module/draw_routes.h"

#include "rp/module/module_state.h"
#include "rp/module/previous_route.h"

namespace {

TmqDrawHeldRouteFn g_draw = nullptr;

// A held scheme's route read back from its export buffer.
bool scheme_route(const TmqHcRpState& s, int32_t i, TmqRouteStore* out) {
  const TmqRouteScheme& r = s.schemes[i];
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

void tmq_hc_rp_DrawHeldRoutes(int16_t index, void* window) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || window == nullptr || g_draw == nullptr) return;
  draw_previous(*s, index, window);
  if ((s->stateFlags & 1) == 0 || s->heldPlanType == 0 || s->planType == 0) return;
  const int32_t count = s->result.routeCount;
  if (count == 0 || s->selectedRoute < 0 || s->selectedRoute >= count) return;
  TmqRouteStore route;
  for (int32_t i = 0; i < count; ++i)
    if (i != s->selectedRoute && scheme_route(*s, i, &route)) g_draw(window, index, &route, kDrawOther);
  if (scheme_route(*s, s->selectedRoute, &route)) g_draw(window, index, &route, kDrawSelected);
}
