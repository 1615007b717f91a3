// Label selection: at most one candidate group per label so that chosen groups
// do not conflict, giving way by priority where conflicts remain; the result
// stored in the label cache under the cell and view, and read back by kind.
#pragma once

#include <cstdint>

#include "tile/label/label_engine.h"

// The cached value: a 20-byte header, then the entries of the three lists.
// Entries: bits 0-11 record index, 12-14 kind, 15-18 display kind (point labels:
// the chosen position), bit 19 hidden (0 when stored).
struct TmqLabelResult {
  uint32_t pointOffset;  // byte offsets of the lists from the start of the value
  uint32_t lineOffset;
  uint32_t shieldOffset;
  uint16_t pointCount;
  uint16_t lineCount;
  uint16_t shieldCount;
  uint16_t reserved;
};
static_assert(sizeof(TmqLabelResult) == 20, "the cached result header is 20 bytes");

inline constexpr int kLabelCacheKeySize = 12;

int tmq_tile_SelectLabels(TmqLabelEngine* engine);
int tmq_tile_CompareConflicts(const TmqLabelEngine* engine, const int32_t* a, const int32_t* b);
int tmq_tile_CompareGroupIndex(void* context, const void* a, const void* b);

// The 12-byte key {cell id, view scale, rotation rounded down to 5, view mode bits 6-9}.
void tmq_tile_MakeLabelCacheKey(int32_t cellId, const TmqTileView* view, uint8_t key[kLabelCacheKeySize]);
// Stores an empty result for the key; false when the cache gives no room.
bool tmq_tile_StoreEmptyLabelResult(TmqLabelEngine* engine, int32_t cellId, const TmqTileView* view);
// The cached result of the cell and view (raised in the cache), or null.
const TmqLabelResult* tmq_tile_TouchLabelCell(TmqLabelEngine* engine, const TmqTileView* view, int32_t cellId);
// Opens the list of one kind (0 points, 1 lines, 2 shields) of the cached result; -1 when none is cached.
int tmq_tile_OpenLabelRefs(TmqLabelEngine* engine, int32_t cellId, const TmqTileView* view, int kind);
// 0 with the next entry of the opened list, -1 at its end.
int tmq_tile_NextLabelRef(TmqLabelEngine* engine, uint32_t* entry);
// Entry fields.
inline int tmq_label_EntryIndex(uint32_t e) { return static_cast<int>(e & 0xFFF); }
inline int tmq_label_EntryKind(uint32_t e) { return static_cast<int>((e >> 12) & 7); }
inline int tmq_label_EntryDisplayKind(uint32_t e) { return static_cast<int>((e >> 15) & 0xF); }
