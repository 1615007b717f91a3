// Queries on the held route.
#include "rp/module/route_queries.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/script.h"
#include "rp/module/module_state.h"
#include "rp/module/plan_points.h"
#include "rp/module/plan_request.h"
#include "tile/module.h"

const TmqRouteLink* tmq_hc_rp_NextRouteLink(const TmqRouteStore& r, int16_t* segment, int16_t* link) {
  if (r.valid == 0) return nullptr;
  if (*segment == -2) *segment = 0, *link = -1;
  for (;;) {
    if (*segment < 0 || *segment >= r.head.segmentCount) return nullptr;
    const TmqRouteSegment& seg = r.segments[*segment];
    if (*link + 1 < tmq_rp_SegLinkCount(seg)) {
      ++*link;
      return &r.links[seg.firstLink + *link];
    }
    ++*segment;
    *link = -1;
  }
}

int32_t tmq_hc_rp_GetRouteExtent(const TmqRouteStore& r, TmqMapRect* box) {
  int32_t level = 0;
  auto grow = [box](int32_t x, int32_t y) {
    box->xmin = std::min(box->xmin, x), box->ymin = std::min(box->ymin, y);
    box->xmax = std::max(box->xmax, x), box->ymax = std::max(box->ymax, y);
  };
  for (int32_t g = 0; r.valid != 0 && g < r.head.segmentCount; ++g) {
    const TmqRouteSegment& seg = r.segments[g];
    grow(seg.startOnLinkX, seg.startOnLinkY);
    grow(seg.endOnLinkX, seg.endOnLinkY);
    const int32_t n = tmq_rp_SegLinkCount(seg);
    for (int32_t k = 0; k + 1 < n; ++k) {
      const TmqRouteLink& l = r.links[seg.firstLink + k];
      grow(l.nodeX, l.nodeY);
      level = std::max(level, tmq_rp_LinkLevel(l));
    }
  }
  return box->xmax < box->xmin || box->ymax < box->ymin ? -1 : level;
}

int32_t tmq_hc_rp_GetLinkRouteDistance(const TmqLinkRef* ref, int32_t* along) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (ref == nullptr || along == nullptr) return kRpmBadArgument;
  if (s == nullptr || s->store.valid == 0) return kRpmNoHeldRoute;
  int16_t segment = -2, link = -2;
  int64_t metres = 0;
  while (const TmqRouteLink* l = tmq_hc_rp_NextRouteLink(s->store, &segment, &link)) {
    if (static_cast<int32_t>(l->cellId) == ref->cell_id && static_cast<uint16_t>(l->linkIndex) == tmq_link_ref_link(*ref)) {
      *along = static_cast<int32_t>(metres);
      return 0;
    }
    metres += tmq_rp_LinkLength(*l);
  }
  return kRouteQueryNotFound;
}

namespace {

// The driven length, time (tenths of a second) and links of leg g: each leg is driven from its start point on its
// first link to its end point on its last, so of those two links only the
// driven parts count (of a leg on one link, the part between the two points).
struct LegFigures {
  int64_t metres = 0, tenths = 0;
  int32_t links = 0;
};
LegFigures leg_figures(const TmqRouteStore& r, int32_t g) {
  LegFigures out;
  const TmqRouteSegment& seg = r.segments[g];
  const int32_t n = tmq_rp_SegLinkCount(seg);
  if (n <= 0 || seg.firstLink < 0 || seg.firstLink + n > static_cast<int32_t>(r.links.size())) return out;
  for (int32_t k = 0; k < n; ++k) {
    const TmqRouteLink& l = r.links[seg.firstLink + k];
    const int64_t len = tmq_rp_LinkLength(l), time = tmq_rp_LinkTravelTime(l);
    int64_t driven = len;
    if (n == 1)
      driven = int64_t{seg.firstLinkDriven} + seg.lastLinkDriven - len;
    else if (k == 0)
      driven = seg.firstLinkDriven;
    else if (k == n - 1)
      driven = seg.lastLinkDriven;
    driven = std::clamp<int64_t>(driven, 0, len);
    out.metres += driven;
    out.tenths += len > 0 ? time * driven / len : 0;
    ++out.links;
  }
  return out;
}

int32_t leg_count(const TmqRouteStore& r) {
  return std::min<int32_t>(r.head.segmentCount, static_cast<int32_t>(r.segments.size()));
}

}  // namespace

bool tmq_hc_rp_GetRouteTotals(const TmqRouteStore& r, TmqRouteTotals* out) {
  *out = TmqRouteTotals{};
  if (r.valid == 0) return false;
  int64_t tenths = 0;
  for (int32_t g = 0; g < leg_count(r); ++g) {
    const LegFigures leg = leg_figures(r, g);
    out->lengthMetres += leg.metres;
    out->links += leg.links;
    tenths += leg.tenths;
  }
  out->timeSeconds = tenths / 10;
  return true;
}

void tmq_hc_rp_JournalRoute(const TmqRouteStore& r) {
  if (!plat::journal_active()) return;
  TmqRouteTotals t;
  if (!tmq_hc_rp_GetRouteTotals(r, &t)) return;
  // Where the route starts, in degrees.
  char start[64] = {};
  if (r.head.segmentCount > 0)
    std::snprintf(start, sizeof start, ",\"start_lat\":%.6f,\"start_lon\":%.6f",
                  r.segments[0].startY / double{kTmqUnitsPerDegree}, r.segments[0].startX / double{kTmqUnitsPerDegree});
  // Where one leg ends on its road and the next begins: the route's points
  // at its via points.
  std::string joints = ",\"legs\":" + std::to_string(r.head.segmentCount) + ",\"joints\":[";
  for (int i = 0; i + 1 < r.head.segmentCount && i < static_cast<int>(r.segments.size()); ++i) {
    char at[64];
    std::snprintf(at, sizeof at, "%s[%.6f,%.6f]", i > 0 ? "," : "",
                  r.segments[i].endOnLinkY / double{kTmqUnitsPerDegree},
                  r.segments[i].endOnLinkX / double{kTmqUnitsPerDegree});
    joints += at;
  }
  // How long each leg is driven.
  std::string legs = "],\"legs_m\":[";
  for (int32_t g = 0; g < leg_count(r); ++g) legs += (g > 0 ? "," : "") + std::to_string(leg_figures(r, g).metres);
  plat::journal_event("route", "\"length_m\":" + std::to_string(t.lengthMetres) +
                                   ",\"time_s\":" + std::to_string(t.timeSeconds) +
                                   ",\"links\":" + std::to_string(t.links) + start + joints + legs + "]");
}

namespace {

// Probes run on the UI thread; the held route is read under the module's
// guidance lock, which route changes take.
bool probe_route(double* length) {
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || length == nullptr) return false;
  tmq_hc_rp_GuidanceLock();
  TmqRouteTotals t;
  const bool held = tmq_hc_rp_GetRouteTotals(s->store, &t);
  tmq_hc_rp_GuidanceUnlock();
  if (held) *length = static_cast<double>(t.lengthMetres);
  return held;
}

// A walking route between two points as a host plans one: start and
// destination set, then a plan of type 32.
bool probe_plan_walk(double fromLat, double fromLon, double toLat, double toLon) {
  const TmqMapPoint from{static_cast<int32_t>(std::lround(fromLon * kTmqUnitsPerDegree)),
                         static_cast<int32_t>(std::lround(fromLat * kTmqUnitsPerDegree))};
  const TmqMapPoint to{static_cast<int32_t>(std::lround(toLon * kTmqUnitsPerDegree)),
                       static_cast<int32_t>(std::lround(toLat * kTmqUnitsPerDegree))};
  if (tmq_hc_rp_SetStart(&from, u"") != 0 || tmq_hc_rp_SetDestination(&to, u"") != 0) return false;
  if (tmq_hc_rp_Plan(kPlanTypeAlone, 0) != 0) return false;
  tmq_hc_map_RequestRedrawAll(1, 0);
  return true;
}

}  // namespace

void tmq_hc_rp_InstallScriptProbes() {
  plat::ScriptProbes p;
  p.route = probe_route;
  p.plan_walk = probe_plan_walk;
  plat::script_set_probes(p);
}
