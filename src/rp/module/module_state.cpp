// Start-up and shutdown of the route-planning module, dropping a route and
// announcing a route change.
#include "rp/module/module_state.h"

#include <algorithm>
#include <chrono>
#include <iterator>

#include "core/core_block.h"
#include "core/engine_creation.h"
#include "core/module_hooks.h"
#include "core/routes.h"
#include "dal/data_path.h"
#include "rp/module/network_route.h"
#include "rp/module/params_file.h"
#include "rp/module/route_traffic.h"

namespace {

// Nothing here allocates or frees the record; functions that take no state argument work on this
// one.
TmqHcRpState* g_state = nullptr;

// The default type-set table: the kinds planned for a single type, in order.
constexpr TmqTypeSet kDefaultTypeSets[5] = {
    {1u | (3u << 29), {1, 2, 16, 0}},
    {2u | (3u << 29), {2, 1, 16, 0}},
    {8u | (3u << 29), {8, 1, 2, 0}},
    {16u | (3u << 29), {16, 1, 2, 0}},
    {32u | (1u << 29), {32, 0, 0, 0}},
};

// A null result means there is no lock to take, and both callers then do nothing. *core_out is set
// in either case.
TmqLock guidance_lock(TmqCore** core_out) {
  TmqCore* core = tmq_hc_GetCore();
  *core_out = core;
  if (core == nullptr || core->state == nullptr || core->portApi.enterLock == nullptr) return nullptr;
  return core->state->guidanceLock;
}

uint32_t steady_ms() {
  // Cut to 32 bits, the count wraps about every 49.7 days, so elapsed time has to be an unsigned
  // difference of two readings.
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// The held route as the core's shape build reads it; null without one.
const TmqShapeRoute* shape_route() {
  TmqHcRpState* s = g_state;
  if (s == nullptr || s->store.valid == 0 || s->store.linksUsed <= 0) return nullptr;
  // Refills the state's one shapeView, which held_route fills as well. The pointer returned leads
  // into the state, and the next read through either source rewrites what it points to.
  tmq_rp_ShapeRouteOf(&s->store, &s->shapeView);
  return &s->shapeView.route;
}

// The held route as route display reads it; null without one.
const TmqRouteHolderView* held_route() {
  TmqHcRpState* s = g_state;
  if (s == nullptr || s->store.valid == 0 || s->store.linksUsed <= 0) return nullptr;
  tmq_rp_ShapeRouteOf(&s->store, &s->shapeView);
  return &s->shapeView.holder;
}

// A new or dropped route makes the shape buffer be built again on its next
// read, and the renderer take it for the map.
void shape_route_changed() {
  tmq_hc_rp_NetworkRouteChanged();
  tmq_hc_RouteChanged();
}

}  // namespace

TmqHcRpState* tmq_hc_rp_GetState() { return g_state; }
void tmq_hc_rp_SetState(TmqHcRpState* state) { g_state = state; }
TmqRouteStore* tmq_hc_rp_GetRouteStore() { return g_state != nullptr ? &g_state->store : nullptr; }

void tmq_hc_rp_GuidanceLock() {
  TmqCore* core = nullptr;
  if (TmqLock l = guidance_lock(&core)) core->portApi.enterLock(l);
}
void tmq_hc_rp_GuidanceUnlock() {
  TmqCore* core = nullptr;
  if (TmqLock l = guidance_lock(&core)) core->portApi.leaveLock(l);
}

void tmq_hc_rp_BeginPlanRequest(TmqHcRpState* s) {
  if (s != nullptr) s->cancelRequested.store(false);
}

bool tmq_hc_rp_PlanCancelled(const TmqHcRpState* s) { return s != nullptr && s->cancelRequested.load(); }

void tmq_hc_rp_BindShapeBuffer(TmqHcRpState* s) {
  if (s == nullptr) return;
  TmqRouteChangedFn* hooks = s->store.changedCallbacks;
  TmqRouteChangedFn* end = hooks + std::size(s->store.changedCallbacks);
  // Binding twice keeps a single entry, and hooks of others stay in their slots. With no free slot
  // the search ends at end and nothing is written.
  if (std::find(hooks, end, shape_route_changed) == end) {
    TmqRouteChangedFn* free_slot = std::find(hooks, end, nullptr);
    if (free_slot != end) *free_slot = shape_route_changed;
  }
  tmq_hc_SetShapeRouteSource(shape_route);
  tmq_hc_SetRouteHolderSource(held_route);
  tmq_hc_rp_OfferRouteToNetwork(&s->store);
  // Called directly because changing the source is not itself a route change, and only after the
  // sources are set, so a rebuild reads the new ones.
  shape_route_changed();
}

void tmq_hc_rp_UnbindShapeBuffer(TmqHcRpState* s) {
  if (s == nullptr) return;
  for (TmqRouteChangedFn& fn : s->store.changedCallbacks)
    if (fn == shape_route_changed) fn = nullptr;
  tmq_hc_SetShapeRouteSource(nullptr);
  tmq_hc_SetRouteHolderSource(nullptr);
  tmq_hc_rp_OfferRouteToNetwork(nullptr);
  shape_route_changed();
}

uint32_t tmq_hc_rp_Now(const TmqHcRpState* state) {
  if (state != nullptr && state->clock != nullptr) return state->clock();
  return steady_ms();
}

int32_t tmq_hc_rp_InitState(TmqHcRpState* s, const TmqCreateParams* params) {
  if (s == nullptr) return kRpmBadArgument;
  TmqCreateParams defaults;
  tmq_hc_InitCreateParams(&defaults);
  const TmqCreateParams& p = params != nullptr ? *params : defaults;
  s->createFlags = p.createFlags;
  // Bit 19 of the creation flags becomes bit 0 and bit 20 becomes bit 1. Scheme buffers need
  // scheme records, so the next line drops a lone bit 1: 0x100000 gives 2 and then 0, while
  // 0x180000 keeps 3.
  s->stateFlags = static_cast<uint8_t>(((p.createFlags & 0x80000) ? 1 : 0) | ((p.createFlags & 0x100000) ? 2 : 0));
  if ((s->stateFlags & 1) == 0) s->stateFlags &= ~2;
  s->avoidCapacity = p.countH > 0 ? p.countH : 0;
  const uint16_t items = static_cast<uint16_t>(p.countI);
  // Clamped to 14..32767 after the cast to 16 unsigned bits: 10 becomes 14, 40000 becomes 32767,
  // and -1, read as 65535, becomes 32767 too.
  s->avoidItemCapacity = static_cast<int16_t>(items < 14 ? 14 : (items > 0x7FFF ? 0x7FFF : items));
  s->options = 50;
  s->flags = kRpfNoDistrictCheck;
  const int32_t w = p.countG > 0 ? p.countG : 0;
  // One more than the waypoints, since the request lists the destination after them: 5 waypoints
  // give a limit of 6 points.
  s->pointLimit = w + 1;

  s->waypoints.assign(static_cast<size_t>(w), TmqPlanPoint{});
  s->savedPassed.assign(static_cast<size_t>(w), 0);
  s->avoidPoints.assign(static_cast<size_t>(s->avoidCapacity), TmqPlanPoint{});
  s->request = TmqRouteRequest{};
  s->request.points.reserve(static_cast<size_t>(s->pointLimit));
  // Items are addressed by index, so all of them exist from the start; points and penalties only
  // get room reserved and begin empty.
  s->request.items.assign(static_cast<size_t>(s->avoidItemCapacity), TmqAvoidItem{});
  s->request.penalties.reserve(kLinkPenaltyCapacity);
  s->districtCodes.assign(255, 0);
  s->result = TmqPlanResult{};
  // The result points into the vector's storage, so resizing districtCodes later would leave this
  // pointer dangling. It is set after the reset above, which would null it.
  s->result.districtCodes = s->districtCodes.data();
  s->schemes.assign((s->stateFlags & 1) ? kSchemeCount : 0, TmqMultiRouteItem{});
  if (s->stateFlags & 2)
    for (TmqMultiRouteItem& r : s->schemes) r.buffer.assign(kSchemeBufferSize, 0);

  tmq_rp_InitRouteStore(&s->store, w);
  tmq_rp_Init(&s->planner, &s->store);

  // The table is constant and shared, so only its address is kept. The head 1 | 3 << 29 reads as
  // type 1 with three members, here 1, 2 and 16; the count must match the table's length.
  s->typeSetTable = kDefaultTypeSets;
  s->typeSetCount = 5;
  s->selectedRoute = -1;
  // Adds the refresh interval of 300 in bits 14-25 beside the minimum distance of 50 set above; a
  // plain assignment would lose the 50.
  s->options |= 300u << 14;
  s->announcedWaypoint = -1;
  s->fallbackMasks = {0, 0x30001, -2};
  s->typeBits = {384, 72, 2, 32};
  s->avoidKind = 7;
  s->overlapHigh = 716;
  s->overlapLow = 307;
  s->straightDistance = -1;
  // Hong Kong and Macau drive on the left; the data set may replace the rules.
  s->leftHandRules = {{852000, 852999}, {853000, 853999}};
  s->linkServices = tmq_hc_rp_DefaultLinkServices();
  s->roadIdCache.assign(kRoadIdCacheEntries, 0);
  tmq_hc_rp_AttachTraffic(s);
  // Set last, as tmq_hc_rp_UninitState does its work only while this bit is set.
  s->stateFlags |= 8;
  return kRpmOk;
}

void tmq_hc_rp_UninitState(TmqHcRpState* s) {
  if (s == nullptr || (s->stateFlags & 8) == 0) return;
  tmq_hc_rp_DetachTraffic(s);
  tmq_hc_rp_SaveParamsFile(s);
  // With the bit gone, a second shutdown returns at the first check and does not save the
  // parameters again.
  s->stateFlags &= ~8;
}

void tmq_hc_rp_ClearSchemes(TmqHcRpState* s) {
  if (s == nullptr) return;
  for (TmqMultiRouteItem& r : s->schemes) {
    std::vector<uint8_t> keep;
    // The export buffer is moved aside and back, so its 0x60000 bytes are not allocated again for
    // the next set. Its old contents stay, but the reset attributes no longer carry kSchemeValid.
    if (s->stateFlags & 2) keep.swap(r.buffer);
    r = TmqMultiRouteItem{};
    r.buffer.swap(keep);
  }
}

void tmq_hc_rp_ResetRoute(TmqHcRpState* s) {
  if (s == nullptr) return;
  tmq_hc_rp_ClearSchemes(s);
  s->selectedRoute = -1;
  s->planType = s->producedTypes = s->heldPlanType = 0;
  s->request.routeSetRequest = 0;
  s->result.routeCount = 0;
  s->announcedWaypoint = -1;
  std::fill(std::begin(s->requestDigest), std::end(s->requestDigest), 0);
  tmq_hc_rp_StopRouteTraffic(s);
  // Done here because tmq_hc_rp_OnRouteChanged clears the cache only for a valid route, which a
  // drop cannot rely on.
  std::fill(s->roadIdCache.begin(), s->roadIdCache.end(), 0);
  tmq_rp_ClearRoute(&s->store);
  // Announced after the store and the scheme records are cleared, so listeners do not find the old
  // route there.
  tmq_hc_rp_OnRouteChanged(s);
  tmq_hc_rp_CancelRoutePrompts(0);
  tmq_hc_rp_TrafficAlongRouteUpdate();
}

int32_t tmq_hc_rp_OnRouteChanged(TmqHcRpState* s) {
  if (s == nullptr) return 0;
  if ((s->flags & kRpfKeepFollowing) == 0) tmq_hc_rp_ResetRouteFollowing();
  s->flags |= kRpfRouteChanged;
  ++s->routeChanges;
  // Road ids are read per route.
  if (s->store.valid != 0) std::fill(s->roadIdCache.begin(), s->roadIdCache.end(), 0);
  // The GL message goes out again for the new route, named by the data set
  // the route was planned on.
  if (int (*render)(const char*) = tmq_hc_Hooks()->glMessageRender) {
    char name[32] = {};
    // A non-zero answer leaves the name empty, and the message still goes out.
    if (tmq_dal_get_version_text(name) != 0) name[0] = 0;
    render(name);
  }
  // The notice comes last, when the changed flag and the counter already show the new route.
  return tmq_rp_NotifyRouteChanged(&s->store);
}

void tmq_hc_rp_CancelRoutePrompts(int kind) {
  if (void (*cancel)(int) = tmq_hc_Hooks()->routePromptsCancel) cancel(kind);
}

void tmq_hc_rp_ResetRouteFollowing() {
  if (void (*reset)() = tmq_hc_Hooks()->routeFollowingReset) reset();
}

void tmq_hc_rp_RestartRouteStartPromptAt(const TmqPlanPoint& p) {
  if (void (*prompt)(int32_t, int32_t) = tmq_hc_Hooks()->routeStartPromptAt) prompt(p.x, p.y);
}

void tmq_hc_rp_TrafficAlongRouteUpdate() {
  const TmqModuleHooks* h = tmq_hc_Hooks();
  // Without an eventsPresent hook the events count as present; only an answer of 0 holds the
  // update back.
  if (h->eventsTrafficUpdate != nullptr && (h->eventsPresent == nullptr || h->eventsPresent() != 0))
    h->eventsTrafficUpdate();
}

int32_t tmq_hc_rp_AvoidItemsFull(int32_t count) {
  const TmqHcRpState* s = g_state;
  if (s == nullptr) return 1;
  // Reaching the capacity already counts as full: with 14 slots and 12 in use, adding 1 passes and
  // adding 2 does not. Without a state the answer is full as well.
  return s->request.avoidCount + count >= s->avoidItemCapacity ? 1 : 0;
}

// Clearing the lowest set bit leaves 0 only for a single bit: 16 & 15 is 0, but 24 & 23 is 16.
// Type 0 would pass that test, so it is ruled out first.
int32_t tmq_hc_rp_IsSingleType(uint32_t type) { return type != 0 && (type & (type - 1)) == 0 ? 1 : 0; }

const TmqRoute* tmq_hc_rp_GetSchemeRoute(int32_t i) {
  const TmqHcRpState* s = g_state;
  if (s == nullptr || i < 0 || i > 3) return nullptr;
  // A valid route in the store hides the scheme records: index 0 gives the store's head and 1 to 3
  // give null.
  if (s->store.valid != 0) return i == 0 ? &s->store.head : nullptr;
  // Needed besides the range check, since schemes is empty when the module was started without
  // scheme records.
  if (static_cast<size_t>(i) >= s->schemes.size()) return nullptr;
  return (s->schemes[i].attributes & kSchemeValid) ? &s->schemes[i].route : nullptr;
}
