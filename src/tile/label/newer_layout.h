// The newer label layout of the GL map: the placement test shared by its
// collectors (a candidate placed only when it beats every label it overlaps),
// POI-name and shield labels from a cell's cached label result, the size and
// rectangle of a POI name by its icon-and-text arrangement, and road names
// written character by character along their roads.
#pragma once

#include <cstdint>

#include "dal/data_path/work_area.h"
#include "tile/label/label_engine.h"
#include "tile/label/label_set.h"

// Arrangements of icon and text (bits 12-14 of a POI label's state).
inline constexpr int kArrangeIconOnly = 0, kArrangeTextOnly = 3;

// The margin of a class: the first record whose code covers it; `found` false and
// `fallback` without one.
uint16_t tmq_tile_newlabel_ClassMargin(const TmqLabelSet* set, int32_t classCode, uint16_t fallback, bool* found);
// -1 when `rect` may be placed (the labels it beats lose their visibility), else
// the index of the first label that blocks it. Touching edges do not conflict.
int16_t tmq_tile_newlabel_TestPlacement(TmqLabelSet* set, const int32_t rect[4], uint16_t priority, uint16_t margin);
// Size, rectangle and two-line fields of a POI name from its arrangement (state
// bits 12-14), icon size (bits 15-20), font code (bits 21-26) and frame kind (8-11).
// 0; -4 when the anchor cannot be projected; -1 for arrangements 6 and 7.
int tmq_tile_newlabel_LayoutPoiName(TmqLabelSet* set, const TmqTileView* view, const char16_t* text, int length,
                                    TmqTileLabel* item);
inline constexpr int kNewLabelPending = -202;  // a cell's data are still arriving

// Collection over the cells of a view: each cell's label result made (or found in
// the cache), its block fetched, and POI names (unless `poiNamesOff`), then with
// render kind 1 shields and road names by the set's display flags collected.
// 0; kNewLabelPending when a cell's data are still arriving (the other cells are
// still handled); the renderer's abort flag ends the walk after a collector.
int tmq_tile_newlabel_Collect(TmqLabelSet* set, TmqLabelEngine* engine, const TmqTileView* view,
                              const int32_t* cells, int count, int renderKind, bool poiNamesOff);
// Collectors of one cell's layer-22 block and cached label result; 0 always.
int tmq_tile_newlabel_CollectPoiNames(TmqLabelSet* set, TmqLabelEngine* engine, const TmqDalCell* cell,
                                      const TmqTileView* view);
int tmq_tile_newlabel_CollectShields(TmqLabelSet* set, TmqLabelEngine* engine, const TmqDalCell* cell,
                                     const TmqTileView* view);
int tmq_tile_newlabel_CollectRoadNames(TmqLabelSet* set, TmqLabelEngine* engine, const TmqDalCell* cell,
                                       const TmqTileView* view);
