// Vehicle and time restrictions of links, read from the truck and time
// records a routing cell can carry: dimension limits against the vehicle's
// values, vehicle-match items, condition groups and date windows of time
// items.
//
// Truck record (32 bytes, the road-event record of the road-event readers):
// link number, item count, special-entry count, condition-group count, four
// dimension limits, and the offset (from the sub-layer block's start) and
// size of its data. The data holds a 32-byte head, the items (16 bytes each)
// from byte 32, the special entries (32 bytes each), then the condition
// groups (32 bytes each: unit count at 10, offset of the group's units from
// the data's start at 12); a group's units are items too. Items are 16
// bytes: word 0 bits 0-2 the kind (1 vehicle match, 2 date window, 4 value
// limit), word 1 the match bits or the date window, word 2 the restriction
// code of a time item; a value-limit item holds its limit at byte 6. Time
// record (the item slot of the road-event table's layer-42 blocks): link
// index, size and offset of its body; the body holds its kind-2 item 32
// bytes in.
//
// Dates are full years (2026), months and days; a window stores its years as
// the offset from 2000.
#pragma once

#include <cstdint>

#include "util/byte_io.h"

namespace truck_record {
inline constexpr int32_t kSize = 32;
inline constexpr int32_t kLink = 0;          // i16
inline constexpr int32_t kItemCount = 4;     // i8
inline constexpr int32_t kSpecialCount = 5;  // i8
inline constexpr int32_t kGroupCount = 6;    // i8
inline constexpr int32_t kLimits = 8;        // four i16
inline constexpr int32_t kData = 24;         // i32 offset of the data from the block's start
inline constexpr int32_t kDataSize = 28;     // i16, 1..8192
inline constexpr int32_t kDataMax = 8192;
}  // namespace truck_record

// The data of a truck record.
namespace truck_data {
inline constexpr int32_t kItems = 32;
inline constexpr int32_t kSpecialSize = 32;
inline constexpr int32_t kGroupSize = 32;
inline constexpr int32_t kGroupUnitCount = 10;  // i16
inline constexpr int32_t kGroupUnits = 12;      // i32 offset from the data's start
}  // namespace truck_data

// A restriction entry of the data (32 bytes): the link it bars (cell id,
// link number), how many links of the junction come before it, and when it
// holds: kind 1 for the vehicles a vehicle-match word names, kind 2 when a
// condition group of the record (by number from 0) holds.
namespace truck_special {
inline constexpr int32_t kCell = 0;         // u32
inline constexpr int32_t kLink = 4;         // u16
inline constexpr int32_t kCount = 6;        // i16
inline constexpr int32_t kKind = 8;         // u32
inline constexpr int32_t kMatchBits = 12;   // u32, kind 1
inline constexpr int32_t kGroupNumber = 16;  // i16, kind 2
inline constexpr uint32_t kMatch = 1, kGroup = 2;
}  // namespace truck_special

// The code of a link barred by one of its condition groups.
inline constexpr int32_t kRpTruckGroupCode = 0x10;

namespace restriction_item {
inline constexpr int32_t kSize = 16;
inline constexpr int32_t kKindWord = 0;
inline constexpr int32_t kWord1 = 4;
inline constexpr int32_t kWord2 = 8;
inline constexpr int32_t kValueLimit = 6;  // i16 of a value-limit item
inline constexpr uint32_t kVehicleMatch = 1, kDateWindow = 2, kValueLimitKind = 4;
}  // namespace restriction_item

namespace time_record {
inline constexpr int32_t kSize = 32;
inline constexpr int32_t kLink = 0;        // i16
inline constexpr int32_t kBodySize = 2;    // i16, 1..8192
inline constexpr int32_t kBodyOffset = 4;  // i32
inline constexpr int32_t kItemInBody = 32;
}  // namespace time_record

// Time-item codes that bar a link until the window's end date.
inline constexpr uint32_t kRpTimeUntilEnd1 = 8000002, kRpTimeUntilEnd2 = 8000003;

// The vehicle as the restriction tests read it: four dimension values (the
// planner's ×100 values), vehicle flags and vehicle kind.
struct TmqRpVehicleValues {
  int16_t value[4] = {};
  uint32_t flags = 0;
  uint16_t kind = 0;
};

struct TmqRpDate {
  int32_t year = 0, month = 0, day = 0;
  bool valid() const { return year != 0 && month != 0 && day != 0; }
};

// Limit code bits of a truck record against the vehicle: 2 value 3 (height)
// at or above limit 3, 0x80/0x100/0x200 values 1/2/4 at or above their limits;
// a limit or value of 0 never bars. `stop_at_first` returns the first code
// found; restriction options holding all bits of the road's mask skip checks.
int32_t tmq_rp_DimensionLimits(const ByteSpan& record, int32_t road_class, bool stop_at_first,
                               const TmqRpVehicleValues& v, uint32_t options);
// Whether a vehicle-match item's word 1 applies to the vehicle.
bool tmq_rp_VehicleMatch(uint32_t item_word1, const TmqRpVehicleValues& v);
// Whether a date lies in a window (bounds inclusive).
bool tmq_rp_DateInWindow(uint32_t window, const TmqRpDate& date);
// Whether the date comes before the window's end date.
bool tmq_rp_DateBeforeEnd(uint32_t window, const TmqRpDate& date);
// Non-zero when the truck may not use the link of the record: the dimension
// code, 1 for restriction options bit 1, 8 when a vehicle-match item
// applies, kRpTruckGroupCode when all units of a condition group hold
// (vehicle match, value limit against value 3, the date inside the window).
// `block` is the sub-layer block the record's data offset points into; data
// or items outside it are not read.
int32_t tmq_rp_TruckRestricted(const ByteSpan& record, const ByteSpan& block, int32_t road_class,
                               const TmqRpVehicleValues& v, uint32_t options, const TmqRpDate& date = {});
// The data of a truck record in its block, or an empty span.
ByteSpan tmq_rp_TruckData(const ByteSpan& record, const ByteSpan& block);
// A restriction entry as the search keeps it while it passes a junction of
// special links: the cell id and a word (bits 0-15 link number, 16-29 the
// links before it, 30-31 the kind).
struct TmqRpRestrictionEntry {
  uint32_t cell = 0, word = 0;
};
inline constexpr int32_t kRpMaxRestrictionEntries = 32;
// The restriction entries of a truck record that hold for the vehicle on the
// date, at most `capacity` into `out`; the number written.
int32_t tmq_rp_CollectSpecialEntries(const ByteSpan& record, const ByteSpan& block, const TmqRpVehicleValues& v,
                                     const TmqRpDate& date, TmqRpRestrictionEntry* out, int32_t capacity);
// Whether one of the entries names the link.
bool tmq_rp_EntriesName(const TmqRpRestrictionEntry* entries, int32_t count, uint32_t cell_id, int32_t link);
// Whether a time item (16 bytes) bars the link on the date: codes 8000002 and
// 8000003 bar without a valid date or before the window's end; others bar
// inside the window when the date is valid and the time flag set.
bool tmq_rp_TimeRestricted(const ByteSpan& item, const TmqRpDate& date, bool time_flag);
// The kind-2 item of a time record in its sub-layer block, or an empty span.
ByteSpan tmq_rp_TimeItem(const ByteSpan& record, const ByteSpan& block);
