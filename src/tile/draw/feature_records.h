// Field layout of the map records the feature passes read (roads, area and line
// shapes, POIs, point features, marks) and the bounds-checked accessors over the
// current record of a cell cursor. Every field is read through a ByteSpan that
// ends with the block holding it, so a damaged cell yields "absent", never a read
// outside its block.
#pragma once

#include <cstdint>

#include "dal/data_path.h"
#include "util/byte_io.h"

namespace road_record {
inline constexpr int kPointCount = 2;     // signed 16-bit
inline constexpr int kBox = 4;            // 4 x unsigned 16-bit: min u, min v, max u, max v
inline constexpr int kFlags = 12;         // unsigned 32-bit
inline constexpr int kFirstPoint = 16;    // signed 32-bit, in points of the cell's point pool
inline constexpr int kNameOffset = 20;    // unsigned 16-bit into the text pool, 0xFFFF none
inline constexpr int kAttrOffset = 22;    // unsigned 16-bit into the text pool (kind 5), 0xFFFF none
inline constexpr int kAttrOffset17 = 24;  // signed 32-bit into the text pool (kind 17), -1 none
inline constexpr int kLevelFlags = 28;    // unsigned 16-bit (kind 17)
inline constexpr int kStartLevel = 30;    // signed 8-bit (kind 17)
inline constexpr int kEndLevel = 31;      // signed 8-bit (kind 17)
inline constexpr int kSizeKind5 = 24;
inline constexpr int kSizeKind17 = 32;
}  // namespace road_record

namespace shape_record {              // area and line records of the area layers
inline constexpr int kCountWord = 0;  // bits 0-15 points, 16-19 band, 20 band flag
inline constexpr int kBox = 4;
inline constexpr int kClass = 12;       // layer 21
inline constexpr int kBandSwitch = 20;  // layer 21
inline constexpr int kPointsLayer0 = 12;
inline constexpr int kPointsLayer21 = 24;
}  // namespace shape_record

namespace poi_record {  // group kind 4
inline constexpr int kClass = 0;
inline constexpr int kU = 4;
inline constexpr int kV = 6;
inline constexpr int kNameBytes = 8;  // signed 16-bit
inline constexpr int kNameElsewhere = 10;
inline constexpr int kName = 12;
}  // namespace poi_record

namespace point_record {  // group kind 11 of layer 3
inline constexpr int kClass = 0;
inline constexpr int kX = 4;
inline constexpr int kY = 8;
inline constexpr int kTextBase = 16;   // signed 32-bit
inline constexpr int kTextDelta = 24;  // signed 16-bit
inline constexpr int kSize = 40;
}  // namespace point_record

namespace mark_record {  // group kind 12 of layer 8
inline constexpr int kFlags = 0;
inline constexpr int kX = 4;
inline constexpr int kY = 8;
inline constexpr int kSize = 24;
}  // namespace mark_record

// Symbol record of map layer 47 (28 bytes). The first word, the entry number at 8
// (the 16-bit value), the chain length at 11 and the next record at 12 are the
// chain fields the data engine reads. The symbol position is the first free pair
// of 16-bit fields behind the chain fields, cell-relative like the u, v of the
// other point records.
namespace symbol_record {
inline constexpr int kSymbolId = 4;  // signed 32-bit
inline constexpr int kValue = 8;     // 16-bit
inline constexpr int kByte = 10;     // signed 8-bit
inline constexpr int kU = 16;        // unsigned 16-bit
inline constexpr int kV = 18;        // unsigned 16-bit
inline constexpr int kSize = 28;
}  // namespace symbol_record

inline constexpr int32_t kMaxFeaturePoints = 2002;

// The block of the cell that holds p (main, second, third or layer-47 block).
ByteSpan tmq_tile_CellBlockOf(const TmqDalCell* cell, const uint8_t* p);
// The current record of the cursor, up to the end of its block (empty when none).
ByteSpan tmq_tile_CurrentRecord(const TmqDalCell* cell);
// count points of the cell's point pool from point index first, when they lie in
// their block; null otherwise.
const uint8_t* tmq_tile_PoolPoints(const TmqDalCell* cell, int64_t first, int64_t count);
// The map rectangle of a record's cell-relative box (min x, min y, max x, max y).
void tmq_tile_TransformRect(const TmqDalCell* cell, ByteSpan record, int boxOffset, int32_t out[4]);
// Copies a zero-terminated UTF-16 text of at most maxChars from the text pool at a
// byte offset into out, which holds maxChars + 1 (terminated); the characters
// copied, 0 when it is outside the pool's block.
int32_t tmq_tile_CopyPoolText(const TmqDalCell* cell, int64_t byteOffset, char16_t* out, int32_t maxChars);
