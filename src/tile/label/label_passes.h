// Label collection passes of one cell in one view: the classic pass (with the
// labels of neighbouring cells as obstacles) and the newer pass (references
// inside the cell only), and the cached entry the label-pool code calls.
#pragma once

#include <cstdint>

#include "tile/label/label_engine.h"

inline constexpr int kLabelDataArriving = 216;

// 0 done (also with no label), 216 data still arriving, -1 failure.
int tmq_tile_CollectCellLabels(TmqLabelEngine* engine, const TmqTileView* view, int32_t cellId);
int tmq_tile_CollectCellLabels2(TmqLabelEngine* engine, const TmqTileView* view, int32_t cellId);
// Label-pool entry: 0 on a cache hit or a finished pass; 216 passed on; any
// other failure stores an empty result for the key and is returned.
// With the host's view-area switch the records near the view are labelled and
// the result is reused while later views stay inside the area it covers.
int tmq_tile_CacheCellLabels(TmqLabelEngine* engine, const TmqTileView* view, int32_t cellId);
// The area labelled for a view: its map rectangle grown by a quarter of its size each way.
TmqViewMapRect tmq_tile_LabelViewArea(const TmqTileView* view);

void tmq_tile_ExpandShortRefs(const uint8_t* refs, uint32_t* itemRefs, int count);
void tmq_tile_AddBackRefs(TmqLabelItem* item, const TmqLabelItem* items, int count);
