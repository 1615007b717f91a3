// Rectangles turned about their centre by a turn pair (sine and cosine scaled by
// 1024, whole degrees from the shared tables), the overlap test of two turned
// label boxes, and the direction pair of a segment. Pure functions.
#pragma once

#include <cstdint>

#include "util/geo_types.h"

// Code of a turn pair that negates both sine and cosine.
inline constexpr int32_t kTmqTurnNegate = -1;

// Turns the corners (x0, y0), (x0, y1), (x1, y1), (x1, y0) into corners[0..3],
// corners[4] = corners[0], and replaces `rect` by the corners' bounding box.
void tmq_gl_RotateRectCorners(TmqMapRect* rect, TmqMapPoint corners[5], int32_t sine, int32_t cosine, int32_t code);
// The bounding box of the turned rectangle; `rect` is replaced and returned.
TmqMapRect* tmq_gl_QuadrantRect(TmqMapRect* rect, int32_t sine, int32_t cosine, int32_t code);
// 1 when an edge of turned A crosses an edge of turned B, else 0 (one box wholly
// inside the other has no crossing edge and gives 0).
int tmq_gl_RotatedRectsOverlap(const TmqMapRect* a, int32_t sineA, int32_t cosineA, int32_t codeA, const TmqMapRect* b,
                               int32_t sineB, int32_t cosineB, int32_t codeB);
// Sine and cosine (x 1024) of the segment's direction with the screen's y axis
// turned upward: the cosine carries the sign of x1 - x0 (negative when equal),
// the sine that of y0 - y1. Returns 1.
int tmq_gl_SegmentDirection(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t* sine, int32_t* cosine);
