// Label options and the label pool as the map drawing uses them: the option
// defaults, the pool of per-cell label layouts (one entry of three reference
// lists per cell and view), finding, building, walking and resetting its
// entries, and the work buffer the layout builders run in.
//
// The pool is the engine's label cache and an entry is the placement result
// stored under the cell's key; the drawing side's names for the engine's fields
// are these, in one place:
//   option word                 TmqLabelEngine::flags (bits by option code, label_engine.h)
//   option 100                  classIndexHook
//   callbacks 101 .. 110        hook101, hook102, placementHook, iconSizeHook, displayKindHook,
//                               hook106, lineCharSizeHook, shieldSizeHook, shieldDrawHook, hook110
//   pool                        cache, over cacheBlock (kLabelCacheBlockSize bytes)
//   pool key                    tmq_tile_MakeLabelCacheKey
//   pool entry                  TmqLabelResult (three lists of 32-bit references and their counts)
//   entry being walked, cursor, list
//                               current, readCursor, readKind
//   work buffer, its areas      workBuffer (tmq_tile_LabelWorkBytes()): groups, rects, items,
//                               refs, scratch
//   work owner                  cellId
//   the set a pool reset redraws
//                               labelSet (drop-all and pass-ran flags)
#pragma once

#include <cstdint>

#include "tile/label/label_engine.h"
#include "tile/label/label_selection.h"

struct TmqTileRenderer;

// Sets the option defaults: flag bits 0-3 set, bit 4 clear; the pool emptied in
// its own block; the default callbacks 103, 104 and 108; callback 110 none; the
// renderer; ready. 0, kLabelNoMemory without a pool block, -1 when the pool
// cannot be laid out.
int tmq_tile_InitLabelOptions(TmqLabelEngine* engine, TmqTileRenderer* renderer);

// Empties the pool (with `onlyWhenFull`, only when the next entry, even the
// smallest, would evict one) and marks the label set for a redraw. 0, or -1
// without a pool block.
int tmq_tile_ResetLabelPool(TmqLabelEngine* engine, bool onlyWhenFull);

// The entry of (cell, view), or null; a hit becomes the most recently used.
const TmqLabelResult* tmq_tile_FindLabelPoolEntry(TmqLabelEngine* engine, const TmqTileView* view, int32_t cell);
// Makes sure the pool holds the entry of (cell, view): 0 when it was there or was
// built, 216 while the cell's data are arriving (nothing stored), kLabelNoMemory
// without work memory, or the builder's failure (an empty entry is then stored).
int tmq_tile_LoadLabelPoolEntry(TmqLabelEngine* engine, const TmqTileView* view, int32_t cell, uint8_t* buffer,
                                int32_t bufferSize);
// Selects list 0, 1 or 2 of the entry of (cell, view) for walking; -1 when there
// is no such entry or list.
int tmq_tile_OpenLabelPoolList(TmqLabelEngine* engine, int32_t cell, const TmqTileView* view, int list);
// The address of the next 32-bit reference of the selected list; -1 at the end
// (the cursor stays) or without a selected list.
int tmq_tile_NextLabelPoolRecord(TmqLabelEngine* engine, const uint8_t** reference);

// Points the engine's work areas into the caller's buffer when it is given and
// holds tmq_tile_LabelWorkBytes() (aligned to 8 bytes), else into the engine's own block,
// unless a buffer is attached already; the cell becomes the work owner and the
// counts are cleared. 0, or kLabelNoMemory when the own block cannot be had.
int tmq_tile_PrepareLabelWork(TmqLabelEngine* engine, int32_t cell, uint8_t* buffer, int32_t bufferSize);
// Detaches the work buffer; the engine's own block is kept for the next pass
// (only a caller's buffer is given back, and never freed).
void tmq_tile_ReleaseLabelWork(TmqLabelEngine* engine, const uint8_t* callerBuffer);
