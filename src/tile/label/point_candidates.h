// Point-label candidates: up to four placements of a POI icon with its name at
// five positions around the icon, tested against the labels the data lists as
// neighbours; obstacle rectangles of point labels of neighbouring cells; and the
// filing of candidate groups with their conflict links.
#pragma once

#include <cstdint>

#include "dal/data_path.h"
#include "tile/label/label_engine.h"
#include "tile/label/label_records.h"

// Text positions around the icon: 1 above, 2 left, 3 centred (no icon box), 4 right, 5 below.
struct TmqLabelTextBoxes {
  int32_t icon[4];  // {left, bottom, right, top}, y upwards, relative to the anchor
  int32_t text[4];
};

int tmq_tile_BuildPointCandidates(TmqLabelEngine* engine, const TmqDalCell* cell, int item);
int tmq_tile_AddRefPointRects(TmqLabelEngine* engine, const TmqDalCell* cell, int ref);
int tmq_tile_CheckPointCandidate(TmqLabelEngine* engine, const TmqDalCell* cell, int32_t ax, int32_t ay, int iw,
                                 int ih, const TmqLabelItem* item, const TmqLabelRect* rect, int positionCount);
// Files `count` groups of item `item` (their first rectangles already in place)
// and links every conflicting pair. 0, or kLabelNoMemory when 5000 would be reached.
int32_t tmq_tile_AddLabelGroups(TmqLabelEngine* engine, int item, int count, const TmqLabelGroup* groups);
int tmq_tile_LabelGroupsOverlap(const TmqLabelEngine* engine, const TmqLabelGroup* a, const TmqLabelGroup* b);
void tmq_tile_TextBoxAt(int32_t x, int32_t y, int tw, int th, int iw, int ih, int position, int32_t corner[2],
                        TmqLabelTextBoxes* boxes);
int tmq_tile_PointDisplayKind(const TmqLabelEngine* engine, int32_t scale, int32_t classCode, int32_t mapped,
                              const char16_t* text);
int tmq_tile_DefaultDisplayKind(int32_t scale, int32_t mapped);
// Most candidates to keep; `positions` receives the order tried.
int tmq_tile_PlacementListA(const TmqLabelEngine* engine, int32_t classCode, int32_t scale, int* count,
                            int positions[4]);
int tmq_tile_PlacementListB(const TmqLabelEngine* engine, int32_t classCode, int32_t scale, int* count,
                            int positions[4]);
int tmq_tile_DefaultPlacementFamily(int32_t scale, int32_t classCode);
void tmq_tile_DefaultIconSize(const TmqLabelEngine* engine, int32_t scale, int32_t classCode, int* w, int* h);
// Shield box of `count` characters when no shield sizer is installed.
void tmq_tile_DefaultShieldSize(const TmqLabelEngine* engine, int32_t scale, int32_t classCode, const char16_t* text,
                                int count, int* w, int* h);
// The font of a class's point labels from the renderer's style tables: its pixel
// size as the character width, outline 1 for style kinds 2 and 4, 2 for kind 5.
// The font code, or -1 when there is no such style (the host's sizes then).
int32_t tmq_tile_PointTextFont(const TmqLabelEngine* engine, const TmqTileView* view, int32_t mappedClass,
                               int* width, int* outline);
// Size of a point label's text: width and height in pixels with the outline.
void tmq_tile_MeasurePointText(const TmqLabelEngine* engine, const TmqDalCell* cell, const TmqLabelRecord* record,
                               int* width, int* height, int* outline);
// Projects a cell-relative point into the engine's view.
bool tmq_tile_ProjectLabelAnchor(const TmqLabelEngine* engine, const TmqDalCell* cell, uint16_t u, uint16_t v,
                                 int32_t* sx, int32_t* sy);
int16_t tmq_tile_ClampLabelCoord(int64_t v);
