// The stored forms of the module's records, shared by the route parameters
// file and the route snapshot: plan points (48 bytes), avoid items (68), link
// penalties (28) and the route request head (76), all little-endian. A plan
// point's stored form carries a waypoint's marks in the signs of x (passed)
// and of x and y (dropped); the in-memory point keeps them in its own field.
// Negative coordinates are moved outside the range of map coordinates so that
// they read back exactly.
#pragma once

#include <cstdint>
#include <vector>

#include "rp/module/module_state.h"
#include "util/byte_io.h"

namespace plan_point_form {
inline constexpr int kSize = 48;
inline constexpr int kX = 0;
inline constexpr int kY = 4;
inline constexpr int kName = 8;  // 20 UTF-16 characters
}  // namespace plan_point_form

// A point of a plan request: its map position, the passed mark in the signs.
namespace request_point_form {
inline constexpr int kX = 0;
inline constexpr int kY = 4;
}  // namespace request_point_form

namespace avoid_item_form {
inline constexpr int kSize = 68;
inline constexpr int kKind = 0;
inline constexpr int kFilled = 1;
inline constexpr int kPenalty = 2;   // int16
inline constexpr int kCells = 4;     // link: 4 x int32 (levels 1, 2, 4, 5)
inline constexpr int kLinks = 20;    // link: 4 x int16
inline constexpr int kPointX = 4;    // point
inline constexpr int kPointY = 8;
inline constexpr int kRoadId = 4;    // road
inline constexpr int kRoadCell = 8;
inline constexpr int kName = 28;     // 20 UTF-16 characters
// The planner's order of the older file formats.
inline constexpr int kOldCells = 0;
inline constexpr int kOldLinks = 16;
inline constexpr int kOldName = 24;
inline constexpr int kOldPenalty = 64;
inline constexpr int kOldFilled = 66;
inline constexpr int kOldKind = 67;
}  // namespace avoid_item_form

namespace link_penalty_form {
inline constexpr int kSize = 28;
inline constexpr int kCells = 0;
inline constexpr int kLinks = 16;
inline constexpr int kAttributes = 24;
}  // namespace link_penalty_form

namespace request_form {
inline constexpr int kSize = 76;
inline constexpr int kStartX = 0;
inline constexpr int kStartY = 4;
inline constexpr int kPointCount = 8;
inline constexpr int kAvoidCount = 10;
inline constexpr int kPreference = 12;
inline constexpr int kOption1 = 16;
inline constexpr int kOption2 = 20;
inline constexpr int kReserved = 24;
inline constexpr int kVehicleDims = 44;  // 4 x int16
inline constexpr int kVehicleFlags = 52;
inline constexpr int kVehicleKind = 56;
inline constexpr int kVehicleSpare = 58;
inline constexpr int kRouteSet = 60;
inline constexpr int kPenaltyCount = 62;
inline constexpr int kFirstLength = 64;
inline constexpr int kFirstRef = 68;
inline constexpr int kCurrentKind = 72;
}  // namespace request_form

// A waypoint's position and mark in the stored signs (lossless, also for
// negative coordinates; see stored_forms.cpp).
void tmq_hc_rp_EncodeMarkedPoint(int32_t x, int32_t y, uint8_t mark, int32_t* sx, int32_t* sy);
void tmq_hc_rp_DecodeMarkedPoint(int32_t sx, int32_t sy, int32_t* x, int32_t* y, uint8_t* mark);
// A request point (8 bytes): a passed one carries the passed mark.
void tmq_hc_rp_WriteRequestPoint(uint8_t* out, const TmqRequestPoint& p);
TmqRequestPoint tmq_hc_rp_ReadRequestPoint(const uint8_t* in);

// Plan points; `marks` says whether the point is a waypoint whose marks go
// into the signs.
void tmq_hc_rp_WritePlanPoint(uint8_t* out, const TmqPlanPoint& p, bool marks);
TmqPlanPoint tmq_hc_rp_ReadPlanPoint(const uint8_t* in, bool marks);

void tmq_hc_rp_WriteAvoidItem(uint8_t* out, const TmqAvoidItem& item);
// `old_order`: the planner's field order of format versions 0 and 1.
TmqAvoidItem tmq_hc_rp_ReadAvoidItem(const uint8_t* in, bool old_order);
void tmq_hc_rp_WriteLinkPenalty(uint8_t* out, const TmqLinkPenalty& p);
TmqLinkPenalty tmq_hc_rp_ReadLinkPenalty(const uint8_t* in);

// The request head (its pointer words are written as 0).
void tmq_hc_rp_WriteRequestHead(uint8_t* out, const TmqRouteRequest& r);
// Reads the head fields; the counts come back through the out parameters.
void tmq_hc_rp_ReadRequestHead(const uint8_t* in, TmqRouteRequest* r, int16_t* point_count, int16_t* avoid_count,
                               int16_t* penalty_count);

// The request's stored bytes: head, points, items in use, penalties.
std::vector<uint8_t> tmq_hc_rp_RequestBytes(const TmqRouteRequest& r);
// MD5 of the request's stored bytes: what ties a held route to its request.
void tmq_hc_rp_RequestDigest(const TmqRouteRequest& r, uint8_t digest[16]);
