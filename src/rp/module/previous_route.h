// The previous route: the held route kept with its request and plan points
// before the user tries another, the comparison with the new route (distance
// and time differences, the box of the part where they differ) and the way
// back to the kept route.
#pragma once

#include <cstdint>
#include <vector>

#include "rp/module/module_state.h"
#include "util/geo_types.h"

inline constexpr int32_t kPreviousNothingSaved = 64;
inline constexpr int32_t kPreviousNoRoute = 17;
inline constexpr int32_t kPreviousUnreadable = 202;
// The kept route survives a restart in the user data's reference-route file
// ("ORouteParams.qvd"): the kept request with its avoid items, points and
// link penalties, the waypoints and avoid points as its two point lists, the
// start and the destination, and the route's export (none for a route of the
// data catalogue, which comes back from the backed-up data file of its kind).
// The largest export the file takes back.
inline constexpr int64_t kPreviousExportCapacity = kSchemeBufferSize;

struct TmqReferenceRoute;

struct TmqPreviousRoute {
  bool saved = false;
  bool shown = false;
  bool previousFirst = false;  // drawing order of the comparison view
  // Saved while the data catalogue was in use: the routes are drawn from the
  // catalogue's data files of their kinds (the previous one's kind kept here).
  bool catalog = false;
  uint8_t catalogKind = 0;
  uint8_t planType = 0;
  TmqRouteStore route;
  TmqRouteStore current;  // the new route while the comparison view is on
  TmqRouteRequest request;
  TmqPlanPoint start, destination;
  std::vector<TmqPlanPoint> waypoints, avoidPoints;
  int16_t waypointCount = 0, avoidCount = 0;
  int32_t savedDistance = -1, savedTime = -1;
  // The difference box, once computed for this pair of routes.
  bool boxComputed = false;
  TmqMapRect box{};
  TmqMapPoint centre{};
};

TmqPreviousRoute* tmq_hc_rp_GetPrevious();
// Drops the previous route, its file too.
void tmq_hc_rp_ResetPrevious();
// The kept route as a reference-route record (false when it holds no route
// or its export is larger than the file takes), and the kept route read back
// from a valid record: 0, or 202 for a record whose counts do not fit this
// module's capacities or whose route does not import (the kept route is then
// left as it was).
bool tmq_hc_rp_PreviousToReference(const TmqPreviousRoute& p, TmqReferenceRoute* out);
int32_t tmq_hc_rp_PreviousFromReference(const TmqReferenceRoute& r, TmqPreviousRoute* p);
// The kept route from its file when none is held in memory: 0 held, -1 no
// file, 202 a file or record that cannot be read back. Run at start-up, so
// that a route kept before a restart is offered again.
int32_t tmq_hc_rp_LoadPreviousRoute();

int32_t tmq_hc_rp_SavePreviousRoute();                                 // slot 35
int32_t tmq_hc_rp_RestorePreviousRoute();                              // slot 36
int32_t tmq_hc_rp_ShowPreviousRoute(int16_t show, uint8_t option);     // slot 25
int32_t tmq_hc_rp_IsPreviousShown();                                   // slot 26
int32_t tmq_hc_rp_CompareWithPrevious(int32_t* d_dist, int32_t* d_time, int32_t* attrs, TmqMapRect* box,
                                      TmqMapPoint* centre);            // slot 34

// The box of the links where two routes differ: both are walked from their
// starts while they share links and from their ends likewise; the links in
// between make the box. Routes that differ only at one end, or not at all,
// give the box of the whole current route. Grown by an eighth on each side
// when narrower than a degree. false without routes.
bool tmq_hc_rp_DifferenceBox(const TmqRouteStore& saved, const TmqRouteStore& current, TmqMapRect* box,
                             TmqMapPoint* centre);
