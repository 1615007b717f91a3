// Avoid items.
#include "rp/module/avoid_items.h"

#include <algorithm>
#include <vector>

#include "dal/road_network.h"
#include "rp/module/route_info.h"
#include "rp/plan/leg_ends.h"
#include "rp/search/routing_cell.h"

namespace {

constexpr int32_t kBorderItems = 14;
constexpr int32_t kRoadLinkBuffer = 512;
constexpr int32_t kItemRoadReach = 20;  // metres from an avoid point to its road

int16_t user_penalty(const TmqHcRpState* s) { return static_cast<int16_t>(s != nullptr ? (s->avoidKind & 31) : 7); }

// Index of the e-th extra item (from the top of the area).
int32_t extra_slot(const TmqHcRpState* s, int32_t e) { return s->avoidItemCapacity - 1 - e; }

bool same_link(const TmqAvoidItem& a, const TmqAvoidItem& b) {
  for (int k = 0; k < 4; ++k)
    if (a.cells[k] != b.cells[k] || a.links[k] != b.links[k]) return false;
  return true;
}

// The one road nearest to a point, within the reach of an avoid point.
bool nearest_road(int32_t x, int32_t y, TmqRoadPair* pair) {
  TmqNearRoad road{};
  int32_t k = 1;
  if (tmq_dal_find_nearest_road(x, y, kItemRoadReach, &k, &road) != 0 || k != 1) return false;
  *pair = {road.cell_id, road.road_id};
  return true;
}

// The road an item avoids: a link item's first road, the road nearest to a
// point item, a road item's own.
bool road_of_item(const TmqAvoidItem& item, TmqRoadPair* pair) {
  switch (item.kind) {
    case kAvoidLink: {
      TmqCellRoadId found{};
      if (tmq_dal_get_link_road_ids(item.cells[kAvoidSearchLevelSlot], item.links[kAvoidSearchLevelSlot], &found, 1) != 1)
        return false;
      *pair = {found.cell_id, found.road_id};
      return true;
    }
    case kAvoidPoint: return nearest_road(item.x, item.y, pair);
    case kAvoidRoad: *pair = {item.roadCell, item.roadId}; return true;
    default: return false;
  }
}

// Whether a road id is one of the roads under the route's links.
bool route_has_road(const TmqRouteStore& store, int32_t road_id) {
  std::vector<TmqCellRoadId> found(kRoadLinkBuffer);
  for (int32_t g = 0; g < store.head.segmentCount; ++g) {
    const TmqRouteSegment& seg = store.segments[g];
    for (int32_t k = 0; k < tmq_rp_SegLinkCount(seg); ++k) {
      const TmqRouteLink& l = store.links[seg.firstLink + k];
      const int32_t n = std::clamp(tmq_dal_get_link_road_ids(static_cast<int32_t>(l.cellId), l.linkIndex, found.data(),
                                                             kRoadLinkBuffer),
                                   0, kRoadLinkBuffer);
      for (int32_t i = 0; i < n; ++i)
        if (found[i].road_id == road_id) return true;
    }
  }
  return false;
}

void clear_items(TmqHcRpState* s) {
  s->request.avoidCount = 0;
  s->extraAvoidItems = 0;
  s->planner.search.marks.clear();
  s->flags &= ~(kRpfAvoidCountMask | kRpfMirrorCount);
}

}  // namespace

std::vector<TmqAvoidItem> tmq_hc_rp_TakeExtraItems(TmqHcRpState* s) {
  std::vector<TmqAvoidItem> out;
  if (s == nullptr) return out;
  for (int32_t e = 0; e < s->extraAvoidItems; ++e) {
    const int32_t slot = extra_slot(s, e);
    if (slot < 0 || slot >= static_cast<int32_t>(s->request.items.size())) break;
    out.push_back(s->request.items[slot]);
  }
  s->extraAvoidItems = 0;
  return out;
}

int32_t tmq_hc_rp_ExtraItemRoom(const TmqHcRpState* s) {
  return s->avoidItemCapacity - s->avoidCapacity - kBorderItems - s->request.avoidCount;
}

int32_t tmq_hc_rp_GetLinkSegment(const TmqHcRpState* s, int32_t cell_id, int32_t link, TmqAvoidItem* item) {
  if (item == nullptr) return -1;
  item->kind = kAvoidLink;
  TmqRpCell cell;
  TmqRpLink record;
  const bool found = tmq_rp_LoadRoutingCell(cell_id, 0, &cell) == 0 && tmq_rp_CellLink(cell, link, &record);
  tmq_rp_ReleaseRoutingCell(&cell);
  if (!found) return -1;
  *item = TmqAvoidItem{};
  item->kind = kAvoidLink;
  item->cells[kAvoidSearchLevelSlot] = cell_id;
  item->links[kAvoidSearchLevelSlot] = static_cast<int16_t>(link);
  item->filled = kAvoidFilled;
  item->penalty = user_penalty(s);
  return 0;
}

void tmq_hc_rp_MakeRoadItem(const TmqRoadPair& pair, TmqAvoidItem* item, int16_t penalty) {
  *item = TmqAvoidItem{};
  item->kind = kAvoidRoad;
  item->filled = kAvoidFilled;
  item->penalty = penalty;
  item->roadId = pair.roadId;
  item->roadCell = pair.cellId;
}

int32_t tmq_hc_rp_AvoidRoads(const TmqRoadPair* pairs, uint16_t count, int32_t flag) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmBadArgument;
  if (count == 0 || pairs == nullptr) {
    clear_items(s);
    return kRpmOk;
  }
  const int32_t room = tmq_hc_rp_ExtraItemRoom(s);
  if (s->extraAvoidItems >= room) return kRpmFull;
  std::vector<TmqAvoidItem>& items = s->request.items;
  int32_t i = count - 1;
  if (s->flags & kRpfOnline) {
    for (; i >= 0 && s->extraAvoidItems < room; --i) {
      bool present = false;
      for (int32_t k = 0; k < s->request.avoidCount; ++k)
        present = present || (items[k].kind == kAvoidRoad && items[k].roadId == pairs[i].roadId);
      if (present) continue;
      tmq_hc_rp_MakeRoadItem(pairs[i], &items[extra_slot(s, s->extraAvoidItems)], user_penalty(s));
      ++s->extraAvoidItems;
    }
  } else {
    std::vector<TmqLinkRef> refs(kRoadLinkBuffer);
    for (; i >= 0 && s->extraAvoidItems < room; --i) {
      const int32_t k = tmq_dal_collect_road_links(pairs[i].cellId, pairs[i].roadId, refs.data(), kRoadLinkBuffer);
      if (k <= 0) continue;
      const int32_t ends[2] = {0, k - 1};
      for (int32_t e = 0; e < (k > 1 ? 2 : 1) && s->extraAvoidItems < room; ++e) {
        const TmqLinkRef& ref = refs[ends[e]];
        TmqAvoidItem& item = items[extra_slot(s, s->extraAvoidItems)];
        if (tmq_hc_rp_GetLinkSegment(s, ref.cell_id, tmq_link_ref_link(ref), &item) != 0) continue;
        bool duplicate = false;
        for (int32_t r = 0; r < s->request.avoidCount; ++r)
          duplicate = duplicate || (items[r].kind == kAvoidLink && same_link(items[r], item));
        if (!duplicate) ++s->extraAvoidItems;
      }
    }
  }
  s->flags = (s->flags & ~kRpfMirrorCount) | ((flag & 1) ? kRpfMirrorCount : 0);
  return i >= 0 ? -3 : kRpmOk;
}

int32_t tmq_hc_rp_AvoidLink(int32_t cell_id, int32_t link, int32_t flag) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmBadArgument;
  if (s->flags & kRpfOnline) return kRpmRefused;
  if (cell_id == -1) {
    clear_items(s);
    return kRpmOk;
  }
  if (s->extraAvoidItems + 1 > tmq_hc_rp_ExtraItemRoom(s)) return kRpmFull;
  TmqAvoidItem& item = s->request.items[extra_slot(s, s->extraAvoidItems)];
  const int32_t r = tmq_hc_rp_GetLinkSegment(s, cell_id, link, &item);
  if (r != 0) return r;
  ++s->extraAvoidItems;
  s->flags = (s->flags & ~kRpfMirrorCount) | ((flag & 1) ? kRpfMirrorCount : 0);
  return kRpmOk;
}

int32_t tmq_hc_rp_GetAvoidRoadIds(TmqRoadPair* pairs, int32_t* count) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || count == nullptr) return kRpmBadArgument;
  if (pairs == nullptr) {
    *count = s->request.avoidCount;
    return kRpmOk;
  }
  if (*count <= 0) return kRpmBadArgument;
  int32_t n = 0;
  for (int32_t i = 0; i < s->request.avoidCount && n < *count; ++i) {
    TmqRoadPair pair{};
    if (!road_of_item(s->request.items[i], &pair)) continue;
    bool seen = false;
    for (int32_t k = 0; k < n; ++k) seen = seen || pairs[k].roadId == pair.roadId;
    if (!seen) pairs[n++] = pair;
  }
  *count = n;
  return kRpmOk;
}

int32_t tmq_hc_rp_PushPlanSettings(TmqHcRpState* s) {
  if (s == nullptr) return kRpmBadArgument;
  std::vector<TmqRpLinkMark>& marks = s->planner.search.marks;
  marks.clear();
  if (s->flags & kRpfOnline) return kRpmOk;
  for (int32_t i = 0; i < s->request.avoidCount; ++i) {
    const TmqAvoidItem& item = s->request.items[i];
    if (item.filled != kAvoidFilled) continue;
    if (item.kind == kAvoidLink && item.cells[kAvoidSearchLevelSlot] != 0) {
      // Penalty class 0 leaves a border crossing open.
      if (item.penalty == 0) continue;
      marks.push_back({item.cells[kAvoidSearchLevelSlot], item.links[kAvoidSearchLevelSlot],
                       static_cast<int16_t>(kRpMarkAvoided), 2});
    } else if (item.kind == kAvoidPoint) {
      TmqRpLegEnd end;
      if (tmq_rp_FindLegEnd(s->planner.level, item.x, item.y, 0, 0, &end) == 0)
        marks.push_back({end.cellId, end.link, static_cast<int16_t>(kRpMarkAvoided), 2});
    }
  }
  // Link penalties of an alternative run: the band's weight is the penalty level.
  for (const TmqLinkPenalty& p : s->request.penalties) {
    const int32_t band = static_cast<int32_t>(p.attributes & 63);
    const int32_t weight = band < kWeightBands ? s->weightRow[band] : 0;
    if (weight <= 0) continue;
    marks.push_back({p.cells[kAvoidSearchLevelSlot], p.links[kAvoidSearchLevelSlot],
                     static_cast<int16_t>(std::min(weight, kRpMarkPenaltyLast)), 2});
  }
  tmq_hc_rp_HandVehicleToPlanner(s);
  tmq_hc_rp_HandSettingsToPlanner(s);
  return kRpmOk;
}

TmqRpVehicle tmq_hc_rp_PlannerVehicle(const TmqRouteVehicleProfile& r) {
  TmqRpVehicle v;
  for (int k = 0; k < 4; ++k) v.dims[k] = r.dims[k];
  v.flags = r.flags;
  v.kind = r.kind;
  return v;
}

void tmq_hc_rp_HandVehicleToPlanner(TmqHcRpState* s) {
  tmq_rp_SetVehicle(&s->planner, nullptr);
  const TmqRpVehicle v = tmq_hc_rp_PlannerVehicle(s->request.vehicle);
  tmq_rp_SetVehicle(&s->planner, &v);
}

int32_t tmq_hc_rp_AvoidItemOffRoute(const TmqRouteStore* store, const TmqAvoidItem& item) {
  if (store == nullptr || store->valid == 0) return 1;
  if (item.kind == kAvoidPoint || item.kind == kAvoidRoad) {
    TmqRoadPair pair{};
    if (!road_of_item(item, &pair)) return 1;
    return route_has_road(*store, pair.roadId) ? 0 : 1;
  }
  if (item.kind != kAvoidLink) return 1;
  const int32_t cell = item.cells[kAvoidSearchLevelSlot];
  const int32_t link = item.links[kAvoidSearchLevelSlot];
  for (int32_t s = 0; s < store->head.segmentCount; ++s) {
    const TmqRouteSegment& seg = store->segments[s];
    for (int32_t k = 0; k < tmq_rp_SegLinkCount(seg); ++k) {
      const TmqRouteLink& l = store->links[seg.firstLink + k];
      if (static_cast<int32_t>(l.cellId) == cell && l.linkIndex == link) return 0;
    }
  }
  return 1;
}
