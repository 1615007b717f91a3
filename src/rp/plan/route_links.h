// The planned route's links for the route module: the links that carry
// marks a summary or warning reports (result items and restriction
// counters), and the links up to the next junction ahead.
#pragma once

#include <cstdint>

#include "rp/plan/planner.h"
#include "rp/plan/route_backup.h"

// Check flags of the result extraction.
inline constexpr uint32_t kRpCheckClassBit10 = 0x1;   // truck mode only
inline constexpr uint32_t kRpCheckTruckRecords = 0x8;  // truck mode only
// Links closed on the planner's date by a time record of the road-event table
// (whatever the time-restriction switch says): the closed roads of the route.
inline constexpr uint32_t kRpCheckClosures = 0x4;

// Marks of a result item.
inline constexpr uint32_t kRpMarkClassBit10 = 0x1;
inline constexpr uint32_t kRpMarkTruckRecord = 0x8;
inline constexpr uint32_t kRpMarkClosed = 0x4;

// One marked link of the route.
struct TmqRpResultItem {
  uint32_t marks = 0;
  uint32_t word = 0;  // bit 0 the previous item is the link right before, bit 1 reverse, bits 2-17 link index
  uint32_t cellId = 0;
  uint32_t metres = 0;  // from the route start to the link's start (the first link: its driven part)
  int16_t segment = 0;
  int16_t position = 0;  // in its segment
};

// Links with class-word bit 10, dimension-limited, time-restricted, with a
// truck record that applied.
struct TmqRpRestrictionCounts {
  int16_t count[4] = {};
};

// Walks the route's links (a leg's first link is skipped when it is the link
// the leg before ended on) and writes an item for every marked link, at most
// `capacity`. The number written; 0 on a missing argument; -1 when a cell
// cannot be loaded. Dimension checks need the cells' truck records, which the
// compiled data sets do not carry: they mark nothing. The closure check reads
// the time records the road-event table adds to the cells.
int32_t tmq_rp_ExtractResult(const TmqRpPlanner* planner, uint32_t checks, TmqRpResultItem* items, int32_t capacity,
                             TmqRpRestrictionCounts* counts);
// The same walk without items and without skipping. 0; -1 without a valid
// route or when a cell cannot be loaded.
int32_t tmq_rp_CountRouteRestrictions(const TmqRpPlanner* planner, TmqRpRestrictionCounts* counts);

// The route's links from the one after `from` (or from `from` itself with
// `from_link`; from the route start when `from` is null) up to and including
// the first at whose end more than one way goes on; junction parts (special
// links) are passed over without being written. The number written when a
// junction was reached; 0 when the capacity or the route ran out first; -1
// without a planner; -2 when `from` is not on the route or is its last link.
int32_t tmq_rp_LinksToNextJunction(const TmqRpPlanner* planner, bool from_link, const TmqRpLinkRef* from,
                                   TmqRpLinkRef* out, int32_t capacity);
