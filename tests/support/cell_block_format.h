// Places of the fields of a cell block, as the block format describes them,
// for the test writers of blocks. Written from the format on its own (the
// engine's readers keep their own names), so writer and reader check each other.
#pragma once

#include <cstddef>

namespace cell_block {

// Block header (offsets from the block start).
inline constexpr size_t kHeaderSize = 52;
inline constexpr size_t kRect = 4;         // 4 x int32: x0, y0, x1, y1
inline constexpr size_t kItemTable = 28;   // int32 offset
inline constexpr size_t kPointArray = 32;  // int32 offset
inline constexpr size_t kTextArea = 36;    // int32 offset
inline constexpr size_t kGroupCount = 40;  // int16
inline constexpr size_t kItemCount = 42;   // int16
inline constexpr size_t kLayer = 44;       // uint8 layer code
inline constexpr size_t kExtended = 45;    // uint8, non-zero: the extended header follows
inline constexpr size_t kGroupTable = 46;  // int16 offset

// Extended header, kExtendedSize bytes from kExtendedAt.
inline constexpr size_t kExtendedAt = 52;
inline constexpr size_t kExtendedSize = 76;
inline constexpr size_t kExtFirstCount = kExtendedAt + 28;  // int16: the first table's count (links)
inline constexpr size_t kExtSecondTable = kExtendedAt + 4;  // int32 offset (network blocks: the node table)
inline constexpr size_t kExtThirdTable = kExtendedAt + 8;   // int32 offset (network blocks: the node-link table)
inline constexpr size_t kExtSecondCount = kExtendedAt + 30; // int16 (network blocks: the node count)
inline constexpr size_t kExtFirstValue = kExtendedAt + 48;  // int32, the first of four values kept as they are
inline constexpr size_t kTopologyTable = kExtendedAt;       // int32 offset of a topology block's table

// Group-table entry: its record count and the offset of its first record.
inline constexpr size_t kGroupEntrySize = 20;
inline constexpr size_t kGroupId = 0;       // int32
inline constexpr size_t kGroupCode = 4;     // int16 (5: road records)
inline constexpr size_t kGroupRecords = 8;  // int32
inline constexpr size_t kGroupFirst = 16;   // int32

// Sub-layer directory right behind the headers (layers 39, 42, 47): entry count, entry table.
inline constexpr size_t kSublayerDirSize = 20;
inline constexpr size_t kSublayerCount = 8;   // int32
inline constexpr size_t kSublayerTable = 16;  // int32 offset of the entries

// Chain record (layer 47), 28 bytes.
inline constexpr size_t kChainRecordSize = 28;
inline constexpr size_t kChainEntry = 8;    // int16 entry number
inline constexpr size_t kChainLength = 11;  // uint8
inline constexpr size_t kChainNext = 12;    // int32 number (from 1) of the next record, 0 at the end
inline constexpr size_t kChainValue = 20;   // uint8, handed out with the record

// Record with two optional parts (layer 43), 32 bytes.
inline constexpr size_t kPlusRecordSize = 32;
inline constexpr size_t kPlusFirstCount = 0;    // int16
inline constexpr size_t kPlusSecondCount = 2;   // int16
inline constexpr size_t kPlusFirstOffset = 16;  // int32, -1 when absent
inline constexpr size_t kPlusSecondOffset = 20; // int32, -1 when absent

// Display road record (layer 2), 24 bytes.
inline constexpr size_t kRoadRecordSize = 24;
inline constexpr size_t kRoadPointCount = 2;   // int16
inline constexpr size_t kRoadFirstPoint = 16;  // int32 index into the point array (4 bytes a point)

}  // namespace cell_block
