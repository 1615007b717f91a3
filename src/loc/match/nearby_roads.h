// The nearby-road list a page shows so the user can say which road the vehicle is
// on: at most five distinct roads, nearest first, the road positioning is locked
// to always first.
#pragma once

#include <cstdint>

#include "util/geo_types.h"

inline constexpr int kLocNearbyMax = 5;

struct TmqLocNearbyEntry {
  double distance;    // map units from the position to the road
  int32_t candidate;  // candidate slot, -1 for the inserted current road
  TmqMapPoint proj;
  int32_t cell;
  int16_t link;
  int16_t link_kind;
  uint32_t attr;  // the link's attribute word
  char16_t name[20];
};

// Sort order by distance: -1 when a is nearer (or null and b is not), 1 when b
// is, 0 when they are equally near (a strict weak order, so that sorting never
// reads out of bounds).
int tmq_loc_CompareNearbyDistance(const TmqLocNearbyEntry* a, const TmqLocNearbyEntry* b);
// Sorts the list by distance (stable: equally near roads keep their order), then
// puts the current road first: moved to the front when listed (same link, or the
// same kind and non-empty name), else inserted with distance 0 and candidate -1
// (the fifth entry is dropped). The new count.
int32_t tmq_loc_OrderNearbyRoads(TmqLocNearbyEntry* list, int32_t count, const TmqLocNearbyEntry& current);
// Files a road into the list: an entry of the same road (same link kind and equal
// names, two empty names being equal, or the same link) is replaced when the new one
// is nearer; otherwise the road is appended, or, with the list full, replaces the
// farthest entry when nearer. The new count.
int32_t tmq_loc_FileNearbyRoad(TmqLocNearbyEntry* list, int32_t count, const TmqLocNearbyEntry& road);
