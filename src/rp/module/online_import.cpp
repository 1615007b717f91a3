// Routes of an online answer taken into the held set.
#include "rp/module/online_import.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/routes.h"
#include "rp/module/avoid_items.h"
#include "rp/module/catalog_routes.h"
#include "rp/module/params_file.h"
#include "rp/module/plan_points.h"
#include "rp/module/plan_request.h"
#include "rp/module/previous_route.h"
#include "rp/module/route_kinds.h"
#include "rp/module/route_notices.h"
#include "rp/module/route_sets.h"
#include "util/byte_io.h"

namespace {

namespace d = online_descriptor;

uint32_t backup_kind(const ByteSpan& desc) { return (desc.u32(d::kWord52) >> 1) & 3u; }

bool passes(const ByteSpan& desc, int32_t i, const TmqOnlineImportFilter& f) {
  const uint32_t mask = desc.u32(d::kKindMask);
  if (mask != f.vehicleKind && (mask & f.vehicleKind) == 0) return false;
  if (((desc.u32(d::kFlags) & 0x10u) != 0) != f.option10) return false;
  return i != 0 || static_cast<uint32_t>(desc.i32(d::kKind)) == f.kind;
}

}  // namespace

uint32_t tmq_hc_rp_DescriptorCatalogKey(const uint8_t* descriptor) {
  const ByteSpan desc(descriptor, d::kSize);
  return tmq_hc_rp_CatalogKey(static_cast<uint32_t>(desc.i32(d::kKind)), desc.u32(d::kFlags), desc.u32(d::kKindMask),
                              backup_kind(desc));
}

int32_t tmq_hc_rp_ImportOnlineRoutes(TmqHcRpState* s, const TmqOnlineImportFilter* filter) {
  if (s == nullptr || s->schemes.empty()) return kRpmBadArgument;
  const int32_t received = tmq_hc_rp_ReceivedRouteCount();
  // The held set stays as it is until every received route is in.
  std::vector<TmqMultiRouteItem> before = s->schemes;
  const uint8_t count_before = s->result.routeCount;
  for (TmqMultiRouteItem& r : s->schemes) r.attributes &= ~kSchemeValid;
  const int32_t room = std::min<int32_t>(static_cast<int32_t>(s->schemes.size()), kOnlineRoutesMax);
  int32_t count = 0;
  std::vector<std::vector<uint8_t>> taken;
  std::vector<uint8_t> descriptor(d::kSize);
  for (int32_t i = 0; i < received && count < room; ++i) {
    if (!tmq_hc_rp_GetOnlineDescriptor(i, descriptor.data())) break;
    const ByteSpan desc(descriptor.data(), d::kSize);
    if (filter != nullptr && !passes(desc, i, *filter)) continue;
    const uint32_t key = tmq_hc_rp_DescriptorCatalogKey(descriptor.data());
    if (tmq_hc_rp_LoadCatalogKey(s, key, true) != 0) continue;
    if (tmq_hc_rp_StoreScheme(s, count, static_cast<uint32_t>(i)) == 0) continue;
    // The route's style block, drawn with it while it is held.
    std::vector<uint8_t>& styles = s->schemes[count].styles;
    styles.resize(static_cast<size_t>(kTrafficBufferSize));
    const int32_t length = tmq_hc_ReadCatalogBlock(key, kTrafficBufferSize, styles.data());
    styles.resize(length > 0 && length <= kTrafficBufferSize ? static_cast<size_t>(length) : 0);
    taken.push_back(descriptor);
    ++count;
  }
  if (count != received) {
    tmq_hc_rp_ResetRoute(s);
    s->schemes = std::move(before);
    s->result.routeCount = count_before;
    return kRpmImportShort;
  }
  s->result.routeCount = static_cast<uint8_t>(count);
  s->onlineRoutes = std::move(taken);
  tmq_rp_ClearRoute(&s->store);
  if (s->selectedRoute < 0) s->selectedRoute = 0;
  tmq_hc_rp_EndOnlineRequest();
  return 0;
}

int32_t tmq_hc_rp_SelectOnlineRoute(TmqHcRpState* s, int32_t index) {
  if (s == nullptr || index < 0 || index >= static_cast<int32_t>(s->onlineRoutes.size())) return -1;
  const uint8_t* descriptor = s->onlineRoutes[index].data();
  const ByteSpan desc(descriptor, d::kSize);
  TmqRouteRequest& r = s->request;
  const uint32_t kind = static_cast<uint32_t>(desc.i32(d::kKind));
  s->planType = static_cast<uint8_t>(kind);
  r.preferenceFlags = kind;
  r.currentKind = kind;
  r.option1 = desc.u32(d::kFlags) | 2u;
  r.option2 = static_cast<uint32_t>(desc.i32(d::kOption2));
  r.vehicle.kind = static_cast<uint16_t>(desc.u32(d::kKindMask) & 0xFFFF);
  r.routeSetRequest = 0;
  tmq_rp_SetTransitionPenalty(&s->planner, tmq_hc_rp_KindTransitionValue(kind));
  // The route's label and the backup kind of its data file.
  const uint32_t word52 = desc.u32(d::kWord52);
  s->avoidKind = (s->avoidKind & ~(7u << 5)) | ((word52 & 7u) << 5);
  s->label = TmqRouteLabel{};
  s->label.routeNumber = desc.i32(d::kRouteId);
  s->label.value = desc.i32(d::kValue);
  s->label.labelBits = desc.u8(d::kByte60);
  for (int k = 0; k < 12; ++k) s->label.name[k] = static_cast<char16_t>(desc.u16(d::kName + 2 * k));
  const char* set = reinterpret_cast<const char*>(descriptor + d::kDataSet);
  s->label.byteName.assign(set, std::find(set, set + (d::kWord52 - d::kDataSet), '\0'));
  r.penalties.clear();
  return tmq_hc_rp_ReloadCatalogRoute(s, r);
}

namespace {

// The request of slot 103: plan points, avoid items, options and vehicle from
// the caller's block instead of the module's own.
void request_from_block(TmqHcRpState* s, const TmqOnlineParams& p) {
  s->start = *p.start;
  s->destination = *p.destination;
  const int32_t w =
      p.waypoints != nullptr ? std::clamp<int32_t>(p.waypointCount, 0, static_cast<int32_t>(s->waypoints.size())) : 0;
  std::copy(p.waypoints, p.waypoints + w, s->waypoints.begin());
  s->waypointCount = static_cast<int16_t>(w);
  const int32_t a =
      p.avoidPoints != nullptr ? std::clamp<int32_t>(p.avoidCount, 0, static_cast<int32_t>(s->avoidPoints.size())) : 0;
  std::copy(p.avoidPoints, p.avoidPoints + a, s->avoidPoints.begin());
  s->avoidCount = static_cast<int16_t>(a);

  TmqRouteRequest& r = s->request;
  r.startX = s->start.x;
  r.startY = s->start.y;
  tmq_hc_rp_BuildRequestPoints(s);
  // Point items first (no border items in this request), then a road item
  // for each road id no item holds yet, newest first, while there is room.
  std::vector<TmqAvoidItem>& items = r.items;
  const int32_t cap = std::min<int32_t>(s->avoidItemCapacity, static_cast<int32_t>(items.size()));
  int32_t n = 0;
  for (int32_t k = 0; k < a && n < cap; ++k, ++n) {
    TmqAvoidItem& item = items[n];
    item = TmqAvoidItem{};
    item.kind = kAvoidPoint;
    item.filled = kAvoidFilled;
    item.penalty = static_cast<int16_t>(s->avoidKind & 31);
    item.x = s->avoidPoints[k].x, item.y = s->avoidPoints[k].y;
    std::copy(std::begin(s->avoidPoints[k].name), std::end(s->avoidPoints[k].name), item.name);
  }
  const int32_t points = n;
  for (int32_t k = (p.roadItems != nullptr ? p.roadItemCount : 0) - 1; k >= 0 && n < cap; --k) {
    const int32_t id = static_cast<int32_t>(p.roadItems[2 * k + 1]);
    bool held = false;
    for (int32_t e = points; e < n && !held; ++e) held = items[e].roadId == id;
    if (held) continue;
    TmqAvoidItem& item = items[n++];
    item = TmqAvoidItem{};
    item.kind = kAvoidRoad;
    item.filled = kAvoidFilled;
    item.roadId = id;
  }
  r.avoidCount = static_cast<int16_t>(n);

  s->flags = (p.options & 4) ? (s->flags | kRpfOption20) : (s->flags & ~kRpfOption20);
  if (p.vehicle != nullptr) {
    for (int k = 0; k < 4; ++k) r.vehicle.dims[k] = rd_i16(p.vehicle + online_request::kVehicleDims + 2 * k);
    r.vehicle.flags = rd_u32(p.vehicle + online_request::kVehicleFlags);
    r.vehicle.kind = rd_u16(p.vehicle + online_request::kVehicleKind);
  }
  tmq_hc_rp_SetRequestKind(s, (p.options >> 4) & 0xFF);
  r.routeSetRequest = (p.options & 8) ? (r.vehicle.kind != 0 ? 2 : 1) : 0;
  if (p.options & 2) r.option1 |= 0x10;
}

}  // namespace

int32_t tmq_hc_rp_PlanOnline(const TmqOnlineParams* params, int32_t a, int32_t b) {
  (void)a;  // the service's plan operation takes the module's request, which has no place for it
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || !tmq_hc_rp_HasOnlineService()) return kRpmNoHmiState;
  if (params == nullptr || params->start == nullptr || params->destination == nullptr || b < 1) return kRpmBadArgument;
  tmq_hc_rp_GuidanceLock();
  tmq_hc_rp_BeginPlanRequest(s);
  // The held set is given back when this plan brings no set of its own.
  std::vector<TmqMultiRouteItem> before = s->schemes;
  const uint8_t count_before = s->result.routeCount;
  const uint8_t type_before = s->planType, held_before = s->heldPlanType;
  const int8_t selected_before = s->selectedRoute;
  s->replanTick = tmq_hc_rp_Now(s);
  s->currentTypeSet = nullptr;
  s->straightDistance = -1;
  s->result.resultCode = s->result.runStatus = 0;
  s->result.routeCount = 0;
  const uint32_t kind = (params->options >> 4) & 0xFF;
  s->navMode = kind == kPlanTypeAlone ? 1 : 0;
  tmq_hc_rp_SetWalkingState(kind == kPlanTypeAlone);
  s->flags &= ~kRpfSuspended;
  tmq_hc_rp_ResetPrevious();
  s->heldHeading = -1;
  std::fill(std::begin(s->requestDigest), std::end(s->requestDigest), 0);
  std::fill(std::begin(s->setDigest), std::end(s->setDigest), 0);
  tmq_hc_rp_ResetRoute(s);
  tmq_hc_rp_SetOnlineMode(1);
  tmq_hc_rp_SetServiceMode((params->options >> 12) & 1);
  request_from_block(s, *params);
  tmq_hc_rp_PushPlanSettings(s);

  const bool set = s->request.routeSetRequest != 0;
  // A route set's routes are taken below; a single route comes straight
  // from the catalogue.
  int32_t st = tmq_hc_rp_RunOnlinePlan(s, !set);
  s->result.runStatus = st;
  if (st == 0 && set) {
    const TmqOnlineImportFilter filter{s->request.vehicle.kind, (params->options & 2) != 0, kind};
    st = tmq_hc_rp_ImportOnlineRoutes(s, &filter);
  } else if (st == 0 && s->store.valid == 0) {
    st = kRpmNoRoute;
  }
  if (st != 0) {
    tmq_hc_rp_ResetRoute(s);
    s->schemes = std::move(before);
    s->result.routeCount = count_before;
    if (count_before != 0) {
      s->planType = type_before, s->heldPlanType = held_before;
      s->selectedRoute = selected_before;
    }
    if (s->result.runStatus == 0) s->result.runStatus = st;
    s->result.resultCode = st;
    tmq_hc_rp_GuidanceUnlock();
    return st;
  }
  s->heldPlanType = s->planType = static_cast<uint8_t>(kind);
  s->flags &= ~(kRpfPassedSecond | kRpfHidePassed);
  tmq_hc_rp_OnRouteChanged(s);
  tmq_hc_rp_ResetRouteNotices(0);
  if (!set) {
    tmq_hc_rp_TrafficAlongRouteUpdate();
    tmq_hc_rp_SaveParamsFile(s);
  }
  tmq_hc_rp_GuidanceUnlock();
  return 0;
}
