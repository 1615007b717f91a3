// The previous route.
#include "rp/module/previous_route.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/routes.h"
#include "rp/module/avoid_items.h"
#include "rp/module/catalog_routes.h"
#include "rp/module/params_file.h"
#include "rp/module/snapshot.h"
#include "rp/module/stored_forms.h"
#include "util/byte_io.h"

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

std::string previous_path(const TmqHcRpState* s) {
  if (s == nullptr || s->paramsPath.empty()) return std::string();
  const size_t slash = s->paramsPath.rfind('/');
  return (slash == std::string::npos ? std::string() : s->paramsPath.substr(0, slash + 1)) + kPreviousRouteFileName;
}

void write_previous_file(const TmqHcRpState* s) {
  const std::string path = previous_path(s);
  if (path.empty()) return;
  const std::vector<uint8_t> bytes = tmq_hc_rp_EncodePrevious(g_previous);
  if (!bytes.empty()) tmq_hc_rp_ReplaceFile(path, bytes);
}

// The kept route from its file when it is not in memory: 0 held, -1 no file,
// 202 a file that cannot be read back.
int32_t load_previous_file(const TmqHcRpState* s) {
  if (g_previous.saved) return 0;
  const std::string path = previous_path(s);
  if (path.empty()) return -1;
  std::vector<uint8_t> bytes;
  bool missing = false;
  if (!tmq_hc_rp_ReadWholeFile(path, &bytes, &missing)) return missing ? -1 : kPreviousUnreadable;
  return tmq_hc_rp_DecodePrevious(bytes.data(), static_cast<int64_t>(bytes.size()), &g_previous);
}

void swap_route(TmqHcRpState* s, TmqRouteStore* other) {
  for (int k = 0; k < 4; ++k) other->changedCallbacks[k] = s->store.changedCallbacks[k];
  std::swap(s->store, *other);
}

}  // namespace

TmqPreviousRoute* tmq_hc_rp_GetPrevious() { return &g_previous; }

void tmq_hc_rp_ResetPrevious() {
  g_previous = TmqPreviousRoute{};
  const std::string path = previous_path(tmq_hc_rp_GetState());
  if (!path.empty()) std::remove(path.c_str());
}

std::vector<uint8_t> tmq_hc_rp_EncodePrevious(TmqPreviousRoute& p) {
  namespace f = previous_form;
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr || !p.saved || p.route.valid == 0) return {};
  // The kept plan as a snapshot: written from the state with the kept route
  // and request in place of the current ones.
  std::swap(s->store, p.route);
  std::swap(s->request, p.request);
  const uint8_t planType = s->planType;
  s->planType = p.planType;
  const int32_t snap = tmq_hc_rp_GetSnapshotSize();
  std::vector<uint8_t> snapshot(snap > 0 ? static_cast<size_t>(snap) : 0);
  const int32_t written = snap > 0 ? tmq_hc_rp_WriteSnapshot(snapshot.data(), snap) : -1;
  s->planType = planType;
  std::swap(s->request, p.request);
  std::swap(s->store, p.route);
  if (written != 0) return {};
  const size_t slots = p.waypoints.size() + p.avoidPoints.size();
  const size_t body = f::kPoints + slots * f::kPointSize + 4 + snapshot.size();
  std::vector<uint8_t> out(f::kHeadSize + body, 0);
  std::memcpy(out.data(), f::kTag, sizeof f::kTag);
  wr_u32(out.data() + f::kVersion, f::kCurrentVersion);
  wr_u32(out.data() + f::kBodySize, static_cast<uint32_t>(body));
  uint8_t* b = out.data() + f::kHeadSize;
  b[f::kPlanType] = p.planType;
  wr_i32(b + f::kDistance, p.savedDistance);
  wr_i32(b + f::kTime, p.savedTime);
  wr_i16(b + f::kWaypointCount, p.waypointCount);
  wr_i16(b + f::kAvoidCount, p.avoidCount);
  wr_i16(b + f::kWaypointSlots, static_cast<int16_t>(p.waypoints.size()));
  wr_i16(b + f::kAvoidSlots, static_cast<int16_t>(p.avoidPoints.size()));
  tmq_hc_rp_WritePlanPoint(b + f::kStart, p.start, false);
  tmq_hc_rp_WritePlanPoint(b + f::kDestination, p.destination, false);
  uint8_t* at = b + f::kPoints;
  for (const TmqPlanPoint& w : p.waypoints) tmq_hc_rp_WritePlanPoint(at, w, true), at += f::kPointSize;
  for (const TmqPlanPoint& a : p.avoidPoints) tmq_hc_rp_WritePlanPoint(at, a, false), at += f::kPointSize;
  wr_u32(at, static_cast<uint32_t>(snapshot.size()));
  std::memcpy(at + 4, snapshot.data(), snapshot.size());
  wr_u32(out.data() + f::kBodyCrc, static_cast<uint32_t>(::crc32(0L, b, static_cast<uInt>(body))));
  return out;
}

int32_t tmq_hc_rp_DecodePrevious(const uint8_t* bytes, int64_t size, TmqPreviousRoute* p) {
  namespace f = previous_form;
  const TmqHcRpState* s = tmq_hc_rp_GetState();
  const ByteSpan file(bytes, size > 0 ? static_cast<size_t>(size) : 0);
  if (s == nullptr || p == nullptr || !file.has(0, f::kHeadSize)) return kPreviousUnreadable;
  if (std::memcmp(file.data, f::kTag, sizeof f::kTag) != 0 || file.u32(f::kVersion) != f::kCurrentVersion)
    return kPreviousUnreadable;
  const ByteSpan body = file.sub(f::kHeadSize, file.u32(f::kBodySize));
  if (body.data == nullptr || body.size < static_cast<size_t>(f::kPoints) ||
      static_cast<uint32_t>(::crc32(0L, body.data, static_cast<uInt>(body.size))) != file.u32(f::kBodyCrc))
    return kPreviousUnreadable;
  const int16_t waypointSlots = body.i16(f::kWaypointSlots), avoidSlots = body.i16(f::kAvoidSlots);
  const int16_t waypointCount = body.i16(f::kWaypointCount), avoidCount = body.i16(f::kAvoidCount);
  // The kept points must fit this module's capacities.
  if (waypointSlots < 0 || avoidSlots < 0 || waypointSlots > static_cast<int16_t>(s->waypoints.size()) ||
      avoidSlots > static_cast<int16_t>(s->avoidPoints.size()) || waypointCount < 0 || waypointCount > waypointSlots ||
      avoidCount < 0 || avoidCount > avoidSlots)
    return kPreviousUnreadable;
  const int64_t pointsEnd = f::kPoints + int64_t{waypointSlots + avoidSlots} * f::kPointSize;
  const ByteSpan snapshot = body.sub(pointsEnd + 4, body.u32(pointsEnd));
  if (!body.has(pointsEnd, 4) || snapshot.data == nullptr) return kPreviousUnreadable;
  TmqSnapshotPlan plan;
  if (snapshot.size > INT32_MAX ||
      tmq_hc_rp_ReadSnapshot(snapshot.data, static_cast<int32_t>(snapshot.size), &plan) != 0)
    return kPreviousUnreadable;
  TmqPreviousRoute r;
  r.saved = true;
  r.planType = body.u8(f::kPlanType);
  r.savedDistance = body.i32(f::kDistance);
  r.savedTime = body.i32(f::kTime);
  r.waypointCount = waypointCount;
  r.avoidCount = avoidCount;
  r.start = tmq_hc_rp_ReadPlanPoint(body.data + f::kStart, false);
  r.destination = tmq_hc_rp_ReadPlanPoint(body.data + f::kDestination, false);
  r.waypoints.assign(s->waypoints.size(), TmqPlanPoint{});
  r.avoidPoints.assign(s->avoidPoints.size(), TmqPlanPoint{});
  for (int16_t i = 0; i < waypointSlots; ++i)
    r.waypoints[i] = tmq_hc_rp_ReadPlanPoint(body.data + f::kPoints + i * f::kPointSize, true);
  for (int16_t i = 0; i < avoidSlots; ++i)
    r.avoidPoints[i] = tmq_hc_rp_ReadPlanPoint(body.data + f::kPoints + (waypointSlots + i) * f::kPointSize, false);
  r.route = std::move(plan.route);
  r.request = std::move(plan.request);
  *p = std::move(r);
  return 0;
}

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
  // In catalogue mode the data file of the route's kind is kept beside it.
  p.catalogKind = static_cast<uint8_t>((s->avoidKind >> 6) & 3);
  p.catalog = (tmq_hc_GetCatalogMode() & 1) != 0;
  if (p.catalog) tmq_hc_rp_BackupDataFile(s, true);
  p.saved = true;
  write_previous_file(s);
  return 0;
}

int32_t tmq_hc_rp_RestorePreviousRoute() {
  TmqHcRpState* s = tmq_hc_rp_GetState();
  if (s == nullptr) return kRpmNoHmiState;
  TmqPreviousRoute& p = g_previous;
  if (const int32_t r = load_previous_file(s); r != 0) return r;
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
  if (load_previous_file(s) != 0) return kPreviousNothingSaved;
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
  if (load_previous_file(s) != 0 || p.savedDistance < 0) return kPreviousNothingSaved;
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
