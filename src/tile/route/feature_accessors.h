// The name, attribute text and road number of the record under a cell's
// record cursor (road records of kinds 5 and 17).
#pragma once

#include <cstdint>

struct TmqDalCell;

// The UTF-16 name in the cell's text pool, or null.
const char16_t* tmq_tile_GetFeatureName(const TmqDalCell* cell);
// The name copied into out (at most capacity - 1 units, never past the end of
// its pool) and terminated; the units copied, 0 without a name.
int tmq_tile_CopyFeatureName(const TmqDalCell* cell, char16_t* out, int capacity);
// The UTF-16 attribute text in the cell's text pool, or null.
const char16_t* tmq_tile_GetFeatureAttrText(const TmqDalCell* cell);
// The "RouteNo=" value of the attribute text (between "[" and "]") into the
// buffer of *size bytes; *size receives the bytes copied. 0, 205 when the
// record has no road number, 210 without room.
int32_t tmq_tile_GetFeatureRouteNo(const TmqDalCell* cell, char16_t* buffer, int32_t* size);

// The block sub-kind of kind-7 map data a pass queries: the newer one when the
// data set flags it available and has its table (or no main map table), else
// the classic one. Point features: 22 or 1; area features: 21 or 0; the map
// layers: 23 or 2.
int32_t tmq_tile_MapDataReady();
int32_t tmq_tile_MapDataReady4();
int32_t tmq_tile_MapDataReady3();
// The matched position's three override bytes (point, area, layer checks): a
// non-zero byte forces the classic sub-kind. Null clears them.
void tmq_tile_SetMapDataOverrides(const uint8_t overrides[3]);
