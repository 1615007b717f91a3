// Route snapshots: the current plan (plan type, request, avoid items, route
// points, link penalties) and its route in one checksummed block in a
// caller's buffer, to be made current again later or asked for its box.
// Every reader checks both checksums, the data set, and that every section
// lies inside the bytes the caller handed in before it reads anything.
#pragma once

#include <cstdint>

#include "rp/module/module_state.h"
#include "util/geo_types.h"

namespace snapshot_form {
inline constexpr int kHeadSize = 380;
inline constexpr int kHeadCrc = 0;
inline constexpr int kDataCrc = 4;
inline constexpr int kDataSize = 8;
inline constexpr int kAddress = 12;
inline constexpr int kDataSet = 16;  // 128 bytes
inline constexpr int kPlanType = 144;
inline constexpr int kKindBits = 145;
inline constexpr int kModeBits = 146;
inline constexpr int kRequest = 148;
inline constexpr int kWeightRecord = 224;  // 68 bytes
inline constexpr int kAvoidItems = 292;    // descriptor: count, count, offset, size
inline constexpr int kRoutePoints = 304;
inline constexpr int kPenalties = 316;
inline constexpr int kRouteHead = 328;     // 16 bytes
inline constexpr int kRoute = 344;
inline constexpr int kLinkList = 356;
inline constexpr int kDistrictData = 368;
inline constexpr int kEntryCount = 0;
inline constexpr int kEntryCount2 = 2;
inline constexpr int kEntryOffset = 4;
inline constexpr int kEntrySize = 8;
}  // namespace snapshot_form

// Status codes of the snapshot.
inline constexpr int32_t kSnapshotNoRoute = 17;
inline constexpr int32_t kSnapshotChecksum = 203;
inline constexpr int32_t kSnapshotOtherDataSet = 204;

int32_t tmq_hc_rp_GetSnapshotSize();                                     // slot 84
int32_t tmq_hc_rp_WriteSnapshot(uint8_t* buffer, int32_t size);          // slot 70
int32_t tmq_hc_rp_LoadSnapshot(uint8_t* buffer, int32_t size);           // slot 71
int32_t tmq_hc_rp_GetSnapshotBox(uint8_t* buffer, int32_t size, TmqMapRect* box);  // slot 73
// A snapshot's plan read without making it current.
struct TmqSnapshotPlan {
  uint8_t planType = 0;
  uint8_t kindBits = 0;
  TmqRouteRequest request;
  TmqRouteStore route;
};
// Checks and reads a snapshot as the load does: 0, or the load's codes.
int32_t tmq_hc_rp_ReadSnapshot(const uint8_t* buffer, int32_t size, TmqSnapshotPlan* out);
// Draws a snapshot's route through the drawing hook without making it current.
using TmqDrawRouteFn = int32_t (*)(const TmqRouteStore* route, int32_t window, int32_t a, int32_t b, int32_t c);
void tmq_hc_rp_SetRouteDrawer(TmqDrawRouteFn fn);
int32_t tmq_hc_rp_DrawRouteInWindow(uint8_t* buffer, int32_t size, int32_t window, int32_t a, int32_t b, int32_t c);

// The box of a route's nodes and segment ends: {INT32_MAX, INT32_MAX,
// INT32_MIN, INT32_MIN} grown over every point, so that routes west of
// Greenwich or south of the equator get their true box. false for no route.
bool tmq_hc_rp_RouteBox(const TmqRouteStore& route, TmqMapRect* box);
