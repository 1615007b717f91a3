// Line-label and shield candidates: one group per road name (a square box per
// character laid along the road) and per road-number shield (one box), the
// obstacle rectangles of such labels of neighbouring cells, and the layout of
// a newer-layout road name's characters along its path.
#pragma once

#include <cstdint>

#include "dal/data_path.h"
#include "tile/label/label_engine.h"
#include "tile/label/label_records.h"

inline constexpr int kLabelLineCharCapacity = 40;

int tmq_tile_BuildLineCandidate(TmqLabelEngine* engine, const TmqDalCell* cell, int item);
int tmq_tile_AddRefLineRects(TmqLabelEngine* engine, const TmqDalCell* cell, int ref);
int tmq_tile_CheckLineCandidate(TmqLabelEngine* engine, const TmqLabelItem* item, int count,
                                const TmqLabelRect* rects);
int tmq_tile_BuildShieldCandidate(TmqLabelEngine* engine, const TmqDalCell* cell, int item);
int tmq_tile_AddRefShieldRect(TmqLabelEngine* engine, const TmqDalCell* cell, int ref);
int tmq_tile_LineCharSize(const TmqLabelEngine* engine, int32_t classCode, int* size, int* outline);

struct TmqLabelMapPoint {
  int32_t x, y;
};
// Lays the characters of a newer line label out: one map point (and direction)
// per character; at most `capacity` characters. 1 laid out, 0 not (a bend above
// 60 degrees, a path outside the table, more characters than room).
int tmq_tile_PlaceLineChars(const TmqDalCell* cell, const TmqLabelRecord* record, TmqLabelMapPoint* positions,
                            int* directions, int capacity, int32_t spacing);
// The same for layout-B records (the layout word is the record's fourth word).
int tmq_tile_PlaceLineCharsB(const TmqDalCell* cell, const TmqLabelRecord* record, TmqLabelMapPoint* positions,
                             int* directions, int capacity, int32_t spacing);
