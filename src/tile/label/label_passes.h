// Label collection passes of one cell in one view: the classic pass (with the
// labels of neighbouring cells as obstacles) and the newer pass (references
// inside the cell only), and the cached entry the label-pool code calls.
#pragma once

#include <set>
#include <string>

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

// Item builders of the newer layout (A: marker -1, B: marker 0): each fills the
// label item at itemCount (without counting it) from the record the group header
// names (table in bits 20-22, index in bits 0-11): id, display kind (point: the
// class word's bits 28-31, line 3, shield 0) and priority. The class the class
// filter tests (49 for a line record marked so, else its class code), or -1 when
// the record does not lie in its table or the item list is full.
int32_t tmq_tile_MakePointItemA(TmqLabelEngine* engine, const TmqDalCell* cell, uint32_t header);
int32_t tmq_tile_MakePointItemB(TmqLabelEngine* engine, const TmqDalCell* cell, uint32_t header);
int32_t tmq_tile_MakeLineItemA(TmqLabelEngine* engine, const TmqDalCell* cell, uint32_t header);
int32_t tmq_tile_MakeLineItemB(TmqLabelEngine* engine, const TmqDalCell* cell, uint32_t header);
int32_t tmq_tile_MakeShieldItemA(TmqLabelEngine* engine, const TmqDalCell* cell, uint32_t header);
int32_t tmq_tile_MakeShieldItemB(TmqLabelEngine* engine, const TmqDalCell* cell, uint32_t header);

void tmq_tile_ExpandShortRefs(const uint8_t* refs, uint32_t* itemRefs, int count);
void tmq_tile_AddBackRefs(TmqLabelItem* item, const TmqLabelItem* items, int count);

// The texts of the road-name (line) records of a cell of the classic layout,
// added to *names: the names the data give roads in their label language.
// False when the cell cannot be read or is of another layout.
bool tmq_tile_LineLabelNames(TmqLabelEngine* engine, int32_t cellId, std::set<std::u16string>* names);
