// The exits ahead on the held route: where the route runs along a highway
// (motorway or trunk road), every slip road that leaves it in the direction of
// travel (the one the route leaves by included), nearest first, as records
// of the avoided-roads store's form: the number and name of the road the exit
// leaves, the name on its sign, its distance from the vehicle. A route with
// no exits ahead (off the highways) offers the roads ahead instead: each run
// of route links of one name, with its name, number and distance. The driver
// marks exits to avoid; when the selection ends before a plan, the marked
// exits become pending entries of the store, kept once the driver confirms
// the detour.
#pragma once

#include <cstdint>

// Statuses of an exit read: more exits follow, the last exit, an index
// beyond the list, no list.
inline constexpr int32_t kExitMore = 0;
inline constexpr int32_t kExitLast = '>';
inline constexpr int32_t kExitBeyond = '%';
inline constexpr int32_t kExitNone = '/';
inline constexpr int32_t kExitIndexLimit = 2046;
inline constexpr int32_t kExitNoRoute = 17;
inline constexpr int32_t kExitNoBuffer = 22;
inline constexpr int32_t kExitBusy = 28;
inline constexpr int32_t kExitNegativeIndex = 63;
inline constexpr int32_t kExitNotUsable = 65;
inline constexpr int32_t kExitNotRouteState = 75;

// Flag bit of an exit record: the record is an exit (slip) road.
inline constexpr uint32_t kExitRoadFlag = 1u << 0;

struct TmqRouteExitServices {
  // The link the vehicle is matched to: true with its cell and link.
  bool (*vehicleLink)(int32_t* cell, int32_t* link) = nullptr;
};
// Null puts the default back (no vehicle place: the list starts at the
// route's start).
void tmq_ud_avoid_SetRouteExitServices(const TmqRouteExitServices* services);

// Exit `index` into `entry` (396 bytes): kExitMore or kExitLast for a valid
// exit, kExitBeyond past the list's end or above kExitIndexLimit, kExitNone
// when the route has no exits ahead; kExitNoRoute without a route,
// kExitNoBuffer without a record. The list is built from the vehicle's place
// when the held route has changed since it was built.
int32_t tmq_ud_avoid_GetRouteExit(int32_t index, uint8_t* entry);
// Copies the record's road number, road name and flag word (with its avoided
// bit) into exit `index`: 0; 37 when marking it avoided would take the
// avoided roads over the store's capacity, also for an index beyond the list;
// kExitNegativeIndex, kExitNotUsable for an index beyond the list when not
// marking, kExitNoRoute, kExitNoBuffer.
int32_t tmq_ud_avoid_SetRouteExit(int32_t index, const uint8_t* entry);
// Builds the list again from the vehicle's place: 0, kExitBusy while a build
// runs, kExitNotRouteState without a held route.
int32_t tmq_ud_avoid_RebuildExits();
// Ends the selection of exits. Kept, each exit marked avoided that the store
// does not hold yet becomes a pending entry of the store (its slip link, with
// the exit's texts), which the next plan avoids and the driver then commits
// or discards; either way the exits' marks are cleared. 0, or the store's
// status of the first entry that found no room.
int32_t tmq_ud_avoid_EndExitSelection(bool keep);
// Drops the list (tests, and a store released).
void tmq_ud_avoid_ResetRouteExits();
