// Re-planning in the planner.
#include "rp/plan/replan.h"

#include <algorithm>

#include "rp/plan/leg_calc.h"
#include "rp/plan/leg_ends.h"
#include "rp/plan/route_backup.h"
#include "rp/plan/route_service.h"
#include "util/geometry.h"

namespace {

int32_t current_leg(const TmqRouteStore& st) {
  for (int32_t i = 0; i < st.head.segmentCount; ++i)
    if (tmq_rp_SegLegState(st.segments[i]) == 0) return i;
  return -1;
}

// Appends links [from, from + count) of the held route to staged segment `seg`.
int32_t stage_links(TmqRouteStore* st, TmqRouteSegment* seg, int32_t from, int32_t count) {
  if (count <= 0) return 0;
  if (st->stageLinksUsed + count > st->linkCapacity) return kRpStorageFull;
  std::copy_n(st->links.begin() + from, count, st->stageLinks.begin() + st->stageLinksUsed);
  st->stageLinksUsed += count;
  tmq_rp_SetSegLinkCount(*seg, tmq_rp_SegLinkCount(*seg) + count);
  return 0;
}

// The rest of held leg f behind link position l, joined to the new first leg.
int32_t splice_old_leg(TmqRouteStore* st, int32_t f, int32_t l) {
  const TmqRouteSegment& old = st->segments[f];
  const int32_t n = tmq_rp_SegLinkCount(old);
  if (l < 0 || l >= n || st->stageHead.segmentCount < 1) return -1;
  TmqRouteSegment& seg = st->stageSegments[0];
  const int32_t st_status = stage_links(st, &seg, old.firstLink + l + 1, n - l - 1);
  if (st_status != 0) return st_status;
  seg.endX = old.endX, seg.endY = old.endY;
  seg.endOnLinkX = old.endOnLinkX, seg.endOnLinkY = old.endOnLinkY;
  seg.endShapeIndex = old.endShapeIndex;
  seg.lastLinkDriven = old.lastLinkDriven;
  seg.endsAtNode = old.endsAtNode;
  return 0;
}

// The held legs behind leg f, with their links, behind the staged ones.
int32_t stage_later_legs(TmqRouteStore* st, int32_t f) {
  for (int32_t j = f + 1; j < st->head.segmentCount; ++j) {
    const int32_t index = st->stageHead.segmentCount;
    if (index >= static_cast<int32_t>(st->stageSegments.size())) return -1;
    TmqRouteSegment seg = st->segments[j];
    seg.firstLink = st->stageLinksUsed;
    tmq_rp_SetSegLinkCount(seg, 0);
    const int32_t status = stage_links(st, &seg, st->segments[j].firstLink, tmq_rp_SegLinkCount(st->segments[j]));
    if (status != 0) return status;
    st->stageSegments[index] = seg;
    st->stageHead.segmentCount = static_cast<int16_t>(index + 1);
  }
  return 0;
}

}  // namespace

int32_t tmq_rp_ReplanMode1(TmqRpPlanner* p) {
  if (p == nullptr || p->store == nullptr) return -1;
  if (p->position.matchClass == 1) return 0;
  return tmq_rp_Replan(p, 1);
}

int32_t tmq_rp_ReplanMode2(TmqRpPlanner* p) {
  if (p == nullptr || p->store == nullptr) return -1;
  if (p->position.matchClass == 1) return 0;
  return tmq_rp_Replan(p, 2);
}

int32_t tmq_rp_Replan(TmqRpPlanner* p, int32_t mode) {
  if (p == nullptr || p->store == nullptr) return -1;
  TmqRouteStore& st = *p->store;
  if (p->copy.points.empty()) return kRpNoRequest;
  if (st.valid == 0 || st.head.segmentCount <= 0) return 0;
  const int32_t f = current_leg(st);
  if (f < 0 || f >= static_cast<int32_t>(p->copy.points.size())) return -1;
  const TmqRpMatchedPos pos = p->position;
  const TmqMapPoint here{pos.x, pos.y};
  const TmqMapPoint dest = p->copy.points.back();
  if (p->service != nullptr) {
    TmqRpRequest c = p->copy;
    c.start = here;
    if (f > 0) c.points.erase(c.points.begin(), c.points.begin() + f);
    return tmq_rp_DelegatePlan(p, &c, 1, pos.heading, 0, kRpServiceCodePlan, &tmq_rp_ServiceRelay);
  }
  TmqMapPoint target = p->copy.points[f];
  int32_t rejoin = -1;
  const int32_t m = tmq_rp_MemoryClass(p);
  if (mode == 2) {
    const int32_t r = tmq_rp_ReplanDistance(m);
    if (tmq_geo_Distance(pos.x, pos.y, target.x, target.y) <= r ||
        tmq_rp_FindRejoinLink(&st, f, pos.x, pos.y, r, &rejoin) != 0)
      return tmq_rp_ReplanMode1(p);
    const TmqRouteLink& l = st.links[st.segments[f].firstLink + rejoin];
    target = TmqMapPoint{l.nodeX, l.nodeY};
  }
  // The held route goes to the backup store before anything else happens.
  TmqRpWorkArea work;
  if (tmq_rp_OpenWorkFile(m, p->dataRoot, &st, &work) != 0) return 3;
  int64_t written = 0;
  const int32_t saved_status =
      tmq_rp_WriteRoute(&st, work.kind == 1 ? work.file : nullptr, work.block.data(), work.size, &written);
  if (saved_status != 0) {
    tmq_rp_CloseWorkFile(&work);
    tmq_rp_Report(p, kRpProgressFailed);
    return saved_status;
  }

  TmqRpSearch& s = p->search;
  s.cancel = 0;
  tmq_rp_SetPlanCosts(p, st.head.planFlags);
  tmq_rp_SetTripPenalty(&s.cost, pos.x, pos.y, dest.x, dest.y);
  p->replanMode = static_cast<uint32_t>(mode);
  tmq_rp_Report(p, kRpProgressStarted);
  int32_t status = 3;
  if (tmq_rp_AllocNodePool(&s.storage, p->heapBytes, st.head.planFlags) != 0) {
    tmq_rp_BeginStagedRoute(&st, st.head.planFlags);
    // The new route leaves the vehicle's link the way the vehicle drives it.
    s.originTravel = {pos.linkId > 0, pos.cellId, pos.linkId, pos.against};
    status = tmq_rp_CalcLeg(p, 0, here, target);
    s.originTravel = {};
    if (status == 0 && rejoin >= 0) status = splice_old_leg(&st, f, rejoin);
    if (status == 0) status = stage_later_legs(&st, f);
    if (status == 0) {
      tmq_rp_CommitStagedRoute(&st);
      tmq_rp_SetLegEndOffsets(&st, -1);
      p->copy.points.erase(p->copy.points.begin(), p->copy.points.begin() + f);
    }
  }
  tmq_rp_FreeNodePool(&s.storage);
  p->replanMode = 0;
  tmq_rp_SetPlanCosts(p, p->copy.preferenceFlags);
  tmq_rp_CloseWorkFile(&work);
  tmq_rp_Report(p, status == 0 ? kRpProgressDone : status == kRpCancelled ? kRpProgressCancelled : kRpProgressFailed);
  return status;
}

int32_t tmq_rp_ReplanFromRoute(TmqRpPlanner* p) {
  if (p == nullptr || p->store == nullptr || p->position.matchClass != 1) return -1;
  TmqRouteStore& st = *p->store;
  if (st.valid == 0 || st.linksUsed <= 0) return -1;
  std::vector<TmqRouteLink> list;
  for (int32_t i = 0; i < st.head.segmentCount; ++i) {
    const TmqRouteSegment& seg = st.segments[i];
    for (int32_t k = 0; k < tmq_rp_SegLinkCount(seg); ++k) list.push_back(st.links[seg.firstLink + k]);
  }
  const int32_t n = static_cast<int32_t>(list.size());
  int32_t v = -1;
  for (int32_t i = 0; i < n && v < 0; ++i)
    if (static_cast<int32_t>(list[i].cellId) == p->position.cellId && list[i].linkIndex == p->position.linkId &&
        tmq_rp_LinkReverse(list[i]) == p->position.against)
      v = i;
  if (v < 0 || v == n - 1) return -1;
  // The junction: the first link from the vehicle's on whose far end more
  // than one way goes on.
  tmq_rp_SetPlanCosts(p, p->copy.preferenceFlags);
  int32_t junction = -1, ways = 0;
  for (int32_t j = v; j < n - 1 && junction < 0; ++j) {
    ways = tmq_rp_CountContinuations(p->search, true, static_cast<int32_t>(list[j].cellId), list[j].linkIndex,
                                     tmq_rp_LinkReverse(list[j]) ? 0 : 1);
    if (ways > 1) junction = j;
  }
  if (junction < 0) return -1;
  TmqRpDetourList& d = p->detours;
  const TmqRouteLink& at = list[junction];
  const TmqRouteLink& avoid = list[junction + 1];
  const bool other_junction = d.junctionLink != at.linkIndex || d.junctionCell != static_cast<int32_t>(at.cellId);
  // Every way on tried (or the list full): start afresh.
  if (d.count > 0 && (other_junction || ways == d.count + 1 || d.count >= kRpDetourCapacity)) d.count = 0;
  d.junctionLink = at.linkIndex;
  d.junctionCell = static_cast<int32_t>(at.cellId);
  d.entries[d.count] = TmqRpLinkMark{static_cast<int32_t>(avoid.cellId), avoid.linkIndex,
                                     static_cast<int16_t>(kRpMarkAvoided),
                                     static_cast<int16_t>(tmq_rp_LinkReverse(avoid) ? 1 : 0)};
  ++d.count;
  d.active = 1;
  const std::vector<TmqRpLinkMark> marks = p->search.marks;
  p->search.marks.insert(p->search.marks.end(), d.entries, d.entries + d.count);
  const int32_t status = tmq_rp_Replan(p, 1);
  p->search.marks = marks;
  d.active = 0;
  tmq_rp_NotifyRouteChanged(&st);
  return status;
}
