// Field layout of the public-transit files: the data file "ptdata.qvd" (a
// header and the city directory) and the city files (a city block of table
// offsets, counts and record sizes, and the tables it names). Every integer is
// little-endian, every text UTF-16LE unless said otherwise. The transit tool
// writes these files and the transit module reads them, both by these names.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bus_file {
inline constexpr const char* kDataFileName = "ptdata.qvd";
inline constexpr size_t kHeaderSize = 160;
inline constexpr size_t kCityCount = 148;        // int32
inline constexpr size_t kDirectoryOffset = 152;  // int32
}  // namespace bus_file

namespace bus_city_entry {
inline constexpr size_t kSize = 84;
inline constexpr size_t kId = 0;         // int32
inline constexpr size_t kBlockBase = 4;  // int32, inside the city file
inline constexpr size_t kName = 12;      // 20 UTF-16 units, zero-padded
inline constexpr int kNameUnits = 20;
inline constexpr size_t kFileName = 52;  // 32 bytes, 8-bit, zero-terminated
inline constexpr size_t kFileNameSize = 32;
}  // namespace bus_city_entry

// The city block; every offset in it is relative to the block base.
namespace bus_block {
inline constexpr size_t kSize = 280;
inline constexpr size_t kLineCount = 152;      // uint16
inline constexpr size_t kStopCount = 154;      // uint16
inline constexpr size_t kPlatformCount = 156;  // uint16
inline constexpr size_t kSegmentCount = 160;   // int32
inline constexpr size_t kPlaceCount = 166;     // uint16
inline constexpr size_t kHoursCount = 168;     // uint16
inline constexpr size_t kLines = 172;
inline constexpr size_t kLineAttrs = 176;
inline constexpr size_t kSegmentRefs = 180;
inline constexpr size_t kSegments = 184;
inline constexpr size_t kStops = 188;
inline constexpr size_t kStopNames = 192;
inline constexpr size_t kPlatforms = 196;
inline constexpr size_t kPlatformNames = 200;
inline constexpr size_t kLineNames = 204;
inline constexpr size_t kShapes = 212;
inline constexpr size_t kIndexLists = 216;
inline constexpr size_t kStopRefs = 220;
inline constexpr size_t kAreas = 224;
inline constexpr size_t kPlaces = 228;
inline constexpr size_t kHours = 232;
inline constexpr size_t kStopIds = 244;
inline constexpr size_t kPlatformIds = 248;
inline constexpr size_t kLineIds = 252;
inline constexpr size_t kStopSize = 256;  // int16 record sizes (strides)
inline constexpr size_t kPlatformSize = 258;
inline constexpr size_t kLineSize = 260;
inline constexpr size_t kLineAttrSize = 264;
inline constexpr size_t kSegmentSize = 266;
inline constexpr size_t kAreaSize = 268;
inline constexpr size_t kPlaceSize = 270;
inline constexpr size_t kHoursSize = 272;
}  // namespace bus_block

namespace bus_stop {
inline constexpr size_t kSize = 96;  // at least
inline constexpr size_t kId = 0;     // int32
inline constexpr size_t kKind = 4;   // int16; -1 and -2 are never offered
inline constexpr size_t kLinkedCount = 6;    // int8, at most 8
inline constexpr size_t kPlatformCount = 7;  // int8, at most 32
inline constexpr size_t kLinked = 8;         // 8 x uint16 stop indexes
inline constexpr size_t kPlatforms = 24;     // 32 x uint16 platform indexes
inline constexpr size_t kX = 88, kY = 92;    // int32 map units
inline constexpr int kMaxLinked = 8, kMaxPlatforms = 32;
}  // namespace bus_stop

namespace bus_platform {
inline constexpr size_t kSize = 20;
inline constexpr size_t kId = 0;         // int32
inline constexpr size_t kStop = 4;       // uint16
inline constexpr size_t kLineCount = 6;  // int16, at most 128 used
inline constexpr size_t kValue1 = 8, kValue2 = 12;  // int32, handed out
inline constexpr size_t kLineList = 16;  // int32 byte offset in the index-list pool
inline constexpr int kMaxLines = 128;
}  // namespace bus_platform

namespace bus_line {
inline constexpr size_t kSize = 16;
inline constexpr size_t kId = 0;                // int32
inline constexpr size_t kSegmentRefCount = 4;   // int16
inline constexpr size_t kStopRefCount = 6;      // int16
inline constexpr size_t kSegmentRefOffset = 8;  // int32 in the segment-reference pool
inline constexpr size_t kStopRefOffset = 12;    // int32 in the stop-reference pool
}  // namespace bus_line

namespace bus_line_attr {
inline constexpr size_t kSize = 24;
inline constexpr size_t kKind = 8;   // uint16
inline constexpr size_t kHours = 10;  // int16 service-hours index; 0: none
}  // namespace bus_line_attr

namespace bus_segment_ref {
inline constexpr size_t kSize = 8;
inline constexpr size_t kSegment = 0;    // int32
inline constexpr size_t kDirection = 4;  // int16; non-zero: first stop to second
}  // namespace bus_segment_ref

namespace bus_stop_ref {
inline constexpr size_t kSize = 20;
inline constexpr size_t kStop = 0;       // uint16
inline constexpr size_t kPlatform = 2;   // uint16
inline constexpr size_t kInService = 4;  // uint16; 0: skipped
inline constexpr size_t kOrdinal = 6;    // int16
inline constexpr size_t kDistance = 8;   // int32 metres from the first stop
}  // namespace bus_stop_ref

namespace bus_segment {
inline constexpr size_t kSize = 12;
inline constexpr size_t kFirstStop = 0, kSecondStop = 2;  // uint16
inline constexpr size_t kHaltsFirst = 4, kHaltsSecond = 5;  // uint8
inline constexpr size_t kPointCount = 6;   // uint16
inline constexpr size_t kPointOffset = 8;  // int32 in the shape pool
inline constexpr size_t kPointSize = 8;    // a shape point: int32 x, int32 y
inline constexpr size_t kPointX = 0, kPointY = 4;
}  // namespace bus_segment

namespace bus_hours {
inline constexpr size_t kSize = 4;
inline constexpr size_t kFirst = 0, kLast = 2;  // uint16 minutes of the day
// A line without a service-hours record runs from 05:00 to midnight.
inline constexpr int32_t kDefaultFirst = 300, kDefaultLast = 1440;
}  // namespace bus_hours

namespace bus_id_entry {
inline constexpr size_t kSize = 8;
inline constexpr size_t kId = 0;     // int32, ascending
inline constexpr size_t kIndex = 4;  // int16 record index
}  // namespace bus_id_entry

namespace bus_name_entry {
inline constexpr size_t kSize = 8;
inline constexpr size_t kOffset = 0;  // int32 after the index
inline constexpr size_t kLength = 4;  // int32 bytes, no terminator
inline constexpr int32_t kMaxBytes = 78;
}  // namespace bus_name_entry

namespace bus_area {
inline constexpr size_t kSize = 52;
inline constexpr size_t kValue = 2;   // int16
inline constexpr size_t kText = 4;    // 32 bytes
inline constexpr size_t kValues = 36;  // 4 x int32
}  // namespace bus_area

namespace bus_place {
inline constexpr size_t kSize = 332;
inline constexpr size_t kArea = 0;   // int16
inline constexpr size_t kIndex = 2;  // int16
inline constexpr size_t kName = 4;   // 64 UTF-16 units, zero-terminated in the field
inline constexpr int kNameUnits = 64;
inline constexpr size_t kValues = 132;  // 4 x int16
inline constexpr size_t kText1 = 140, kText1Size = 32;
inline constexpr size_t kText2 = 172, kText2Size = 128;
inline constexpr size_t kText3 = 300, kText3Size = 32;
}  // namespace bus_place

// The timetable of a city (optional): the trips of every line with their times
// at the line's stops and the service calendars that say on which days each
// trip runs. The city block's otherwise unused int32 at byte 208 holds the
// offset of its header from the block base; 0 means that the city has none.
namespace bus_timetable {
inline constexpr size_t kBlockField = 208;  // in the city block
inline constexpr size_t kSize = 20;
inline constexpr size_t kCalendarCount = 0;  // uint16
inline constexpr size_t kCalendars = 4;      // int32 offsets from the block base
inline constexpr size_t kExceptions = 8;
inline constexpr size_t kLineTrips = 12;     // one bus_line_trips entry per line
inline constexpr size_t kTrips = 16;         // the trip pool
// A trip's calendar index for a feed without calendars: it runs every day.
inline constexpr uint16_t kEveryDay = 0xFFFF;
}  // namespace bus_timetable

// A service calendar: the weekdays of a date range, and dates added or removed.
namespace bus_calendar {
inline constexpr size_t kSize = 20;
inline constexpr size_t kDays = 0;             // uint8: bit 0 Monday ... bit 6 Sunday
inline constexpr size_t kStart = 4;            // int32 yyyymmdd, first day
inline constexpr size_t kEnd = 8;              // int32 yyyymmdd, last day
inline constexpr size_t kExceptionCount = 12;  // uint16
inline constexpr size_t kFirstException = 16;  // int32 index in the exception pool
}  // namespace bus_calendar

namespace bus_exception {
inline constexpr size_t kSize = 8;
inline constexpr size_t kDate = 0;  // int32 yyyymmdd
inline constexpr size_t kType = 4;  // uint8: 1 service added on the date, 2 removed
inline constexpr uint8_t kAdded = 1, kRemoved = 2;
}  // namespace bus_exception

// The trips of one line, sorted by their first time.
namespace bus_line_trips {
inline constexpr size_t kSize = 8;
inline constexpr size_t kTripCount = 0;  // uint16
inline constexpr size_t kStopCount = 2;  // uint16: times per trip, one per stop reference of the line
inline constexpr size_t kFirstTrip = 4;  // int32 byte offset in the trip pool
}  // namespace bus_line_trips

// One trip: its calendar, then {arrival, departure} per stop reference.
namespace bus_trip {
inline constexpr size_t kCalendar = 0;  // uint16 calendar index, or bus_timetable::kEveryDay
inline constexpr size_t kTimes = 4;
inline constexpr size_t kTimeSize = 4;  // int16 arrival, int16 departure: minutes after the service day's
                                        // midnight (past 1440 after midnight); -1 where the trip does not call
inline constexpr size_t kArrival = 0, kDeparture = 2;
inline constexpr size_t size(size_t stops) { return kTimes + stops * kTimeSize; }
}  // namespace bus_trip
