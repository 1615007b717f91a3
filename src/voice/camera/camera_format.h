// The camera table "CAMERA.QVD": field names of its two forms, shared by the
// engine's readers and the map compiler's writer. All numbers little-endian.
//
// Both forms begin with a 116-byte header. The grid form carries the text
// "CAMERA.QVD" at byte 24; the zone form begins with "Quelvard VAVidede" and
// carries the form version 201407 at byte 44.
//
// Grid form: a fixed grid over the region (map units, 1/3,600,000 degree);
// behind the header one row index of 500 cell offsets per grid row, then
// 24-byte cell blocks that name their records, then 36-byte camera records,
// each byte XOR-ed with the key (the low byte of the header's key word).
//
// Zone form: a grid with its own origin and cell size (header bytes 48-83),
// a cell offset table at byte 84, 12-byte cell headers, then per cell its
// point records (20 bytes), section records (36 bytes) and extra point
// records (20 bytes, never read); sections name their shape points.
#pragma once

#include <cstddef>
#include <cstdint>

namespace camera_file {

inline constexpr const char* kFileName = "CAMERA.QVD";
inline constexpr std::size_t kHeaderSize = 116;

// Header fields of the grid form.
namespace grid_header {
inline constexpr std::size_t kKeyWord = 0;
inline constexpr std::size_t kHeadingSelector = 8;  // 1: records use their first heading only
inline constexpr std::size_t kDataVersion = 12;
inline constexpr std::size_t kName = 24;  // "CAMERA.QVD", 10 bytes
inline constexpr std::size_t kNameLength = 10;
}  // namespace grid_header

// The fixed grid of the grid form.
inline constexpr int32_t kGridMinX = 266473600, kGridMaxX = 486767470;
inline constexpr int32_t kGridMinY = 65608100, kGridMaxY = 193106884;
inline constexpr int32_t kCellWidth = 464755, kCellHeight = 325252;
inline constexpr int32_t kRowEntries = 500;  // cell offsets per row index
inline constexpr std::size_t kRowEntrySize = 4;
inline constexpr std::size_t kRowIndexSize = kRowEntries * kRowEntrySize;
inline constexpr int32_t kGridRows = (kGridMaxY - kGridMinY) / kCellHeight + 1;
inline constexpr int32_t kGridColumns = (kGridMaxX - kGridMinX) / kCellWidth + 1;

// Cell block of the grid form.
namespace grid_cell {
inline constexpr std::size_t kSize = 24;
inline constexpr std::size_t kRecordsOffset = 16;
inline constexpr std::size_t kRecordCount = 20;
}  // namespace grid_cell

// Camera record of the grid form (after the XOR with the key).
namespace grid_record {
inline constexpr std::size_t kSize = 36;
inline constexpr std::size_t kId = 0;
inline constexpr std::size_t kSecondWord = 4;
inline constexpr std::size_t kFirstHeading = 8;
inline constexpr std::size_t kSecondHeading = 10;
inline constexpr std::size_t kLimit = 12;  // 24 bits
inline constexpr std::size_t kTruckLimit = 15;
inline constexpr std::size_t kKind = 16;
inline constexpr std::size_t kApproachX = 20, kApproachY = 24;
inline constexpr std::size_t kCameraX = 28, kCameraY = 32;
}  // namespace grid_record

// Header fields of the zone form.
inline constexpr const char* kZoneTag = "Quelvard VAVidede";
inline constexpr std::size_t kZoneTagLength = 17;
inline constexpr int32_t kZoneFormVersion = 201407;
namespace zone_header {
inline constexpr std::size_t kFormVersion = 44;
inline constexpr std::size_t kDataVersion = 48;
inline constexpr std::size_t kGridPartSize = 36;  // bytes 48..83, read once at opening
inline constexpr std::size_t kOriginX = 64, kOriginY = 68;
inline constexpr std::size_t kCellWidth = 72, kCellHeight = 76;
inline constexpr std::size_t kColumns = 80;  // signed 16-bit
inline constexpr std::size_t kCellTable = 84;
inline constexpr std::size_t kCellEntrySize = 4;
}  // namespace zone_header

// Cell header of the zone form.
namespace zone_cell {
inline constexpr std::size_t kSize = 12;
inline constexpr std::size_t kCounts = 0;    // bits 0-17 point records, 18-31 extra point records
inline constexpr std::size_t kSections = 4;  // low byte
inline constexpr std::size_t kRecords = 8;
inline constexpr uint32_t kPointMask = (1u << 18) - 1;
inline constexpr int kExtraShift = 18;
}  // namespace zone_cell

// Point record of the zone form: five words of bit fields.
namespace zone_point {
inline constexpr std::size_t kSize = 20;
inline constexpr std::size_t kId = 0, kApproachX = 4, kApproachY = 8, kCameraX = 12, kCameraY = 16;
}  // namespace zone_point

// Section record of the zone form.
namespace zone_section {
inline constexpr std::size_t kSize = 36;
inline constexpr std::size_t kId = 0, kApproachX = 4, kApproachY = 8, kStartX = 12, kStartY = 16;
inline constexpr std::size_t kEndX = 20, kEndY = 24, kLengthPoints = 28, kShapeOffset = 32;
}  // namespace zone_section
inline constexpr std::size_t kShapePointSize = 8;
inline constexpr std::size_t kShapePointX = 0, kShapePointY = 4;

// Bit fields of the zone records.
inline constexpr uint32_t kOffsetMask = (1u << 20) - 1;
inline constexpr uint32_t kPlusBit = 1u << 20;       // point approach x/y, section approach y
inline constexpr uint32_t kSectionPlusX = 1u << 29;  // section approach x
inline constexpr int kTravelHeadingShift = 21;       // point approach x word, 9 bits
inline constexpr int kSectionHeadingShift = 20;      // section approach x word, 9 bits
inline constexpr int kLimitShift = 21;               // approach y word, 8 bits
inline constexpr int kKindShift = 20;                // camera x word, 6 bits
inline constexpr int kTruckShift = 26;               // camera x word, 6 bits
inline constexpr int kCameraHeadingShift = 20;       // camera y word, 9 bits
inline constexpr int kShapeCountShift = 20;          // section length word, 12 bits

// Camera kinds the compiler writes (the phrase of kind k is phrase k + 272).
inline constexpr int32_t kKindRedLight = 1;
inline constexpr int32_t kKindSpeed = 2;
inline constexpr int32_t kKindIntervalSection = 4;

}  // namespace camera_file
