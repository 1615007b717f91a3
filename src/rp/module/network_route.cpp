#include "rp/module/network_route.h"

#include <algorithm>
#include <vector>

#include "dal/road_network.h"
#include "loc/module.h"
#include "rp/record/route_record.h"

namespace {

// Link words of the road network's route records: bits 0-15 link number,
// bit 16 against the link, bits 19-21 level code.
constexpr uint32_t kLinkNumberMask = 0xFFFF;
constexpr int kReverseShift = 16;
constexpr int kLevelShift = 19;
// Segment status: the leg state (bits 16-17) and the link count (bits 18-31)
// sit where the route store keeps them.
constexpr uint32_t kSegmentStatusMask = 0xFFFF0000u;
constexpr uint32_t kLegStateMask = 0x30000u;

struct NetworkRoute {
  const TmqRouteStore* store = nullptr;
  TmqNetworkPositionFn position = nullptr;
  // Expansions of the route's links, kept while the route stands.
  TmqExpansionCache expansions{};
  std::vector<TmqDalRouteShapeEntry> entries;
  std::vector<TmqDalRouteLink> links;
  std::vector<TmqDalRouteSegment> segments;
  bool built = false;  // the records above follow the store's current route
};

NetworkRoute g_route;

uint32_t link_word(const TmqRouteLink& l) {
  return (static_cast<uint32_t>(l.linkIndex) & kLinkNumberMask) |
         (tmq_rp_LinkReverse(l) ? 1u << kReverseShift : 0u) |
         (static_cast<uint32_t>(tmq_rp_LinkLevel(l)) << kLevelShift);
}

bool has_route(const TmqRouteStore* s) { return s != nullptr && s->valid != 0 && s->linksUsed > 0; }

// The records are built from the store once per route (positioning reads
// them several times a fix) and again after the route changes.
void build() {
  if (g_route.built) return;
  g_route.built = true;
  tmq_dal_reset_expansion_cache(&g_route.expansions);
  g_route.entries.clear();
  g_route.links.clear();
  g_route.segments.clear();
  const TmqRouteStore* s = g_route.store;
  if (!has_route(s)) return;
  const int32_t used = std::min<int32_t>(s->linksUsed, static_cast<int32_t>(s->links.size()));
  for (int32_t i = 0; i < used; ++i) {
    const uint32_t word = link_word(s->links[i]);
    const int32_t cell = static_cast<int32_t>(s->links[i].cellId);
    g_route.entries.push_back({0, word, cell});
    g_route.links.push_back({word, cell});
  }
  const int32_t count = std::min<int32_t>(s->head.segmentCount, static_cast<int32_t>(s->segments.size()));
  for (int32_t k = 0; k < count; ++k) {
    const TmqRouteSegment& seg = s->segments[k];
    const int32_t first = seg.firstLink, n = tmq_rp_SegLinkCount(seg);
    // A segment whose links lie outside the store offers none.
    const bool inside = first >= 0 && n >= 0 && first + n <= used;
    TmqDalRouteSegment d{};
    d.status = seg.nodeWord & (inside ? kSegmentStatusMask : kLegStateMask);
    d.links = inside && n > 0 ? g_route.links.data() + first : nullptr;
    d.start = {seg.startOnLinkX, seg.startOnLinkY};
    d.shape_index = seg.startShapeIndex;
    d.end = {seg.endOnLinkX, seg.endOnLinkY};
    d.end_shape_index = seg.endShapeIndex;
    g_route.segments.push_back(d);
  }
}

int32_t shape_buffer(void*, const TmqDalRouteShapeEntry** out) {
  build();
  *out = g_route.entries.empty() ? nullptr : g_route.entries.data();
  return static_cast<int32_t>(g_route.entries.size());
}

int32_t route_segments(void*, const TmqDalRouteSegment** out) {
  build();
  *out = g_route.segments.empty() ? nullptr : g_route.segments.data();
  return static_cast<int32_t>(g_route.segments.size());
}

// The vehicle where positioning last placed it.
int matched_position(TmqMapPoint* out) {
  const TmqHcLocState* L = tmq_hc_loc_GetState();
  if (L == nullptr) return -1;
  const TmqLocOutput& o = L->matched.output;
  if (o.x == 0 && o.y == 0) return -1;
  *out = {o.x, o.y};
  return 0;
}

int vehicle_position(void*, TmqMapPoint* out) {
  if (out == nullptr) return -1;
  return g_route.position != nullptr ? g_route.position(out) : matched_position(out);
}

TmqExpansionCache* expansion_cache(void*) {
  build();
  return has_route(g_route.store) ? &g_route.expansions : nullptr;
}

const TmqDalRouteService kService{nullptr, shape_buffer, route_segments, vehicle_position, expansion_cache};

}  // namespace

void tmq_hc_rp_OfferRouteToNetwork(const TmqRouteStore* store, TmqNetworkPositionFn position) {
  g_route.store = store;
  g_route.position = position;
  g_route.built = false;
  tmq_dal_set_route_service(store != nullptr ? &kService : nullptr);
}

void tmq_hc_rp_NetworkRouteChanged() { g_route.built = false; }
