// Byte layout of the route record's flat forms (export buffer and route
// block): one namespace per record with its size and field offsets. All
// values little-endian.
#pragma once

#include <cstdint>

namespace route_head {
inline constexpr int kSize = 16;
inline constexpr int kSegmentCount = 0;  // int16
inline constexpr int kReserved2 = 2;     // int16
inline constexpr int kPlanFlags = 4;     // uint32
inline constexpr int kReserved8 = 8;     // uint32
inline constexpr int kSegments = 12;     // uint32, stale pointer word
}  // namespace route_head

namespace route_segment {
inline constexpr int kSize = 72;
inline constexpr int kStart = 0;            // 2 x int32
inline constexpr int kEnd = 8;              // 2 x int32
inline constexpr int kStartOnLink = 16;     // 2 x int32
inline constexpr int kStartShapeIndex = 24;
inline constexpr int kEndOnLink = 28;       // 2 x int32
inline constexpr int kEndShapeIndex = 36;
inline constexpr int kFirstLinkDriven = 40;
inline constexpr int kLastLinkDriven = 44;
inline constexpr int kReserved48 = 48;
inline constexpr int kStartNode = 52;       // 2 x int32
inline constexpr int kStartsAtNode = 60;    // uint8
inline constexpr int kLegFlags = 61;        // uint8
inline constexpr int kEndsAtNode = 62;      // uint8
inline constexpr int kReserved63 = 63;      // uint8
inline constexpr int kNodeWord = 64;        // uint32: start node id, leg state, link count
inline constexpr int kFirstLink = 68;       // uint32, stale pointer word
}  // namespace route_segment

namespace route_link {
inline constexpr int kSize = 24;
inline constexpr int kLinkIndex = 0;  // int16
inline constexpr int kNodeIndex = 2;  // int16
inline constexpr int kWord1 = 4;      // uint32
inline constexpr int kWord2 = 8;      // uint32
inline constexpr int kNode = 12;      // 2 x int32
inline constexpr int kCellId = 20;    // uint32
// Bits 5-31 of word 1 all zero: an entry without length, never stored.
inline constexpr uint32_t kLengthBits = 0xFFFFFFE0u;
}  // namespace route_link

namespace route_export {
inline constexpr uint32_t kMagic = 0x781B8795u;
inline constexpr int kHeaderSize = 20;
inline constexpr int kMagicWord = 0;
inline constexpr int kSizeWord = 4;
inline constexpr int kZero1 = 8;
inline constexpr int kEndOffset = 12;
inline constexpr int kZero2 = 16;
}  // namespace route_export

namespace route_block {
inline constexpr int kCountSize = 4;  // uint32 link count before each segment's entries
}  // namespace route_block
