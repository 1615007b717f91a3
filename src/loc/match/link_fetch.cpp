// Nearby and connected link fetch over the road network.
#include "loc/match/link_fetch.h"

#include "core/routes.h"
#include "dal/road_network.h"
#include "loc/match/catalog_links.h"
#include "loc/match/link_reader.h"
#include "util/geo_types.h"

namespace {

constexpr uint32_t kAttrWalkFlags = 0xC0;

struct Ends {
  TmqMapPoint first, last;
  int travel;
};

bool ReadEnds(int32_t cell, int16_t link, Ends* e) {
  TmqLocLinkInfo info;
  if (tmq_loc_ReadLinkShape(cell, link, &info, 0, nullptr, nullptr) != 0) return false;
  e->first = info.start;
  e->last = info.end;
  e->travel = tmq_loc_LinkTravel(info);
  return true;
}

}  // namespace

int tmq_loc_IsLinkUsable(int32_t cell, int16_t link) {
  uint32_t attr = 0;
  if (tmq_loc_ReadLinkAttr(cell, link, &attr) != 0) return 1;
  (void)kAttrWalkFlags;  // walking navigation is not a mode of this engine
  return ((attr >> 28) & 0xF) == 2 ? 0 : 1;
}

int tmq_loc_FetchNearbyLinks(int32_t x, int32_t y, int32_t r, int32_t capacity, int32_t* count, TmqLinkRef* refs) {
  if (count == nullptr) return 0;
  *count = 0;
  if (refs == nullptr || capacity <= 0) return 0;
  int32_t n = 0;
  const bool map = tmq_dal_find_links_in_box(x, y, r, capacity, &n, refs) == 0 && n > 0;
  int32_t out = 0;
  for (int32_t i = 0; map && i < n; ++i) {
    uint32_t attr = 0;
    const auto link = static_cast<int16_t>(refs[i].code & 0xFFFF);
    if (tmq_loc_ReadLinkAttr(refs[i].cell_id, link, &attr) == 0) {
      if (((attr >> 28) & 0xF) == 2) continue;
      TmqLinkRef ref = refs[i];
      ref.code &= 0xFFFF;
      tmq_loc_SetRefTravel(&ref, static_cast<int>((attr >> 4) & 3));
      refs[out++] = ref;
    } else {
      refs[out++] = refs[i];
    }
  }
  if (map) out = tmq_loc_DedupLinkRefs(refs, out);
  // Along a stored route its own links join the map's: a route link the map gave
  // too takes that link's place.
  int32_t cat = 0, found = 0;
  if (tmq_hc_GetCatalogMode() != 0 && out < capacity) {
    tmq_loc_FindCatalogLinksInBox(x, y, r, capacity - out, &found, refs + out);
    for (int32_t j = 0; j < found; ++j) {
      const TmqLinkRef c = refs[out + j];
      bool replaced = false;
      for (int32_t k = 0; k < out && !replaced; ++k)
        if (tmq_loc_SameLink(refs[k], c)) {
          refs[k] = c;
          replaced = true;
        }
      if (!replaced) refs[out + cat++] = c;
    }
  }
  *count = out + cat;
  return (map ? 1 : 0) | (found > 0 ? 2 : 0);
}

int tmq_loc_FetchConnectedLinks(int32_t cell, int16_t node, int32_t capacity, int32_t* count, TmqLinkRef* refs) {
  if (count == nullptr) return 5;
  *count = 0;
  if (refs == nullptr || capacity <= 0) return 5;
  int32_t n = 0;
  if (tmq_dal_get_connected_links(cell, node, capacity, &n, refs) == 0 && n > 0) {
    *count = n;
    return 1;
  }
  // The synthetic nodes of a stored route's links join consecutive route links.
  return tmq_loc_CatalogConnectedLinks(cell, node, capacity, count, refs);
}

int tmq_loc_GetLinkEndConnections(int16_t link, int32_t cell, int16_t which, TmqLinkRef* refs, int32_t* count,
                                  int16_t* self_end) {
  const int32_t capacity = count != nullptr ? *count : 0;
  if (count != nullptr) *count = 0;
  if (self_end != nullptr) *self_end = -1;
  // Along a stored route the links before and after in the route's list.
  if (tmq_hc_GetCatalogMode() != 0) {
    if (count == nullptr || refs == nullptr) return -1;
    *count = capacity;
    return tmq_loc_CatalogAdjacentLinks(link, cell, which, refs, count, self_end);
  }
  TmqLocLinkInfo info;
  const int rc = tmq_loc_ReadLinkShape(cell, link, &info, 0, nullptr, nullptr);
  if (rc != 0) return rc;
  const int d = tmq_loc_LinkTravel(info);
  if (d == kLocTravelClosed) return -1;
  const bool start = which == -1 || (which == 0 && d != 2) || (which == 1 && d != 1);
  const bool end = which == -1 || (which == 1 && d != 2) || (which == 0 && d != 1);
  int32_t out = 0;
  bool found_at[2] = {false, false};
  for (int side = 0; side < 2; ++side) {
    if ((side == 0 && !start) || (side == 1 && !end)) continue;
    const int16_t node = side == 0 ? info.startNode : info.endNode;
    const TmqMapPoint at = side == 0 ? info.start : info.end;
    TmqLinkRef list[40];
    int32_t n = 0;
    if (tmq_loc_FetchConnectedLinks(cell, node, 40, &n, list) != 1) continue;
    for (int32_t i = 0; i < n && out < capacity; ++i) {
      const auto other = static_cast<int16_t>(list[i].code & 0xFFFF);
      // Only the asked link itself is left out: a link of the neighbour cell with
      // the same index is another road.
      if (other == link && list[i].cell_id == cell) continue;
      Ends e;
      if (!ReadEnds(list[i].cell_id, other, &e)) continue;
      const bool other_end_here = tmq_geo_SamePoint(e.last, at) && !tmq_geo_SamePoint(e.first, at);
      if (which != -1) {
        if (e.travel == kLocTravelClosed) continue;
        // The vehicle leaves through this node on a successor, arrives on a predecessor.
        const bool leaves_from_node = other_end_here ? e.travel != 1 : e.travel != 2;
        const bool arrives_at_node = other_end_here ? e.travel != 2 : e.travel != 1;
        if (which == 1 && !leaves_from_node) continue;
        if (which == 0 && !arrives_at_node) continue;
      }
      TmqLinkRef ref{static_cast<uint32_t>(other) | (other_end_here ? 1u << 16 : 0u), list[i].cell_id};
      tmq_loc_SetRefTravel(&ref, e.travel);
      refs[out++] = ref;
      found_at[side] = true;
    }
  }
  if (self_end != nullptr && (found_at[0] || found_at[1]))
    *self_end = static_cast<int16_t>(found_at[0] && found_at[1] ? 2 : found_at[1] ? 1 : 0);
  if (count != nullptr) *count = out;
  return 0;
}

int tmq_loc_LinkRelation(int32_t cell_a, int16_t link_a, int32_t cell_b, int16_t link_b, int16_t* touch) {
  if (touch != nullptr) *touch = 0;
  if (cell_a == cell_b && link_a == link_b) return 1;
  // Along a stored route the order of the route's list decides.
  if (tmq_hc_GetCatalogMode() != 0) return tmq_loc_CatalogLinkOrder(cell_a, link_a, cell_b, link_b);
  Ends a, b;
  if (!ReadEnds(cell_a, link_a, &a) || !ReadEnds(cell_b, link_b, &b)) return 0;
  if (a.travel == kLocTravelClosed || b.travel == kLocTravelClosed) return 0;
  // Which ends meet: A's end e_a (0 first, 1 last) with B's end e_b.
  for (int ea = 0; ea < 2; ++ea) {
    for (int eb = 0; eb < 2; ++eb) {
      const TmqMapPoint pa = ea ? a.last : a.first, pb = eb ? b.last : b.first;
      if (!tmq_geo_SamePoint(pa, pb)) continue;
      if (touch != nullptr) *touch = static_cast<int16_t>(ea | (eb << 1));
      // A leads into B: A is left at this end and B entered there.
      const bool a_out = ea ? a.travel != 2 : a.travel != 1;
      const bool b_in = eb ? b.travel != 1 : b.travel != 2;
      if (a_out && b_in) return 1;
      const bool b_out = eb ? b.travel != 2 : b.travel != 1;
      const bool a_in = ea ? a.travel != 1 : a.travel != 2;
      if (b_out && a_in) return 2;
    }
  }
  return 0;
}
