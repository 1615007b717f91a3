// Byte layout of a route data file ("<stem>_<f>_<g>[_<form>].qvd"), one
// namespace per record with its size and field offsets, little-endian.
//
//   file header (100 bytes, not interpreted)
//   directory header (60 bytes): presence word, one bit per item type
//   item directory: 12 bytes per present item (bit 8 has no entry)
//   items: a 24-byte item header, then the item's bytes
#pragma once

#include <cstdint>

namespace route_file {
inline constexpr int kHeaderSize = 100;
inline constexpr int kDirectoryHeaderSize = 60;
inline constexpr int kDirectoryStart = kHeaderSize + kDirectoryHeaderSize;
inline constexpr int kMaxDirectoryEntries = 16;
// Bits of the presence word that have a directory entry: 0-7, 9-13 and 31.
inline constexpr uint32_t kEntryBits = 0x80003EFFu;
}  // namespace route_file

namespace route_dir_header {
inline constexpr int kPresence = 0;  // uint32
}  // namespace route_dir_header

namespace route_dir_entry {
inline constexpr int kSize = 12;
inline constexpr int kCode = 0;    // uint32 item code
inline constexpr int kOffset = 4;  // uint32, from the end of the file header
inline constexpr int kLength = 8;  // uint32
}  // namespace route_dir_entry

namespace route_item_header {
inline constexpr int kSize = 24;
inline constexpr int kKind = 4;   // uint32
inline constexpr int kBytes = 16;  // uint32: size of what follows the header
}  // namespace route_item_header

// Route item (kind 1): after the item header, the route header, the segment
// records and the links of all segments in segment order.
namespace route_item {
inline constexpr uint32_t kKind = 1;
inline constexpr int kHeadSize = 16;
inline constexpr int kSegmentCount = 0;  // int16
inline constexpr int kValue = 2;         // uint16
inline constexpr int kWord1 = 4;         // uint32
inline constexpr int kWord2 = 8;         // uint32
inline constexpr int kSegmentSize = 72;
inline constexpr int kSegmentNodeWord = 64;  // uint32: top 14 bits the segment's link count
inline constexpr int kLinkSize = 24;
}  // namespace route_item

// Shape item (kind 2): a 48-byte header (the item header and the six words
// copied into the catalogue), L link entries, R item records, R item
// descriptions, then the point and name areas, whose offsets count from the
// start of the item.
namespace shape_item {
inline constexpr uint32_t kKind = 2;
inline constexpr int kHeaderSize = 48;
inline constexpr int kWordsStart = 24;   // the six words copied into the catalogue
inline constexpr int kPointFormat = 24;  // uint16: 1 = 12-byte points, else 8-byte points
inline constexpr int kLinkCount = 26;    // uint16
inline constexpr int kItemCount = 28;    // uint16
inline constexpr int kPointArea = 40;    // uint32
inline constexpr int kNameArea = 44;     // uint32
inline constexpr int kLinkEntrySize = 8;
inline constexpr int kLinkRecordCount = 0;  // uint16
inline constexpr int kLinkNumber = 2;       // uint16
inline constexpr int kRecordSize = 12;
inline constexpr int kDescriptionSize = 20;
inline constexpr int kDescFlags = 0;       // uint32
inline constexpr int kDescFirstPoint = 4;  // uint32: index of the item's first point in the point area
inline constexpr int kDescNameOffset = 8;  // uint32: in the name area
inline constexpr int kDescPointWord = 12;  // uint32: low 10 bits the item's point count
inline constexpr int kDescNameBytes = 16;  // uint32: length of the UTF-16 name in bytes
inline constexpr uint32_t kPointCountMask = 0x3FF;
inline constexpr uint16_t kWidePoints = 1;
inline constexpr int kWidePointSize = 12;
inline constexpr int kPointSize = 8;
}  // namespace shape_item
