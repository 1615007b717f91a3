// Search areas around a leg's ends and the entry points of an upper network
// level collected in them.
//
// The area table holds, per search type, the half sizes of the rectangle a
// run of that type may use; it is reset at the start of every leg (scaled by
// the planner's factor f) and a collection that had to grow its area leaves
// the grown size in the table for the rest of the leg.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int32_t kRpNoRouteLinkNear = static_cast<int32_t>(0x80041106u);
inline constexpr int32_t kRpNoEntryPoint = static_cast<int32_t>(0x80041107u);

struct TmqRpAreaEntry {
  uint32_t type = 0;
  int32_t halfWidth = 0, halfHeight = 0;
};

struct TmqRpAreaTable {
  TmqRpAreaEntry entries[16];
};

struct TmqRpRect {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // bounds inclusive
};

// One entry point: a node of the upper level where a link end leaves (near
// the origin) or enters (near the destination) the area.
struct TmqRpEntryPoint {
  int64_t key = 0;  // distance to the reference point, less 150000 for class-0 links
  int32_t cellId = 0;
  int32_t secondCellId = 0;
  int32_t x = 0, y = 0;
  int32_t node = 0;
  int32_t own = 0;  // the link end
  int32_t link = 0;
  uint32_t cost = 0;
};

// A list of entry points kept sorted by ascending key, at most `capacity`.
struct TmqRpEntryList {
  int32_t capacity = 32;
  std::vector<TmqRpEntryPoint> entries;
};

// Resets the table to the default sizes (memory class 2 takes the smaller
// upper-level areas), each scaled by f / 16.
void tmq_rp_ResetAreaTable(TmqRpAreaTable* table, int32_t factor, int32_t memory_class);
// 1 when the type is in the table (values replaced / delivered), else 0.
int32_t tmq_rp_SetArea(TmqRpAreaTable* table, uint32_t type, int32_t half_width, int32_t half_height);
int32_t tmq_rp_GetArea(const TmqRpAreaTable* table, uint32_t type, int32_t* half_width, int32_t* half_height);
// Widening of cell crossings: 2 with the wide flag, the walking option (second
// option word bit 0) or a type other than 0, 1, 2; else the planner's value.
int32_t tmq_rp_AreaWidening(bool wide, uint32_t type, uint32_t option2, int32_t widening);

// The rectangle of a search type for leg ends o and d; `for_loop` chooses the
// loop's area (else the one entry points are collected in). 1, or 0 when the
// type is not in the table. Types 0, 3 and 4 size their margins by the data
// held in the level-2 cells around.
int32_t tmq_rp_SearchArea(const TmqRpAreaTable* table, int32_t memory_class, bool for_loop, uint32_t type, int32_t ox,
                          int32_t oy, int32_t dx, int32_t dy, TmqRpRect* out);

bool tmq_rp_InRect(const TmqRpRect& r, int32_t x, int32_t y);
// The entry to fill for `key`, or null when the full list keeps only nearer
// ones. Equal keys go after those present; a full list drops its last entry.
TmqRpEntryPoint* tmq_rp_InsertByKey(TmqRpEntryList* list, int64_t key);
bool tmq_rp_IsListed(const TmqRpEntryList& list, int32_t x, int32_t y, int32_t own);

// Collects the entry points of network level 4 or 5 for area type 3 or 5
// (near the origin) or 4 or 6 (near the destination). 0; -1 for another type;
// 0x80041101 when the level has no cells there; 0x80041107 when none was found
// after growing the area twice by a quarter.
int32_t tmq_rp_CollectEntryPoints(TmqRpAreaTable* table, int32_t memory_class, int32_t level, uint32_t type,
                                  int32_t ox, int32_t oy, int32_t dx, int32_t dy, TmqRpEntryList* list);
