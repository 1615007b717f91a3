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
// The previous-route file beside the route parameters file: the kept plan
// points and the kept plan as a route snapshot, so that the way back survives
// a restart.
inline constexpr char kPreviousRouteFileName[] = "PrevRoute.qvd";

namespace previous_form {
inline constexpr char kTag[] = "ORoute Rp";  // 10 bytes with its terminator
inline constexpr int kVersion = 12;          // uint32
inline constexpr int kBodyCrc = 16;          // uint32, CRC-32 of the body
inline constexpr int kBodySize = 20;         // uint32
inline constexpr int kHeadSize = 24;
// Body.
inline constexpr int kPlanType = 0;       // uint8
inline constexpr int kDistance = 4;       // int32
inline constexpr int kTime = 8;           // int32
inline constexpr int kWaypointCount = 12; // int16
inline constexpr int kAvoidCount = 14;    // int16
inline constexpr int kWaypointSlots = 16; // int16
inline constexpr int kAvoidSlots = 18;    // int16
inline constexpr int kStart = 20;         // plan point, 48 bytes
inline constexpr int kDestination = 68;   // plan point, 48 bytes
inline constexpr int kPoints = 116;       // waypoint slots, then avoid-point slots, 48 bytes each
inline constexpr int kPointSize = 48;
inline constexpr uint32_t kCurrentVersion = 1;
}  // namespace previous_form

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
// The previous-route file's bytes for the record (empty when it holds no
// route; the record lends its route and request to the snapshot writer and
// gets them back), and the record read back from them: 0, or 202 for bytes that fail
// their checks (the record is then left as it was).
std::vector<uint8_t> tmq_hc_rp_EncodePrevious(TmqPreviousRoute& p);
int32_t tmq_hc_rp_DecodePrevious(const uint8_t* bytes, int64_t size, TmqPreviousRoute* p);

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
