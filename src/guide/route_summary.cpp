// Route summary and charges: toll ids and kind-47 records along the route's
// base links, the route's toll for a vehicle, and a cursor over the charged
// links.
#include "guide/route_summary.h"

#include <algorithm>
#include <vector>

#include "core/routes.h"
#include "dal/aux_db.h"
#include "dal/road_network.h"
#include "guide/guide_work.h"
#include "guide/link_info.h"
#include "guide/road_stretch.h"
#include "guide/route_follow.h"

namespace {

// Bits of the second parameter word: 425 the summary, 427 the charges.
constexpr uint32_t kSummaryParamBit = 1u << 11;
constexpr uint32_t kChargeParamBit = 1u << 13;
constexpr size_t kTollIdsMax = 499;
constexpr size_t kKind47IdsMax = 999;

TmqGuideWork* work() {
  TmqGuideEngine* e = tmq_gd_GetEngine();
  return e != nullptr ? e->work : nullptr;
}
bool summary_on(const TmqGuideWork* w) {
  return w != nullptr && (w->params.second & kSummaryParamBit) != 0 && (w->params.second & kChargeParamBit) != 0;
}
bool catalogue() { return tmq_hc_GetCatalogMode() != 0; }

// One base link of the route in route order.
struct RouteEntry {
  int32_t expansion;
  int32_t segment;
  int32_t routeLink;  // within the segment
  bool first, last;   // the segment's first or last driven entry
};

// The route's base links from the start point to the end point of each
// segment, with the segments' places; empty without a route or expansion
// list. The places are the route's own, not the ring's, which may still hold
// the route before a change.
struct RouteWalk {
  TmqGuideExpansion list;
  std::vector<TmqGuideSegment> segments;
  std::vector<RouteEntry> entries;
};
RouteWalk route_walk(TmqGuideEngine* engine) {
  RouteWalk w;
  if (engine == nullptr || engine->work == nullptr || !tmq_gd_HasRoute(engine) || !tmq_gd_GetExpansion(&w.list))
    return w;
  TmqGuideExpansion* list = &w.list;
  w.segments.resize(static_cast<size_t>(std::max<int32_t>(engine->maxViaPoints, 0) + 1));
  int32_t count = 0;
  if (tmq_gd_PlaceSegments(engine, w.segments.data(), &count) != 0) return w;
  std::vector<RouteEntry>& out = w.entries;
  int32_t sum = 0;
  for (int32_t s = 0; s < count; ++s) {
    const TmqGuideSegment& g = w.segments[static_cast<size_t>(s)];
    const int32_t n = tmq_rp_SegLinkCount(tmq_gd_RouteSegment(engine, s));
    for (int32_t r = 0; r < n && sum + r < list->linkCount; ++r) {
      const TmqShapeLinkEntry& l = list->links[sum + r];
      for (int32_t k = l.firstRecord; k < l.firstRecord + l.recordCount && k < list->entryCount; ++k)
        if (k >= g.firstEntry && k <= g.lastEntry) out.push_back({k, s, r, k == g.firstEntry, k == g.lastEntry});
    }
    sum += n;
  }
  return w;
}

// The metres of an entry the route drives: the parts after the start point
// and before the end point on a segment's first and last entries.
int32_t counted_length(const RouteWalk& w, const RouteEntry& e, const TmqGuideLinkInfo& info) {
  const TmqGuideSegment& g = w.segments[static_cast<size_t>(e.segment)];
  const int32_t full = link_info::length(info);
  const auto start = static_cast<int32_t>(std::min<uint32_t>(g.startOffset, static_cast<uint32_t>(full)));
  const auto end = static_cast<int32_t>(std::min<uint32_t>(g.endOffset, static_cast<uint32_t>(full)));
  // A segment on one base link drives only the part between its two points.
  if (e.first && e.last) return std::max(0, start + end - full);
  if (e.first) return start;
  if (e.last) return end;
  return full;
}

struct TollId {
  int32_t id;
  int kind;  // 1 first id of a link, 2 the others
  int32_t length;
};

// The link's toll ids: the first of kind 1, two further of kind 2 (0 or less
// when absent).
void link_toll_ids(uint32_t cellId, int32_t linkIndex, int32_t ids[3]) {
  ids[0] = tmq_dal_get_kind48_entry(static_cast<int32_t>(cellId), linkIndex, &ids[1], &ids[2]);
}

TmqTollVehicle toll_vehicle(const TmqVehicleProfile& v) {
  return TmqTollVehicle{static_cast<int8_t>(v.type), static_cast<int8_t>(v.seats), static_cast<int8_t>(v.axles), 0,
                        v.weight};
}

// The vehicle's toll of one id over `length` metres; 0 when no class of the
// toll fits the vehicle.
int32_t id_charge(const TmqVehicleProfile& v, int32_t id, int32_t length, int32_t* classOut) {
  const TmqTollVehicle tv = toll_vehicle(v);
  int32_t limit = 0;
  const int32_t cls = tmq_dal_find_vehicle_class(&tv, id, &limit);
  *classOut = cls;
  if (cls <= 0) return 0;
  int32_t amount = 0;
  if (tmq_dal_calc_toll_simple(id, cls, length, v.weight, limit, &amount) != 0) return 0;
  int32_t percent = 0;
  // A percentage of the class scales the amount; an entry without one (0)
  // leaves it whole rather than making every toll free.
  if (tmq_dal_get_toll_entry(id, cls, nullptr, &percent) > 0 && percent > 0) amount = amount * percent / 100;
  return amount;
}

bool plain_rule(int32_t id, int32_t cls) {
  TmqTollRuleInfo r;
  if (tmq_dal_get_toll_rule(id, cls, &r) == 0) return false;
  return r.toll > 0 && r.price <= 0 && r.num_toll_stairs <= 0 && r.num_overload_recs <= 0 &&
         r.num_overload_toll_stairs <= 0;
}

// Charge count and total of the route for the summary's vehicle.
void compute_charges(TmqGuideEngine* engine, TmqRouteSummary& s) {
  const RouteWalk walk = route_walk(engine);
  const TmqGuideExpansion& list = walk.list;
  const std::vector<RouteEntry>& entries = walk.entries;
  std::vector<TollId> ids;
  int32_t charged = 0;
  for (const RouteEntry& e : entries) {
    TmqGuideLinkInfo info;
    if (tmq_gd_ReadListLinkInfo(&list, e.expansion, &info) != 0) continue;
    const int32_t length = counted_length(walk, e, info);
    int32_t link_ids[3];
    link_toll_ids(info.cellId, tmq_gd_EntryLink(list.entries[e.expansion]), link_ids);
    bool any = false;
    for (int k = 0; k < 3; ++k) {
      if (link_ids[k] <= 0) continue;
      any = true;
      const int kind = k == 0 ? 1 : 2;
      auto at = std::find_if(ids.begin(), ids.end(),
                             [&](const TollId& t) { return t.id == link_ids[k] && (t.kind == kind || t.kind == 0); });
      if (at != ids.end())
        at->length += length;
      else if (ids.size() < kTollIdsMax)
        ids.push_back({link_ids[k], kind, length});
    }
    if (any) ++charged;
  }
  int64_t total = 0;
  for (const TollId& t : ids) {
    int32_t cls = 0;
    total += id_charge(s.vehicle, t.id, t.length, &cls);
  }
  s.chargeCount = charged;
  s.chargeTotal = static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
  s.cached |= kSummaryCached;
}

void compute_counts(TmqGuideEngine* engine, TmqRouteCounts& c) {
  const RouteWalk walk = route_walk(engine);
  const TmqGuideExpansion& list = walk.list;
  const std::vector<RouteEntry>& entries = walk.entries;
  std::vector<int32_t> ids;
  for (const RouteEntry& e : entries) {
    const TmqShapeRecord& r = list.entries[e.expansion];
    const int32_t cell = tmq_gd_EntryCell(r), link = tmq_gd_EntryLink(r);
    const int32_t n = tmq_dal_get_kind47_value(cell, link);
    for (int32_t k = 0; k < n; ++k) {
      int32_t x = 0, y = 0;
      const int32_t id = tmq_dal_get_kind47_entry(cell, link, k, &x, &y);
      if (id < 0 || std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
      if (ids.size() < kKind47IdsMax) ids.push_back(id);
    }
  }
  c.kind47Count = static_cast<int32_t>(ids.size());
  c.cached |= kSummaryCached;
}

// One cursor step: from the entry after (forward) or before the cursor's
// towards the route's end or start, to the first link with a charge.
int step(TmqGuideEngine* engine, const TmqVehicleProfile* vehicle, TmqChargePoint* cursor, bool forward) {
  if (engine == nullptr || vehicle == nullptr || cursor == nullptr) return -1;
  const RouteWalk walk = route_walk(engine);
  const TmqGuideExpansion& list = walk.list;
  const std::vector<RouteEntry>& entries = walk.entries;
  const auto n = static_cast<int32_t>(entries.size());
  int32_t at = -1;
  if (cursor->expansionIndex >= 0)
    for (int32_t i = 0; i < n && at < 0; ++i)
      if (entries[static_cast<size_t>(i)].expansion == cursor->expansionIndex) at = i;
  const bool before_start = at < 0;
  if (!forward && before_start) return -1;
  int32_t distance = before_start ? 0 : cursor->distance + (forward ? cursor->length : 0);
  for (int32_t i = forward ? at + 1 : at - 1; i >= 0 && i < n; i += forward ? 1 : -1) {
    const RouteEntry& e = entries[static_cast<size_t>(i)];
    TmqGuideLinkInfo info;
    if (tmq_gd_ReadListLinkInfo(&list, e.expansion, &info) != 0) return -1;
    const int32_t length = counted_length(walk, e, info);
    if (!forward) distance -= length;
    int32_t amount = 0;
    int rule = 0;
    if (tmq_gd_ChargeAtLink(vehicle, info.cellId, tmq_gd_EntryLink(list.entries[e.expansion]), length, &amount,
                            &rule) == 0) {
      *cursor = TmqChargePoint{e.expansion, distance,    amount, rule != 0 ? kChargePlainRule : 0u,
                               e.segment,   e.routeLink, length};
      return 0;
    }
    if (forward) distance += length;
  }
  return -1;
}

void clear(TmqGuideWork* w) { tmq_gd_InitSummary(&w->summary, &w->counts); }

}  // namespace

void tmq_gd_InitSummary(TmqRouteSummary* summary, TmqRouteCounts* counts) {
  *summary = TmqRouteSummary{};
  summary->cursorIndex = -1;
  summary->cursor = TmqChargePoint{-1, 0, 0, 0, -1, -1, 0};
  *counts = TmqRouteCounts{};
}

TmqRouteSummary* tmq_gd_GetSummary() {
  TmqGuideWork* w = work();
  return w != nullptr ? &w->summary : nullptr;
}
TmqRouteCounts* tmq_gd_GetRouteCounts() {
  TmqGuideWork* w = work();
  return w != nullptr ? &w->counts : nullptr;
}

int tmq_gd_SetSummaryPoint(const TmqVehicleProfile* vehicle) {
  TmqGuideWork* w = work();
  if (!summary_on(w)) return -1;
  if (vehicle == nullptr) {
    w->summary.vehicleSet &= ~1u;
    return 0;
  }
  w->summary.vehicle = *vehicle;
  w->summary.vehicleSet |= 1u;
  return 0;
}

int32_t tmq_gd_GetRouteKind47Count() {
  TmqGuideWork* w = work();
  // Prebuilt routes carry the count in a charge stream, which no reader opens.
  if (!summary_on(w) || catalogue()) return 0;
  if ((w->counts.cached & kSummaryCached) == 0) compute_counts(tmq_gd_GetEngine(), w->counts);
  return w->counts.kind47Count;
}

namespace {
TmqRouteSummary* priced_summary() {
  TmqGuideWork* w = work();
  if (!summary_on(w) || catalogue() || (w->summary.vehicleSet & 1u) == 0) return nullptr;
  if ((w->summary.cached & kSummaryCached) == 0) compute_charges(tmq_gd_GetEngine(), w->summary);
  return &w->summary;
}
}  // namespace

int32_t tmq_gd_GetChargedLinkCount() {
  const TmqRouteSummary* s = priced_summary();
  return s != nullptr ? s->chargeCount : 0;
}
int32_t tmq_gd_GetRouteChargeTotal() {
  const TmqRouteSummary* s = priced_summary();
  return s != nullptr ? s->chargeTotal : 0;
}

int tmq_gd_GetSummaryItem(int32_t index, TmqSummaryItem* item) {
  TmqGuideWork* w = work();
  if (!summary_on(w) || item == nullptr || index < 0 || catalogue()) return -1;
  TmqRouteSummary& s = w->summary;
  if ((s.cached & kSummaryCached) == 0) return -1;
  TmqGuideEngine* engine = tmq_gd_GetEngine();
  if (s.cursorIndex < 0 || s.cursor.expansionIndex < 0) {
    s.cursorIndex = -1;
    s.cursor = TmqChargePoint{-1, 0, 0, 0, -1, -1, 0};
  }
  while (s.cursorIndex != index) {
    const bool forward = s.cursorIndex < index;
    if (step(engine, &s.vehicle, &s.cursor, forward) != 0) return -1;
    s.cursorIndex += forward ? 1 : -1;
  }
  if (tmq_gd_LocateExpansionEntry(s.cursor.expansionIndex, item) != 0) return -1;
  item->length = s.cursor.length;
  item->amount = s.cursor.amount;
  item->distance = s.cursor.distance;
  item->chargeFlags = s.cursor.flags;
  return 0;
}

int tmq_gd_LocateExpansionEntry(int32_t expansionIndex, TmqSummaryItem* out) {
  TmqGuideEngine* engine = tmq_gd_GetEngine();
  if (out == nullptr) return -1;
  const RouteWalk walk = route_walk(engine);
  const TmqGuideExpansion& list = walk.list;
  const std::vector<RouteEntry>& entries = walk.entries;
  const auto at =
      std::find_if(entries.begin(), entries.end(), [&](const RouteEntry& e) { return e.expansion == expansionIndex; });
  if (at == entries.end()) return -1;
  TmqGuideLinkInfo info;
  if (tmq_gd_ReadListLinkInfo(&list, expansionIndex, &info) != 0) return -1;
  const TmqShapeRecord& r = list.entries[expansionIndex];
  *out = TmqSummaryItem{};
  out->cellId = info.cellId;
  out->linkIndex = tmq_gd_EntryLink(r);
  out->length = counted_length(walk, *at, info);
  out->segment = static_cast<int16_t>(at->segment);
  out->routeLink = static_cast<int16_t>(at->routeLink);
  out->expansionIndex = static_cast<int16_t>(expansionIndex);
  out->linkFlags =
      (tmq_gd_EntryAgainst(r) != 0 ? kSummaryLinkAgainst : 0u) |
      (tmq_gd_IsShortConnector(link_info::kind(info), link_info::length(info)) != 0 ? kSummaryLinkShort : 0u);
  return 0;
}

int tmq_gd_ChargeAtLink(const TmqVehicleProfile* vehicle, uint32_t cellId, int32_t linkIndex, int32_t length,
                        int32_t* amountOut, int* ruleOut) {
  if (vehicle == nullptr) return -1;
  int32_t ids[3];
  link_toll_ids(cellId, linkIndex, ids);
  bool any = false;
  int32_t amount = 0;
  int rule = 0;
  for (const int32_t id : ids) {
    if (id <= 0) continue;
    any = true;
    int32_t cls = 0;
    const int32_t part = id_charge(*vehicle, id, length, &cls);
    amount += part;
    if (part > 0) rule = plain_rule(id, cls) ? 1 : 0;
  }
  if (!any) return -1;
  if (amountOut != nullptr) *amountOut = amount;
  if (ruleOut != nullptr) *ruleOut = rule;
  return 0;
}

int tmq_gd_NextChargePoint(TmqGuideEngine* engine, const TmqVehicleProfile* vehicle, TmqChargePoint* cursor) {
  return step(engine, vehicle, cursor, true);
}
int tmq_gd_PrevChargePoint(TmqGuideEngine* engine, const TmqVehicleProfile* vehicle, TmqChargePoint* cursor) {
  return step(engine, vehicle, cursor, false);
}

int tmq_gd_ResetSummary() {
  TmqGuideWork* w = work();
  if (!summary_on(w)) return -1;
  clear(w);
  return 0;
}
int tmq_gd_ClearSummary() { return tmq_gd_ResetSummary(); }

int32_t tmq_gd_GetWorkAreaSize() { return static_cast<int32_t>(sizeof(TmqGuideWork)); }
