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

// Group-table entry: its record count and the offset of its first record.
inline constexpr size_t kGroupEntrySize = 20;
inline constexpr size_t kGroupId = 0;       // int32
inline constexpr size_t kGroupCode = 4;     // int16 (5: road records)
inline constexpr size_t kGroupRecords = 8;  // int32
inline constexpr size_t kGroupFirst = 16;   // int32

}  // namespace cell_block
