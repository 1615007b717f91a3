// Leg ends on the road network.
#include "rp/plan/leg_ends.h"

#include <cmath>
#include <vector>

#include "dal/data_path.h"
#include "dal/road_network.h"
#include "formats/car_reach_marks.h"
#include "util/geodesy.h"

namespace {

struct FilterContext {
  uint32_t vehicle_flags;
  uint32_t request_flags;
  uint32_t barred_marks;  // car-reach marks that rule a link out
};

// The car-reach marks that rule a link out as a leg end of this role. The
// marks describe cars' network: plans that ignore the driving rules, and
// lorries (which may have roads of their own), take any link.
uint32_t barred_marks(uint32_t vehicle_flags, uint32_t request_flags, TmqRpLegRole role) {
  if ((request_flags & kRpFlagIgnoreRules) || tmq_rp_VehicleClass4Open(vehicle_flags)) return 0;
  uint32_t barred = 0;
  if (role == kRpLegOrigin || role == kRpLegVia) barred |= kCarStrandedBit;
  if (role == kRpLegDestination || role == kRpLegVia) barred |= kCarUnreachedBit;
  return barred;
}

int accept_link(const void* context, const uint8_t* net) {
  const auto* c = static_cast<const FilterContext*>(context);
  TmqRpLink link;
  link.classWord = net_entry::word0(net);
  link.kindWord = net_entry::word1(net);
  link.dirWord = net_entry::word2(net);
  if (link.dirWord & c->barred_marks) return 0;
  if (tmq_rp_LinkOneway(link) == 3 && !(c->request_flags & kRpFlagIgnoreRules)) return 0;
  return tmq_rp_AccessAllowed(c->vehicle_flags, c->request_flags, link) ? 1 : 0;
}

}  // namespace

int32_t tmq_rp_FindLegEnd(int32_t level, int32_t x, int32_t y, uint32_t vehicle_flags, uint32_t request_flags,
                          TmqRpLegEnd* out, TmqRpLegRole role) {
  if (out == nullptr) return -1;
  *out = TmqRpLegEnd{};
  FilterContext context{vehicle_flags, request_flags, barred_marks(vehicle_flags, request_flags, role)};
  const TmqNearLinkRule rule{true, false, accept_link, &context};
  int16_t link = -1;
  int32_t cell = -1;
  const int st = tmq_dal_find_link_near_by_rule(level, x, y, kRpLegEndRadius, &rule, &link, &cell);
  if (st != 0) return st;
  if (link <= 0 || cell == 0 || cell == -1) return 1;
  // A cell without a network of its own answers with the cell that has it:
  // the leg end names that one, as the border tables do.
  TmqRpCell rc;
  if (tmq_rp_LoadRoutingCell(cell, 0, &rc) != 0) return 1;
  const int32_t real = rc.desc.cell_id != 0 ? rc.desc.cell_id : cell;
  tmq_rp_ReleaseRoutingCell(&rc);
  *out = TmqRpLegEnd{real, link, x, y};
  return 0;
}

int32_t tmq_rp_SetLegEndOffsets(TmqRouteStore* store, int32_t row) {
  if (store == nullptr || store->valid == 0 || store->head.segmentCount <= 0) return -1;
  const int32_t s = store->head.segmentCount;
  int32_t first = row;
  if (row < 0) {
    first = 0;
    while (first < s && tmq_rp_SegLegState(store->segments[first]) != 0) ++first;
  }
  const int32_t last = row < 0 ? s - 1 : row;
  for (int32_t i = first; i <= last && i < s; ++i) {
    TmqRouteSegment& seg = store->segments[i];
    const int32_t n = tmq_rp_SegLinkCount(seg);
    if (n <= 0) return -1;
    const TmqRouteLink& head = store->links[seg.firstLink];
    const TmqRouteLink& tail = store->links[seg.firstLink + n - 1];
    const int32_t head_len = tmq_rp_LinkLength(head), tail_len = tmq_rp_LinkLength(tail);
    // Start: continues on the previous leg's last link, or placed afresh.
    const TmqRouteSegment* prev = i > first ? &store->segments[i - 1] : nullptr;
    const TmqRouteLink* prev_tail =
        prev != nullptr && tmq_rp_SegLinkCount(*prev) > 0
            ? &store->links[prev->firstLink + tmq_rp_SegLinkCount(*prev) - 1]
            : nullptr;
    const bool same = prev_tail != nullptr && prev_tail->cellId == head.cellId &&
                      prev_tail->linkIndex == head.linkIndex &&
                      tmq_rp_LinkReverse(*prev_tail) == tmq_rp_LinkReverse(head);
    if (same) {
      seg.startShapeIndex = prev->endShapeIndex;
      seg.startOnLinkX = prev->endOnLinkX, seg.startOnLinkY = prev->endOnLinkY;
      seg.firstLinkDriven = tmq_rp_LinkLength(*prev_tail) - prev->lastLinkDriven;
    } else if (seg.startsAtNode) {
      int32_t count = 0;
      const int32_t st = tmq_rp_PlaceOnLinkShape(head.linkIndex, static_cast<int32_t>(head.cellId), 0, 0, nullptr,
                                                 nullptr, &count, nullptr);
      if (st != 0) return st;
      seg.startShapeIndex = tmq_rp_LinkReverse(head) ? count - 1 : 0;
      seg.startOnLinkX = seg.startNodeX, seg.startOnLinkY = seg.startNodeY;
      seg.firstLinkDriven = head_len;
    } else {
      TmqMapPoint on;
      int32_t segment = 0, to_end = 0;
      const int32_t st = tmq_rp_PlaceOnLinkShape(head.linkIndex, static_cast<int32_t>(head.cellId), seg.startX,
                                                 seg.startY, &on, &segment, nullptr, &to_end);
      if (st != 0) return st;
      seg.startShapeIndex = segment;
      seg.startOnLinkX = on.x, seg.startOnLinkY = on.y;
      seg.firstLinkDriven = tmq_rp_LinkReverse(head) ? head_len - to_end : to_end;
    }
    // End.
    TmqMapPoint on;
    int32_t segment = 0, to_end = 0, count = 0;
    const int32_t st = tmq_rp_PlaceOnLinkShape(tail.linkIndex, static_cast<int32_t>(tail.cellId), seg.endX, seg.endY,
                                               &on, &segment, &count, &to_end);
    if (st != 0) return st;
    seg.endShapeIndex = segment;
    seg.endOnLinkX = on.x, seg.endOnLinkY = on.y;
    seg.lastLinkDriven = tmq_rp_LinkReverse(tail) ? to_end : tail_len - to_end;
    if (seg.endsAtNode) {
      seg.endOnLinkX = tail.nodeX, seg.endOnLinkY = tail.nodeY;
      seg.lastLinkDriven = tail_len;
      seg.endShapeIndex = tmq_rp_LinkReverse(tail) ? 0 : count - 1;
    }
  }
  return 0;
}
