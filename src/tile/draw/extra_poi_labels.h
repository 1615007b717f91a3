// The extra point layer of the newer data sets: the point records of every
// label cell's layer-22 block (groups 16, 18 and 28 visible at the view's scale)
// become POI-name labels of the label set, after the district filter, the
// window's visible area and the host's POI label hook.
#pragma once

#include <cstdint>

#include "tile/label/label_engine.h"
#include "tile/label/label_set.h"
#include "tile/renderer.h"

struct TmqExtraPoiPass {
  TmqTileRenderer* renderer = nullptr;  // drawing settings: point-name switch, clip flags, POI label hook
  TmqLabelEngine* engine = nullptr;     // the cells' layer-22 blocks and their records
  TmqLabelSet* set = nullptr;           // the labels are added here
  const TmqTileView* view = nullptr;
};

// Only with the newer label data (the set's newerData hook) and point names shown.
// 0, or the error of the cell listing. A full POI list ends the walk.
int tmq_tile_CollectExtraPoiLabels(const TmqExtraPoiPass& pass);
// One point record of a group of `groupKind` (18: layout A, 28: layout B, else the
// classic table the header names): the POI-name adder's answer; 0 when the record
// cannot be read, its district is not shown, it lies outside the visible area or
// the host took it; -1 without a cell.
int tmq_tile_AddExtraPoiLabel(const TmqExtraPoiPass& pass, const TmqDalCell* cell, int groupKind, uint32_t header);
