// The previous route.
#include "rp/module/previous_route.h"

#include <algorithm>
#include <climits>

#include "rp/module/avoid_items.h"
#include "rp/module/params_file.h"
#include "rp/module/snapshot.h"
#include "rp/module/stored_forms.h"

namespace {

TmqPreviousRoute g_previous;

struct LinkRef {
  uint32_t cell;
  int16_t link;
  int32_t x, y;
};

std::vector<LinkRef> links_of(const TmqRouteStore& r) {
  std::vector<LinkRef> out;
  for (int32_t g = 0; g < r.head.segmentCount; ++g) {
    const TmqRouteSegment& seg = r.segments[g];
    for (int32_t k = 0; k < tmq_rp_SegLinkCount(seg); ++k) {
      const TmqRouteLink& l = r.links[seg.firstLink + k];
      out.push_back({l.cellId, l.linkIndex, l.nodeX, l.nodeY});
    }
  }
  return out;
}

void measure(const TmqRouteStore& r, int32_t* metres, int32_t* seconds) {
  int64_t m = 0, t = 0;
  for (int32_t i = 0; i < r.linksUsed; ++i) {
    m += tmq_rp_LinkLength(r.links[i]);
    t += tmq_rp_LinkTravelTime(r.links[i]);
  }
  *metres = static_cast<int32_t>(m);
  *seconds = static_cast<int32_t>(t / 10);
}

void swap_route(TmqHcRpState* s, TmqRouteStore* other) {
  for (int k = 0; k < 4; ++k) other->changedCallbacks[k] = s->store.changedCallbacks[k];
  std::swap(s->store, *other);
}

}  // namespace

TmqPreviousRoute* tmq_hc_rp_GetPrevious() { return &g_previous; }

void tmq_hc_rp_ResetPrevious() { g_previous = TmqPreviousRoute{}; }

bool tmq_hc_rp_DifferenceBox(const TmqRouteStore& saved, const TmqRouteStore& current, TmqMapRect* box,
                             TmqMapPoint* centre) {
  if (saved.valid == 0 || current.valid == 0) return false;
  const std::vector<LinkRef> a = links_of(saved), b = links_of(current);
  if (a.empty() || b.empty()) return false;
  TmqMapRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  auto grow = [&r](int32_t x, int32_t y) {
    r.xmin = std::min(r.xmin, x), r.ymin = std::min(r.ymin, y);
    r.xmax = std::max(r.xmax, x), r.ymax = std::max(r.ymax, y);
  };
  auto same = [](const LinkRef& p, const LinkRef& q) { return p.cell == q.cell && p.link == q.link; };
  size_t front = 0;
  while (front < a.size() && front < b.size() && same(a[front], b[front])) ++front;
  if (front >= a.size() || front >= b.size()) {
    // One route is the other with a tail: the whole current route.
    for (const LinkRef& l : b) grow(l.x, l.y);
  } else {
    size_t ea = a.size(), eb = b.size();
    while (ea > front + 1 && eb > front + 1 && same(a[ea - 1], b[eb - 1])) --ea, --eb;
    for (size_t i = front; i < ea; ++i) grow(a[i].x, a[i].y);
    for (size_t i = front; i < std::min(eb + 1, b.size()); ++i) grow(b[i].x, b[i].y);
  }
  const int64_t ex = (int64_t{r.xmax} - r.xmin) >> 3, ey = (int64_t{r.ymax} - r.ymin) >> 3;
  if (ex < kTmqUnitsPerDegree) r.xmin = static_cast<int32_t>(r.xmin - ex), r.xmax = static_cast<int32_t>(r.xmax + ex);
  if (ey < kTmqUnitsPerDegree) r.ymin = static_cast<int32_t>(r.ymin - ey), r.ymax = static_cast<int32_t>(r.ymax + ey);
  *box = r;
  *centre = {static_cast<int32_t>((int64_t{r.xmin} + r.xmax) >> 1), static_cast<int32_t>((int64_t{r.ymin} + r.ymax) >> 1)};
  return true;
}

int32_t tmq_hc_rp_SavePreviousRoute() {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  if (s->store.valid != 1) return kPreviousNoRoute;
  TmqPreviousRoute& p = g_previous;
  p = TmqPreviousRoute{};
  p.planType = s->planType;
  p.route = s->store;
  p.request = s->request;
  p.start = s->start;
  p.destination = s->destination;
  p.waypoints = s->waypoints;
  p.avoidPoints = s->avoidPoints;
  p.waypointCount = s->waypointCount;
  p.avoidCount = s->avoidCount;
  measure(s->store, &p.savedDistance, &p.savedTime);
  p.saved = true;
  return 0;
}

int32_t tmq_hc_rp_RestorePreviousRoute() {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  TmqPreviousRoute& p = g_previous;
  if (!p.saved) return -1;
  tmq_hc_rp_GuidanceLock();
  s->request = p.request;
  s->start = p.start;
  s->destination = p.destination;
  s->waypoints = p.waypoints;
  s->avoidPoints = p.avoidPoints;
  s->waypointCount = p.waypointCount;
  s->avoidCount = p.avoidCount;
  s->planType = s->heldPlanType = p.planType;
  TmqRouteStore route = p.route;
  swap_route(s, &route);
  s->flags |= kRpfPointsChanged;
  tmq_hc_rp_OnRouteChanged(s);
  tmq_hc_rp_SaveParamsFile(s);
  tmq_hc_rp_PushPlanSettings(s);
  tmq_hc_rp_RequestDigest(s->request, s->requestDigest);
  tmq_hc_rp_ResetPrevious();
  tmq_hc_rp_GuidanceUnlock();
  return 0;
}

int32_t tmq_hc_rp_ShowPreviousRoute(int16_t show, uint8_t option) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  TmqPreviousRoute& p = g_previous;
  p.previousFirst = option != 0;
  if (p.shown == (show != 0)) return kRpmNoChoice;
  if (!p.saved) return kPreviousNothingSaved;
  tmq_hc_rp_GuidanceLock();
  if (show == 0) {
    swap_route(s, &p.current);
    p.current = TmqRouteStore{};
    p.shown = false;
  } else {
    p.current = s->store;
    tmq_rp_ClearRoute(&s->store);
    p.shown = true;
  }
  tmq_hc_rp_OnRouteChanged(s);
  tmq_hc_rp_GuidanceUnlock();
  return 0;
}

int32_t tmq_hc_rp_IsPreviousShown() { return g_previous.shown ? 1 : 0; }

int32_t tmq_hc_rp_CompareWithPrevious(int32_t* d_dist, int32_t* d_time, int32_t* attrs, TmqMapRect* box,
                                      TmqMapPoint* centre) {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  TmqPreviousRoute& p = g_previous;
  if (!p.saved || p.savedDistance < 0) return kPreviousNothingSaved;
  const TmqRouteStore& current = p.shown ? p.current : s->store;
  int32_t metres = 0, seconds = 0;
  measure(current, &metres, &seconds);
  if (d_dist != nullptr) *d_dist = metres - p.savedDistance;
  if (d_time != nullptr) *d_time = seconds - p.savedTime;
  if (attrs != nullptr)
    *attrs = (tmq_rp_HasFlaggedLinkAhead(&p.route) ? 1 : 0) | (tmq_rp_HasFlaggedLinkAhead(&current) ? 2 : 0);
  if (box == nullptr || centre == nullptr) return 0;
  // A box once computed is kept by its own mark: a centre west of Greenwich
  // or south of the equator is as valid as any other.
  if (!p.boxComputed) {
    if (!tmq_hc_rp_DifferenceBox(p.route, current, &p.box, &p.centre)) return 0;
    p.boxComputed = true;
  }
  *box = p.box;
  *centre = p.centre;
  return 0;
}
