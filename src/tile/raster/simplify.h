// Douglas-Peucker simplification of a window-pixel polyline, in place.
#pragma once

#include <cstdint>

#include "util/geo_types.h"

// Keeps the points that lie more than tolerance pixels from the chord of their
// range; rewrites the array from its start and lowers *count. Returns 1.
int tmq_tile_SimplifyPolyline(TmqMapPoint* points, int32_t* count, int32_t tolerance);
// Keeps the selected points strictly between i and j (in order) at points[*kept...]; returns j.
int32_t tmq_tile_SimplifyRange(TmqMapPoint* points, int32_t* kept, int32_t tolerance, int32_t i, int32_t j);
// Squared distance of the farthest point strictly between i and j from the line
// through points i and j (-1 when there is none; 0 when i and j coincide).
void tmq_tile_FarthestFromChord(const TmqMapPoint* points, int32_t i, int32_t j, int32_t* farIndex, double* result);
void tmq_tile_KeepPoint(TmqMapPoint* points, int32_t* kept, int32_t index);
