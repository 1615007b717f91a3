// Leg store and the plan over a list of points.
#include "rp/plan/leg_store.h"

#include <algorithm>

#include "dal/base.h"

TmqRouteLink tmq_rp_MakeLinkEntry(const TmqRpCell& cell, int32_t level, const TmqRpLinkEnd& end,
                                  const TmqRpLink& link, const TmqRpTrafficWords& traffic) {
  TmqRouteLink e;
  TmqNodeRec node{};
  tmq_rp_CellNode(cell, end.endNode, &node);
  const int64_t length = tmq_rp_LinkMetres(link);
  int64_t speed = tmq_rp_LinkSpeedByte(link);
  if (speed == 0) speed = tmq_rp_ClassSpeed(tmq_rp_LinkClass(link));
  speed = tmq_rp_LinkSpeed(static_cast<int32_t>(speed), tmq_rp_LinkClass(link), end.link, traffic);
  const int64_t tenths = std::min<int64_t>((length * 3600 / speed) / 100, 0xFFFF);
  e.linkIndex = static_cast<int16_t>(end.link);
  e.nodeIndex = static_cast<int16_t>(end.endNode);
  e.word1 = static_cast<uint32_t>(tmq_node_link_count(node) & 0x1F) | (static_cast<uint32_t>(length) << 5);
  e.word2 = static_cast<uint32_t>(tenths) | (static_cast<uint32_t>(end.against & 1) << 16) |
            ((static_cast<uint32_t>(level) & 7) << 19) | (tmq_rp_LinkKindFlag(link) ? 1u << 22 : 0) |
            ((static_cast<uint32_t>(tmq_rp_LinkKind(link)) & 0xF) << 23) | (((node.flags >> 2) & 0xF) << 27) |
            (tmq_rp_LinkPenalty15(link) ? 1u << 31 : 0);
  e.nodeX = node.x, e.nodeY = node.y;
  e.cellId = static_cast<uint32_t>(cell.id);
  return e;
}

int32_t tmq_rp_StoreLegPath(TmqRouteStore* store, const TmqRpSearch& search, const TmqRpLegEnd& from,
                            const TmqRpLegEnd& to) {
  if (store == nullptr) return -1;
  if (search.path.empty()) return 0;
  const int32_t index = store->stageHead.segmentCount;
  if (index >= static_cast<int32_t>(store->stageSegments.size())) return -1;
  const int32_t count = static_cast<int32_t>(search.path.size());
  if (store->stageLinksUsed + count > store->linkCapacity || count > kRpMaxSegmentLinks) return kRpStorageFull;
  TmqRouteSegment seg;
  seg.startX = from.x, seg.startY = from.y, seg.endX = to.x, seg.endY = to.y;
  seg.firstLink = store->stageLinksUsed;
  TmqRpCell cell;
  for (int32_t k = 0; k < count; ++k) {
    const TmqRpPathStep& step = search.path[k];
    if (cell.id != step.cellId) {
      tmq_rp_ReleaseRoutingCell(&cell);
      const int32_t st = tmq_rp_LoadRoutingCell(step.cellId, search.sublayerMask, &cell);
      if (st != 0) return st;
    }
    TmqRpLinkEnd end;
    TmqRpLink link;
    if (!tmq_rp_CellLinkEnd(cell, step.linkEnd, &end) || !tmq_rp_CellLink(cell, end.link, &link)) {
      tmq_rp_ReleaseRoutingCell(&cell);
      return -1;
    }
    if (k == 0) {
      TmqNodeRec start;
      if (tmq_rp_CellNode(cell, end.startNode, &start) && tmq_node_number(start) != 0) {
        seg.startNodeX = start.x, seg.startNodeY = start.y;
        tmq_rp_SetSegStartNodeId(seg, static_cast<uint16_t>(tmq_node_number(start)));
      }
    }
    // Travel times follow the traffic the search weighed the route by.
    TmqRpTrafficWords traffic;
    if (search.traffic.active && (search.cost.secondFlags & kRpSecondTraffic))
      traffic = tmq_rp_CellTraffic(search, tmq_rp_FindSearchCell(&search.storage, static_cast<uint32_t>(step.cellId)));
    const TmqRouteLink entry = tmq_rp_MakeLinkEntry(cell, tmq_dal_get_cell_level(step.cellId), end, link, traffic);
    if (tmq_rp_LinkFlagged(entry)) seg.legFlags |= 1;
    store->stageLinks[store->stageLinksUsed + k] = entry;
  }
  tmq_rp_ReleaseRoutingCell(&cell);
  tmq_rp_SetSegLinkCount(seg, count);
  store->stageSegments[index] = seg;
  store->stageLinksUsed += count;
  store->stageHead.segmentCount = static_cast<int16_t>(index + 1);
  store->routeCost = static_cast<uint32_t>(search.reachedCost);
  return 0;
}

int32_t tmq_rp_PlanRoute(TmqRpSearch* search, TmqRouteStore* store, const std::vector<TmqRpLegEnd>& points) {
  if (search == nullptr || store == nullptr || points.size() < 2) return kRpNoRequest;
  if (points.size() - 1 > store->segments.size()) return -1;
  tmq_rp_BeginStagedRoute(store, search->cost.requestFlags);
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    int32_t st = tmq_rp_RunLegSearch(search, points[i], points[i + 1]);
    if (st == 0) st = tmq_rp_StoreLegPath(store, *search, points[i], points[i + 1]);
    if (st != 0) return st;
  }
  if (store->stageHead.segmentCount == 0) return kRpNoRoute;
  tmq_rp_CommitStagedRoute(store);
  return 0;
}
