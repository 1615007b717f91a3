// Pens and drawing settings of a map window, the pen tables (ring table, cotangent
// offsets, anti-aliased disc masks, hexagons) and the angle searches on the tangent table.
#pragma once

#include <cstdint>

#include "tile/renderer.h"

// outerWidth is the full width with both borders (0: no border). The fill width is
// kept within 1..81 and the border so that the whole pen stays within 81 pixels,
// the widest pen the disc masks hold.
void tmq_tile_SetPen(TmqTileRenderer* renderer, uint32_t borderColour, int32_t width, int32_t outerWidth,
                     int32_t kind, uint32_t fillColour, int window);
// The same from colour-table indices of the renderer's style tables (-1: the
// table's "no colour"); the indices are kept with the pen.
void tmq_tile_SetPenByIndex(TmqTileRenderer* renderer, int32_t borderIndex, int32_t width, int32_t outerWidth,
                            int32_t kind, int32_t fillIndex, int window);
void tmq_tile_SetArrowStyle(TmqTileRenderer* renderer, uint32_t outlineColour, int32_t outlineWidth, int32_t spareA,
                            int32_t spareB, uint32_t fillColour, int window);
void tmq_tile_SetDrawSize(TmqTileRenderer* renderer, int32_t width, int32_t height, int window);
int tmq_tile_SetDrawClip(TmqTileRenderer* renderer, int32_t left, int32_t top, int32_t width, int32_t height,
                         int window);

int tmq_tile_BuildPenTables(TmqTileRenderer* renderer);
void tmq_tile_BuildCircleTable(TmqPenHexagon* hexagon, int32_t radius);
// The disc mask of a pen width 1..81 (side 2 * (w >> 1) + 3), or null.
const uint8_t* tmq_tile_DiscMask(const TmqTileRenderer* renderer, int32_t width);

// rise, run > 0: the angle a with tan a <= rise/run < tan(a + 1) (90 when none), sine and cosine x1024.
int32_t tmq_tile_SlopeToAngle(const TmqTileRenderer* renderer, int32_t rise, int32_t run, int32_t* outSin,
                              int32_t* outCos);
// Angle 0..359 of the segment (screen y downwards) and its signed sine and cosine x1024.
int32_t tmq_tile_SegmentAngle(const TmqTileRenderer* renderer, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                              int32_t* outSin, int32_t* outCos);

struct TmqTileView;

// rowWidthsOn = 1 for a perspective view, else 0.
void tmq_tile_SetRowWidthsOn(TmqTileRenderer* renderer, const TmqTileView* view, int window);
// Per-row line widths of the view's window: constant in flat views, growing from
// the top of a perspective view to its bottom.
void tmq_tile_SetRowWidths(TmqTileRenderer* renderer, const TmqTileView* view, int32_t width, int32_t mode);
// Heights in pixels (z of x, y, z triples) for a polyline from level value level0
// (tenths of a level, 0..49) at its first point to level1 at its last. Returns 0.
int tmq_tile_SetPointLevelHeights(const TmqTileRenderer* renderer, const TmqTileView* view, int32_t* points,
                                  int32_t count, int32_t level0, int32_t level1);
// 0 when the screen point lies under one of the renderer's screen panels, else 1.
int tmq_tile_IsClearOfPanels(const TmqTileRenderer* renderer, const TmqTileView* view, int32_t x, int32_t y);
