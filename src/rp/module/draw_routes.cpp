// Drawing held routes into map windows.
#include "rp/module/draw_routes.h"

#include <utility>

#include "loc/module.h"
#include "rp/module/catalog_routes.h"
#include "rp/module/module_state.h"
#include "rp/module/previous_route.h"
#include "rp/module/route_kinds.h"
#include "userdata/userdata.h"
#include "userdata/route.h"

namespace {

TmqHeldRouteRenderer g_renderer;
const TmqRouteDrawPair* g_drawList = nullptr;
int16_t g_drawCount = 0;

// The matched position's status bits the comparison view sets while it
// draws: GPS state 3 (bits 27-28) and match class 0 (bits 24-26).
constexpr uint32_t kMatchedDrawBits = 0x1Fu << 24;
constexpr uint32_t kMatchedDrawValue = 3u << 27;

void draw(void* window, int16_t index, const TmqRouteStore* route, int32_t kind) {
  if (g_renderer.draw != nullptr) g_renderer.draw(window, index, route, kind);
}
void set_styles(const std::vector<uint8_t>& block) {
  if (g_renderer.setStyles == nullptr) return;
  g_renderer.setStyles(block.empty() ? nullptr : block.data(), static_cast<int32_t>(block.size()));
}
void clear_styles() {
  if (g_renderer.setStyles != nullptr) g_renderer.setStyles(nullptr, 0);
}

// A held scheme's route read back from its export buffer.
bool scheme_route(const TmqHcRpState& s, int32_t i, TmqRouteStore* out) {
  if (i < 0 || i >= static_cast<int32_t>(s.schemes.size())) return false;
  const TmqMultiRouteItem& r = s.schemes[i];
  if ((r.attributes & kSchemeValid) == 0) return false;
  tmq_rp_InitRouteStore(out, s.store.waypointLimit);
  return tmq_rp_ImportRoute(out, &r.route, r.buffer.data(), static_cast<int64_t>(r.buffer.size())) == kRpOk;
}

// Draws scheme i with a draw kind, its style block installed around it.
void draw_scheme(const TmqHcRpState& s, int32_t i, void* window, int16_t index, int32_t kind, bool styles) {
  TmqRouteStore route;
  if (!scheme_route(s, i, &route)) return;
  if (styles) set_styles(s.schemes[i].styles);
  draw(window, index, &route, kind);
  if (styles) clear_styles();
}

}  // namespace

void tmq_hc_rp_SetHeldRouteRenderer(const TmqHeldRouteRenderer* r) { g_renderer = r ? *r : TmqHeldRouteRenderer{}; }
TmqHeldRouteRenderer tmq_hc_rp_GetHeldRouteRenderer() { return g_renderer; }
void tmq_hc_rp_SetHeldRouteDrawer(TmqDrawHeldRouteFn fn) { g_renderer = TmqHeldRouteRenderer{fn, nullptr, nullptr}; }

void tmq_hc_rp_SetDrawList(const TmqRouteDrawPair* pairs, int16_t count) {
  g_drawList = count > 0 ? pairs : nullptr;
  g_drawCount = pairs != nullptr && count > 0 ? count : 0;
}

void tmq_hc_rp_DrawKindRoute(void* window, int16_t index, uint32_t key, int32_t draw_kind) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || window == nullptr || g_renderer.draw == nullptr) return;
  draw_scheme(*s, tmq_hc_rp_FindHeldRoute(*s, key), window, index, draw_kind, false);
}

void tmq_hc_rp_DrawClassRoute(void* window, int16_t index, uint32_t vehicle_class, int32_t draw_kind) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || window == nullptr || g_renderer.draw == nullptr) return;
  const uint32_t key = s->heldPlanType | (vehicle_class & 0x7F) << 11;
  draw_scheme(*s, tmq_hc_rp_FindHeldRoute(*s, key), window, index, draw_kind, true);
}

int32_t tmq_hc_rp_DrawCatalogRoute(const TmqRouteRequest& request, void* window, int16_t index, bool previous,
                                   uint32_t kind) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  const uint32_t key = tmq_hc_rp_CatalogKey(request.preferenceFlags, request.option1, request.vehicle.kind, kind);
  if (s->store.valid != 0) return -1;
  // The previous route's files are the backups made when it was saved.
  size_t n = 0;
  const char* folder = previous ? tmq_ud_UserFolder(&n) : nullptr;
  if (folder != nullptr) tmq_ud_rp_OpenOnlineRoutes(folder, n, 1);
  const int32_t r = tmq_hc_rp_LoadCatalogKey(s, key, false);
  if (r == 0) {
    clear_styles();
    draw(window, index, &s->store, previous ? kDrawPrevious : kDrawCurrent);
    tmq_rp_ClearRoute(&s->store);
  }
  if (folder != nullptr) tmq_ud_rp_OpenOnlineRoutes(folder, n, 0);
  return r;
}

void tmq_hc_rp_DrawPreviousRoutes(int16_t index, void* window) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  const TmqPreviousRoute* p = tmq_hc_rp_GetPrevious();
  if (s == nullptr || window == nullptr || !p->saved || !p->shown) return;
  TmqHcLocState* L = tmq_hc_loc_GetState();
  uint32_t* status = L != nullptr ? &L->matched.output.status : nullptr;
  const uint32_t kept = status != nullptr ? *status & kMatchedDrawBits : 0;
  if (status != nullptr) *status = (*status & ~kMatchedDrawBits) | kMatchedDrawValue;
  auto previous = [&] {
    if (p->catalog)
      tmq_hc_rp_DrawCatalogRoute(p->request, window, index, true, p->catalogKind);
    else
      draw(window, index, &p->route, kDrawPrevious);
  };
  auto current = [&] {
    if (p->catalog)
      tmq_hc_rp_DrawCatalogRoute(s->request, window, index, false, (s->avoidKind >> 6) & 3);
    else
      draw(window, index, &p->current, kDrawCurrent);
  };
  if (p->previousFirst) {
    previous();
    current();
  } else {
    current();
    previous();
  }
  if (status != nullptr) *status = (*status & ~kMatchedDrawBits) | kept;
}

void tmq_hc_rp_DrawHeldRoutes(int16_t index, uint32_t other_style, int32_t with_styles, void* window) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || window == nullptr || g_renderer.draw == nullptr) return;
  tmq_hc_rp_DrawPreviousRoutes(index, window);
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
    // A set shown kind by kind: the draw list, or each kind held in this order.
    if (g_drawList != nullptr) {
      for (int16_t k = 0; k < g_drawCount; ++k)
        tmq_hc_rp_DrawKindRoute(window, index, g_drawList[k].key, g_drawList[k].drawKind);
      return;
    }
    static constexpr std::pair<uint32_t, int32_t> kKinds[] = {
        {8, kDrawKind8}, {16, kDrawKind16}, {2, kDrawKind2}, {1, kDrawKind1}, {32, kDrawKind32}};
    for (const auto& [kind, draw_kind] : kKinds) tmq_hc_rp_DrawKindRoute(window, index, kind, draw_kind);
    return;
  }
  // The routes not selected in the display style asked for, then the
  // selected one in the renderer's own style over them.
  uint32_t* flags = g_renderer.displayFlags != nullptr ? g_renderer.displayFlags() : nullptr;
  const uint32_t kept = flags != nullptr ? *flags & kDisplayOtherStyleMask : 0;
  if (flags != nullptr) *flags = (*flags & ~kDisplayOtherStyleMask) | ((other_style & 3) << kDisplayOtherStyleShift);
  for (int32_t i = 0; i < count; ++i)
    if (i != s->selectedRoute) draw_scheme(*s, i, window, index, kDrawOther, with_styles != 0);
  if (flags != nullptr) *flags = (*flags & ~kDisplayOtherStyleMask) | kept;
  draw_scheme(*s, s->selectedRoute, window, index, kDrawSelected, true);
}
