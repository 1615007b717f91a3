// Readers of the display-road cells (request kind 12: shapes, names, road and
// branch numbers), of the road notices (kind 25) and of the lane records
// (kind 26).
//
// Road notice cell: records of 44 bytes in the record groups with group code
// 25: +0 x, +4 y (int32), +8 int32, +12 uint32, +16 int32 cell id of the road
// the notice lies on, +20 int16 road record number in that cell, +22 int8
// direction on that road (0 along, other against), +23 int8, +24 int32, +28
// int32, +32 int16, +34 uint16, +36 int32, +40 int16, +42 uint16 heading in
// degrees 1..360 (0: not stored). The unnamed fields are carried into the hit.
//
// Lane cell: record group 0 holds records of 32 bytes: +0 int16, +2 int16 node
// number at which the lanes apply, +4, +8, +12 int32, +16 int8 lane count, +17,
// +18, +19 uint8, +20 int32 offset of the lane data from the block start, +24
// uint8, +28, +29 int8, +30 int16 length of the lane data (1..240). Behind the
// group's records (count x 32 bytes from the first) lies an index of 8 bytes
// per link number k (at 8 x k): two int32 lane-record numbers (0 or less:
// none), one for each end of the link. Lane record m lies m x 32 bytes behind
// the group's first record. Lane data: a 32-bit word whose low 4 bits count
// the arrow bytes that follow it, then further lane bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dal/data_path/work_area.h"
#include "util/geo_types.h"

inline constexpr int kTmqNoticeRecordSize = 44;
inline constexpr int kTmqLaneRecordSize = 32;
inline constexpr int kTmqLaneDataMax = 240;

// One notice found by tmq_dal_find_notices.
struct TmqNoticeHit {
  int32_t x, y;
  int32_t value8;    // record +8
  int32_t value36;   // record +36
  int32_t value12;   // record +12 (uint32 in the record)
  int32_t road_cell; // record +16
  int16_t road_record;  // record +20
  int8_t direction;     // record +22
  int8_t value23;       // record +23
  int32_t value24, value28;
  int16_t value32;
  uint16_t value34;
  int16_t value40;
  uint16_t heading;  // degrees 1..360, 0 unknown
  int32_t distance;  // metres
  int32_t reserved[2];  // zero in search results (the guidance's 56-byte record)
};
static_assert(sizeof(TmqNoticeHit) == 56);

// Lane information of a link towards one of its nodes.
struct TmqLaneInfo {
  int32_t cell_id;
  int16_t value0;  // record +0
  int16_t node;    // record +2
  int32_t value12, value4, value8;
  int8_t lane_count;
  int8_t value29, value28;
  uint8_t value17, value18, value19, value24;
  uint8_t arrows[16];  // the arrow bytes, at most 15
  uint8_t data[kTmqLaneDataMax];
};

// ---- display roads (kind 12) ----
// Shape of road record `record`: *point_count holds the capacity on entry and
// the number of points decoded on return (both optional; without a buffer only
// the count advances). Returns the record's point count; 0 when the cell cannot
// be fetched or the number is outside 1..record count; -1 when no record
// describes that link.
int32_t tmq_dal_get_road_shape(int32_t cell_id, int32_t record, int32_t* point_count, TmqMapPoint* points);
// The UTF-16 name of a road record into buffer (capacity in bytes, cleared
// first); the copy stops at the name's terminator and always leaves room for
// one. 0; 210 record outside 1..record count; 205 no text area or no name; 1
// no record describes that link; the fetch status.
int tmq_dal_get_road_name(int32_t cell_id, int32_t record, char16_t* buffer, int32_t capacity);
// The same; *length holds the capacity in bytes and returns the bytes copied.
int tmq_dal_get_road_name_len(int32_t cell_id, int32_t record, char16_t* buffer, int32_t* length);
// The "RouteNo=" value of the record's attribute text: *length holds the
// capacity in bytes and returns the bytes copied; a value as long as the
// capacity or longer is cut to capacity - 2 bytes. 0; 205 no attribute text or
// no such key; 210 capacity below 1 or a bad record number; the fetch status.
int tmq_dal_get_road_number(int32_t cell_id, int32_t record, char16_t* buffer, int32_t* length);
// The "BranchNo=" value of an attribute text as a number of its digits (other
// characters skipped), or -1 when the key is missing.
int32_t tmq_dal_parse_branch_no(const char16_t* text);
// Decodes the points of the road record the cell's record iterator stands on
// (a group of code 5): *point_count capacity in, points written out. Returns
// the record's point count (0 when the iterator stands on no road record).
int32_t tmq_dal_decode_record_points(const TmqDalCell* cell, int32_t* point_count, TmqMapPoint* points);
// The UTF-16 attribute text of a road record, copied (terminated) into out of
// `units` code units; false when the record has none.
bool tmq_dal_road_attr_text(int32_t cell_id, int32_t record, char16_t* out, int32_t units);

// ---- road notices (kind 25) ----
// Notices within radius metres (clamped to 1..10000) of (x, y), nearest first.
// heading 0..360 switches the heading test on (tolerance 1..179 degrees): a
// notice counts when the bearing from the point to it lies within the
// tolerance of the heading, or when it lies within near_radius metres. *count
// holds the capacity on entry and the hits on return. 0; 210 a tolerance
// outside 1..179 with the heading test on; -1 the cell list cannot be allocated.
int tmq_dal_find_notices(int32_t x, int32_t y, int32_t radius, int32_t heading, int32_t tolerance,
                         int32_t near_radius, int32_t* count, TmqNoticeHit* hits);
// Position at which a hit of the given distance goes into a list sorted by
// distance (behind hits of equal distance).
int32_t tmq_dal_notice_insert_pos(const TmqNoticeHit* hits, int32_t count, int32_t distance);
// 1 when the bearing from A to B differs from heading by at most tolerance
// degrees (difference taken in -180..180), else 0.
int tmq_dal_bearing_within(int32_t heading, int32_t tolerance, int32_t ax, int32_t ay, int32_t bx, int32_t by);
// Heading (1..360) of the display road near (x, y), along (direction 0) or
// against it; 0 when the road has fewer than two points or no work buffer.
int32_t tmq_dal_road_bearing_at(int32_t x, int32_t y, int32_t direction, int32_t cell_id, int32_t record);

// ---- lanes (kind 26) ----
// Lane information of link `link` towards node `node`: 0; 210 link outside
// 1..link count; 1 no lane record of the link applies at that node; the fetch
// status. The record is cleared first.
int tmq_dal_get_lane_info(int32_t cell_id, int32_t link, int32_t node, TmqLaneInfo* info);
// Copies the arrow bytes of the lane data into the arrows field.
void tmq_dal_lane_arrows(TmqLaneInfo* info);
