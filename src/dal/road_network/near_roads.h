// Searches for roads and point records near a position: the nearest roads with
// their names and numbers, the nearest link of a level, the points on the
// nearest marked and ordinary roads, the links whose boxes meet a square, the
// point records within a radius, and the amount of network data in a rectangle.
//
// Positions are map units; radii and distances are metres, converted with the
// latitude-band scale of the searched point: sx, sy metres per map unit, and
// kx = (int)(1024 / sx), ky = (int)(1024 / sy) map units per metre in 1/1024
// steps. Every fetched cell is given back before the next one is fetched.
#pragma once

#include <cstdint>

#include "dal/road_network/link_records.h"

// One road found by tmq_dal_find_nearest_road (124 bytes, the size callers
// reserve per result).
struct TmqNearRoad {
  int32_t cell_id;
  int16_t link;          // road record +0
  int16_t record_index;  // position of the record in its record group
  int32_t distance;      // metres to the road's shape, truncated
  // The road's pronunciation text (its bytes, NUL-terminated) when the data set
  // has one for the road id, else the UTF-16 road name; always terminated.
  char16_t name[24];
  char16_t road_number[8];  // "RouteNo=" value: whole when below 16 bytes, else 14 bytes
  int16_t point_count;
  uint8_t flag_byte;   // road-record flags bits 20-21
  uint8_t level_byte;  // road-record flags bits 4-5
  int32_t first_x, first_y, last_x, last_y;
  int32_t road_id;
  // Bits 0-3 record flags 8-11, 4-7 record flags 0-3, 8-10 network word 0 bits
  // 0-2, 12-15 topology flags 0-3, 16 network word 0 bit 10.
  uint32_t attributes;
  int16_t start_node, end_node;
  int32_t length;  // metres
  int16_t start_heading, end_heading;  // 1/64 degree
  int16_t level2_id, level4_id, level5_id;
  uint16_t speed;  // network word 1 bits 24-31
};
static_assert(sizeof(TmqNearRoad) == 124);

// One point record found by tmq_dal_find_records_near.
struct TmqNearRecord {
  int32_t value0;  // record +0
  int32_t x, y;
  int32_t value12;  // record +12
  int32_t value16, value18;  // the record's 16-bit values at +16 and +18, widened
  int32_t distance;          // metres
  char16_t name[32];         // terminated
};

// The two points of tmq_dal_find_nearest_road_point and its kind code.
struct TmqRoadPointPair {
  int32_t first_x, first_y;
  int32_t second_x, second_y;
  int32_t kind;
};

inline constexpr int kTmqNearMaxCells = 64;
inline constexpr int kTmqNearMaxPoints = 512;
inline constexpr int kTmqNearRecordCells = 100;
inline constexpr int kTmqNearBoxCells = 16;
inline constexpr int kTmqNearExCells = 256;

// The radii in metres of a growing-radius search with limit R (none when R <= 0):
// step = max(R / 32, 50), then step, 3 step, 7 step, ... until doubling would
// reach R, then R. Writes at most `capacity` radii; returns their number.
int tmq_dal_near_radii(int32_t limit, int32_t* radii, int capacity);

// Nearest roads to (x, y) within `limit` metres with a growing radius.
// *count: capacity in, results out; the list is cleared first and sorted by
// distance. 0 when at least one road was found, else 1.
int tmq_dal_find_nearest_road(int32_t x, int32_t y, int32_t limit, int32_t* count, TmqNearRoad* list);
// One pass with radius `radius` in map units over the level-1 road cells:
// adds roads to the list holding `held` of `capacity` entries; the number added.
int32_t tmq_dal_find_nearest_road_once(int32_t x, int32_t y, int32_t radius, int named_only, TmqNearRoad* list,
                                       int32_t held, int32_t capacity);

// Nearest link of the level's cells within d map units, trying d/32, d/16,
// ... d: 0 with the link and cell, else the last pass's status (1, 208, 210);
// the outputs are -1 when none.
int tmq_dal_find_link_near(int level, int32_t x, int32_t y, int32_t d, int16_t* link, int32_t* cell);

// Which links a nearest-link search considers. The plain search fetches road
// cells and, failing that, road-record cells, and leaves out links whose
// network value is 2 or 4; a filtered one fetches road cells only and offers
// each candidate's 12-byte network entry to `accept` (a link without one is
// skipped).
struct TmqNearLinkRule {
  bool road_cells_only;
  bool network_value_rule;
  int (*accept)(const void* context, const uint8_t* network_entry);
  const void* context;
};
int tmq_dal_find_link_near_by_rule(int level, int32_t x, int32_t y, int32_t d, const TmqNearLinkRule* rule,
                                   int16_t* link, int32_t* cell);
int tmq_dal_find_link_near_by_rule_once(int level, int32_t x, int32_t y, int32_t radius, const TmqNearLinkRule* rule,
                                        int16_t* link, int32_t* cell, int* kind);
// One radius: 0 found within the limit, 1 not found or beyond it, 208 no
// memory, 210 negative radius. kind: 0 ordinary, 1 or 2 a marked road taken as
// fallback (2 when nearer than 10 metres). Outputs -1 (kind 0) unless 0.
int tmq_dal_find_link_near_once(int level, int32_t x, int32_t y, int32_t radius, int16_t* link, int32_t* cell,
                                int* kind);

// The points on the nearest marked road (first) and ordinary road (second)
// with a growing radius up to `limit` metres; both start as (x, y). 0 when a
// road was found, else 1.
int tmq_dal_find_nearest_road_point(int32_t x, int32_t y, int32_t limit, int32_t* kind, int32_t* first_x,
                                    int32_t* first_y, int32_t* second_x, int32_t* second_y);
// One radius in map units: the pair (first point on the marked road, second on
// the ordinary one) and the link numbers of the two roads (-1 when none).
// 0 found, 1 not found, 208 no memory, 210 negative radius.
int tmq_dal_find_road_points_once(int32_t x, int32_t y, int32_t radius, TmqRoadPointPair* pair, int32_t* marked_link,
                                  int32_t* ordinary_link);

// Point records (request kind 8, group code 12) within `radius` metres
// (clamped to 1..10000), sorted by distance: their number, or -1 when the cell
// list cannot be allocated.
int32_t tmq_dal_find_records_near(int32_t x, int32_t y, int32_t radius, TmqNearRecord* list, int32_t capacity);

// Insertion place of a distance in a list sorted by distance (after equal ones).
int32_t tmq_dal_near_insert_pos(int32_t distance, const TmqNearRoad* list, int32_t count);
int32_t tmq_dal_near_insert_pos(int32_t distance, const TmqNearRecord* list, int32_t count);

// Links of the level-1 road cells (at most 16) over the square x +- h, y +- h
// whose boxes meet it, with their level code; stops at the capacity. 0, or 210
// for a bad argument.
int tmq_dal_find_links_in_box(int32_t x, int32_t y, int32_t h, int32_t capacity, int32_t* count, TmqLinkRef* list);

// Number and total size of the level's network blocks (block code 3) over the
// rectangle. 0; 210 another level or an empty rectangle; 211 no cell covers it;
// 205 no data set; the lock status.
int tmq_dal_list_cells_ex(int level, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t* total_size,
                          int32_t* cell_count);

// |x1 - x2| + |y1 - y2| (32-bit wrap-around).
int32_t tmq_dal_manhattan(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The point 100 map units from P, which lies on the segment A-B, towards the
// end of the segment farther from P (Manhattan measure).
void tmq_dal_offset_toward(int32_t px, int32_t py, int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t* x,
                           int32_t* y);
