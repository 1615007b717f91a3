// One segment of a wide stroke as a quadrilateral: corners A, C (start and end plus
// the half-width offset) and B, D (minus it), each with a depth and an edge
// coverage; the per-row depths of the rows the segment covers; and the order in
// which a column or row scan meets the quad's ends and long edges.
#pragma once

#include <cstdint>

#include "tile/renderer.h"
#include "tile/view/view.h"

struct TmqQuadCorner {
  int32_t x;
  int32_t y;
  int32_t depth;
  int32_t coverage;  // edge coverage in 1/1024
};

struct TmqThickSegment {
  uint8_t startThin;
  uint8_t endThin;
  uint8_t coverageCorners;
  uint8_t generalQuad;
  int16_t sideA;
  int16_t sideB;
  int16_t startWidth;
  int16_t endWidth;
  int32_t edgeSlope1;
  int32_t edgeSlope2;
  int32_t x0, y0, z0;
  int32_t x1, y1, z1;
  TmqQuadCorner cornerA, cornerC, cornerB, cornerD;
  int32_t startCamY, endCamY;
  int32_t startDepth, endDepth;
};

// ends: 1 start (A, B), 2 end (C, D), 3 both. hexagonMode 1: view-plane offsets from
// the pen's hexagon (the renderer's hexagon cache is refilled for the radius), 0: screen offsets.
void tmq_tile_ThickSegmentCorners(TmqTileRenderer* renderer, TmqThickSegment* segment, int32_t angle,
                                  int32_t width, int32_t hexagonMode, int32_t ends);
// 0, or -1 when in a perspective window (rowWidthsOn) neither end projects. In
// perspective the ends are view-plane points with their camera distances as heights
// and come back projected; an end narrower than 5 pixels is made 5 pixels wide.
int tmq_tile_SetupThickSegment(TmqTileRenderer* renderer, const TmqTileView* view, TmqThickSegment* segment);
// Perspective views also settle the ends' depths and camera heights used per row.
void tmq_tile_SetSegmentRowDepths(const TmqTileRenderer* renderer, const TmqTileView* view,
                                  TmqThickSegment* segment, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// axis 0: x, else y. The range along the axis of the end met first, then of the other.
void tmq_tile_QuadEndRanges(const TmqThickSegment* segment, int32_t axis, int32_t* outLo1, int32_t* outHi1,
                            int32_t* outLo2, int32_t* outHi2);
// The two long edges, each from its start to its end along the axis, the one
// starting nearer the top (axis x) or the left (axis y) first.
void tmq_tile_OrderQuadEdges(const TmqThickSegment* segment, int32_t axis, const TmqQuadCorner** outFirstStart,
                             const TmqQuadCorner** outFirstEnd, const TmqQuadCorner** outSecondStart,
                             const TmqQuadCorner** outSecondEnd);
