// The nearest named point around a map position: the named point records of data
// layer 1 (then layer 2) within a radius in metres, nearest first by a search
// rectangle that shrinks around the query point as closer names are found.
#pragma once

#include <cstdint>

#include "util/byte_io.h"

struct TmqDalCell;

// Named point record (groups of type 4): 16-bit cell point and the name.
inline constexpr int32_t kNamedPointU = 4;
inline constexpr int32_t kNamedPointV = 6;
inline constexpr int32_t kNamedPointNameBytes = 8;
inline constexpr int32_t kNamedPointName = 12;
inline constexpr int16_t kNamedPointGroupType = 4;
inline constexpr int32_t kNearestNameMaxRadius = 29000;  // metres
inline constexpr int32_t kNearestNameCells = 100;
inline constexpr int32_t kNearestNameNoDistance = 0x7F7F7F7F;

// Where the cells and their named point records come from (null members: the data engine).
struct TmqNamedPointSource {
  int (*listCells)(void* user, int layer, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t* ids,
                   int32_t capacity, int32_t* count) = nullptr;
  int (*cellRect)(void* user, int32_t id, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) = nullptr;
  int (*openCell)(void* user, int32_t id, int layer, TmqDalCell* cell) = nullptr;
  void (*closeCell)(void* user, TmqDalCell* cell) = nullptr;
  // Offset (from cell->data) of the cell's next named point record, -1 at the end;
  // *cursor starts at 0.
  int32_t (*nextRecord)(void* user, TmqDalCell* cell, int32_t* cursor) = nullptr;
  void* user = nullptr;
};

// Reads a named point record at `offset` of the block: its point and its name,
// cut to fit nameBytes bytes with a terminator. False when the record or its name
// leaves the block or the name length is negative.
bool tmq_tile_ReadNamedPoint(ByteSpan block, int64_t offset, uint16_t* u, uint16_t* v, char16_t* name,
                             int32_t nameBytes);
// 0 found, 1 not found, 208 without memory; outX, outY -1 when nothing is found.
int tmq_tile_FindNearestNameInLayer(const TmqNamedPointSource* source, int layer, int32_t x, int32_t y,
                                    int32_t radius, char16_t* name, int32_t nameBytes, int32_t* outX, int32_t* outY);
// Layer 1, then layer 2. 0 with the name; 210 for a radius outside 0..29000; 1 when
// neither layer has a named point in range; 208 without memory. outDistance (may be
// null) is the map-unit distance to the point found, else 0x7F7F7F7F.
int tmq_tile_FindNearestName(const TmqNamedPointSource* source, int32_t x, int32_t y, int32_t radius,
                             int32_t nameChars, char16_t* name, int32_t* outDistance);
