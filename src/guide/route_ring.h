// The route-link ring: a fixed circular array of the links ahead of the
// vehicle (from `first` to `end`) with the passed links kept behind them
// (from `head` to `first`). Indices count from `first`; pushes and pops never
// allocate.
#pragma once

#include <cstdint>

#include "guide/guide_work.h"

// Clears the entries, the header up to the segment count and the segment
// table. 0, or 1 without an engine.
int tmq_gd_RingClear(TmqGuideEngine* engine);
// Appends a copy at `end`: 0, or -1 when 499 entries are live or the array is
// full with no more than 32 passed entries kept (otherwise the oldest passed
// entry makes room).
int tmq_gd_RingPush(TmqRouteRing* ring, const TmqRouteRingEntry* entry);
// Drops the entry at `first` (it stays behind as a passed entry): 0 or -1.
int tmq_gd_RingPop(TmqRouteRing* ring);
TmqRouteRingEntry* tmq_gd_RingFirst(TmqRouteRing* ring);
TmqRouteRingEntry* tmq_gd_RingLast(TmqRouteRing* ring);
// The live entry after `entry`; null after the last one.
TmqRouteRingEntry* tmq_gd_RingNext(TmqRouteRing* ring, const TmqRouteRingEntry* entry);
// The entry before `entry`, passed entries included; null at `head`.
TmqRouteRingEntry* tmq_gd_RingPrev(TmqRouteRing* ring, const TmqRouteRingEntry* entry);
TmqRouteRingEntry* tmq_gd_RingAt(TmqRouteRing* ring, int16_t index);
// Index of a live entry, -1 outside the array or the live range.
int32_t tmq_gd_RingIndexOf(const TmqRouteRing* ring, const TmqRouteRingEntry* entry);
// First live entry from `from` (0 when bit 15 is set) with the cell and link
// and, unless direction is -1, that direction; its index or -1.
int32_t tmq_gd_RingFind(TmqRouteRing* ring, int32_t from, int32_t cell, int32_t link, int32_t direction);

// The same for callers outside guidance: null (or -1) for a null ring.
TmqRouteRingEntry* tmq_gd_GetRouteLinkNext(TmqRouteRing* ring, const TmqRouteRingEntry* entry);
TmqRouteRingEntry* tmq_gd_GetRouteLink(TmqRouteRing* ring, int16_t index);
int32_t tmq_gd_FindRouteLink(TmqRouteRing* ring, int32_t from, int32_t cell, int32_t link, int32_t direction);
