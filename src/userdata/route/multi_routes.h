// The multi-route file "MultiRoutes.qvd": the up to four routes route
// planning holds for one request (one per route kind), kept so that the same
// set is taken back without planning anew when the same request is planned
// again, also after a restart. Routes are stored in the planner's export form,
// each in a slot of 0x60000 bytes followed by its MD5.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rp/module.h"

inline constexpr const char* kMultiRouteFileName = "MultiRoutes.qvd";
inline constexpr uint32_t kMultiRouteHeaderLength = 276;
inline constexpr uint32_t kMultiRouteArea = 0x60000;
inline constexpr uint32_t kMultiRouteSlot = kMultiRouteArea + 16;
inline constexpr int kMultiRouteMax = 4;

namespace multi_route_file {
inline constexpr size_t kRequestId = 100;
inline constexpr size_t kEntries = 104;  // 4 x 24
inline constexpr size_t kEntrySize = 24;
inline constexpr size_t kEntryDistance = 0;
inline constexpr size_t kEntryTime = 4;
inline constexpr size_t kEntryChargeTotal = 8;
inline constexpr size_t kEntryChargeCount = 12;
inline constexpr size_t kEntryCount = 16;
inline constexpr size_t kEntryFlags = 20;  // bits 0-7 kind, bit 8 marked link
inline constexpr size_t kHeads = 200;      // 4 x 16: the route head's first 12 bytes
inline constexpr size_t kHeadSize = 16;
inline constexpr size_t kRouteCount = 264;   // int16
inline constexpr size_t kStoredCount = 266;  // int16
inline constexpr size_t kFirstSlot = 268;
inline constexpr size_t kSlotSize = 272;
}  // namespace multi_route_file

// Whether two held routes are the same link for link (their export forms).
int tmq_ud_mr_RouteRecordsEqual(const TmqMultiRouteItem& a, const TmqMultiRouteItem& b);
// Removes repeated routes among the first `count` items, keeping the first of
// equal ones; later items move up. Answers the new count.
int32_t tmq_ud_mr_RemoveDuplicates(std::vector<TmqMultiRouteItem>* items, int32_t count);

// The identifier of a request: a CRC-32 of its digest and of the name of the
// map data set it was planned on (never 0).
uint32_t tmq_ud_mr_RequestId(const uint8_t digest[16], const std::string& dataSet);

// Writes the first `count` valid items of the state's set under the request
// identifier; 0, or 201, 34 (the old file stays).
int32_t tmq_ud_mr_SaveSet(const TmqHcRpState* state, uint32_t requestId, int32_t count);
// Takes the stored set back into the state's items when the file holds the
// set of this request identifier and every route checks; answers the number
// of routes taken (0 when none: the state's items are then untouched).
int32_t tmq_ud_mr_LoadSet(TmqHcRpState* state, uint32_t requestId);
// The request identifier the file holds; 0 when there is no valid file.
uint32_t tmq_ud_mr_PeekRequestId();
