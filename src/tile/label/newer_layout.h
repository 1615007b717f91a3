// The newer label layout of the GL map: the placement test shared by its
// collectors (a candidate placed only when it beats every label it overlaps),
// POI-name and shield labels from a cell's cached label result, the size and
// rectangle of a POI name by its icon-and-text arrangement, and road names
// written character by character along their roads.
#pragma once

#include <cstdint>

#include "dal/data_path.h"
#include "tile/label/label_engine.h"
#include "tile/label/label_set.h"

struct TmqStyleTables;
struct TmqTextStyle;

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
int tmq_tile_newlabel_Collect(TmqLabelSet* set, TmqLabelEngine* engine, const TmqTileView* view, const int32_t* cells,
                              int count, int renderKind, bool poiNamesOff);
// Collectors of one cell's layer-22 block and cached label result; 0 always.
int tmq_tile_newlabel_CollectPoiNames(TmqLabelSet* set, TmqLabelEngine* engine, const TmqDalCell* cell,
                                      const TmqTileView* view);
int tmq_tile_newlabel_CollectShields(TmqLabelSet* set, TmqLabelEngine* engine, const TmqDalCell* cell,
                                     const TmqTileView* view);
int tmq_tile_newlabel_CollectRoadNames(TmqLabelSet* set, TmqLabelEngine* engine, const TmqDalCell* cell,
                                       const TmqTileView* view);

// The text style of a road label class (a road's class plus 1,000,000): the first
// text style of the class's label rule at the view's style step, text style 0
// without a rule; null without tables or view.
const TmqTextStyle* tmq_tile_newlabel_RoadStyle(const TmqStyleTables* tables, const TmqTileView* view,
                                                int32_t classKey);
// The label-set style hook over the style tables (`host`): the road style of the
// class key as frame kind, size code, frame value and colours (the frame colour
// from the style's frame value for kinds 1 and 2). False without a style.
bool tmq_tile_newlabel_StyleFromTables(void* tables, const TmqTileView* view, int32_t classKey,
                                       TmqLabelSetRoadStyle* style);
// The label cells (level 2) under the view's map rectangle, at most *count (200
// at most; the number listed back): 0, or the listing's error.
inline constexpr int kNewLabelMaxCells = 200;
int tmq_tile_newlabel_ListCells(const TmqTileView* view, int32_t* cells, int* count);
// A map data block has arrived for a window: the label results of the cells of
// its view are made in order, stopping at the first cell whose data are still
// arriving. 0 (also with no cell), kNewLabelPending, kNewLabelOffline when the
// data service cannot be reached, the listing's error, or the last answer.
inline constexpr int kNewLabelOffline = -203;
int tmq_tile_newlabel_CollectBlockCells(TmqLabelEngine* engine, const TmqTileView* view);

// Road names of the newer layout, shared by the collectors of map cells and of GL
// label blocks: the pixel size of one character at a style (font size, plus one
// for frame kinds 2 and 4; half as wide below 256), and a placed name completed
// (state, class, colours, text of `length` characters) and counted into the list,
// which must have room.
void tmq_tile_newlabel_CharSize(const TmqLabelSet* set, const TmqLabelSetRoadStyle& style, char16_t c, int16_t size[2]);
void tmq_tile_newlabel_CompleteRoadName(TmqLabelSet* set, TmqRoadNameLabel* item, const TmqLabelSetRoadStyle& style,
                                        int length, int32_t code, const char16_t* text);
