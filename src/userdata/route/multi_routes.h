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

// The multi-route backup "BKMultiRoutes.qvd": eight slots of one route each,
// reused round-robin, written when the driver's route is kept while no route
// is active but a set of alternatives is held. Only written: the slots'
// request identifiers live in route planning's state.
inline constexpr const char* kMultiRouteBackupFileName = "BKMultiRoutes.qvd";
inline constexpr uint32_t kMultiRouteBackupHeaderLength = 516;
inline constexpr int kMultiRouteBackupSlots = 8;

namespace multi_route_backup {
inline constexpr size_t kEntries = 100;  // 8 x 52
inline constexpr size_t kEntrySize = 52;
inline constexpr size_t kEntryValueA = 0;  // the route's online record, 0 outside online routes
inline constexpr size_t kEntryValueB = 4;
inline constexpr size_t kEntryFlags = 8;   // bits 0-7 kind, 8-10 online route number, 11-26 item bits 10-25, 27 online flag
inline constexpr size_t kEntryHead = 12;   // the route head's first 12 bytes
inline constexpr size_t kEntryOffset = 28;
inline constexpr size_t kEntryDataSize = 32;  // the slot data's size, 0x60000
inline constexpr size_t kEntryDigest = 36;
}  // namespace multi_route_backup

// Backs the valid routes of the held set up, each into the next free slot
// from the cursor (all taken: the one under the cursor, which every other
// slot of its older set then loses). A set already backed up is not written
// again. 0, 201 the file cannot be opened, 35 a seek failed, 34 a write fell
// short: the old file then stays, and so do the slots' identifiers.
int32_t tmq_ud_mr_SaveBackup(TmqHcRpState* state);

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
